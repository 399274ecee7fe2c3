/* The launcher's fonts from the system's font packages. */
#ifndef MORV_LAUNCHER_WINDOW_LAUNCHER_FONTS_H
#define MORV_LAUNCHER_WINDOW_LAUNCHER_FONTS_H

/* Loads the text font into the current ImGui context at `size` pixels; a
   missing font file is skipped with one line and ImGui's own font stands in. */
void launcher_fonts_load(float size);

#endif

/* The launcher's fonts from the system's font packages. */
#ifndef MORV_LAUNCHER_WINDOW_LAUNCHER_FONTS_H
#define MORV_LAUNCHER_WINDOW_LAUNCHER_FONTS_H

/* Builds the current ImGui context's font at `size` pixels: Lato for Latin
   text, with Noto's Japanese and symbol glyphs merged in. A missing font
   file is skipped with one line; ImGui's own font stands in for Lato. The
   loaded emoji sprites become custom glyphs of the main font. */
void launcher_fonts_load(float size);

#endif

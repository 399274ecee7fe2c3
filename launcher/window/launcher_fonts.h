/* The launcher's fonts from "assets/fonts/" beside the executable. */
#ifndef MORV_LAUNCHER_WINDOW_LAUNCHER_FONTS_H
#define MORV_LAUNCHER_WINDOW_LAUNCHER_FONTS_H

/* Builds the current ImGui context's font at `size` pixels: Lato for Latin
   text, with Noto's Japanese and symbol glyphs merged in. Each font file
   is named once, found or skipped; ImGui's own font stands in for a
   missing Lato. The loaded emoji sprites become custom glyphs of the main
   font. */
void launcher_fonts_load(float size);

#endif

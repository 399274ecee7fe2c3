/* Painting into the save-state and rewind images (0xAARRGGBB, rows top to
   bottom): rectangles, frames, 8 x 8 text and the pad glyphs. Pixels outside
   the canvas are skipped. */
#ifndef MORV_SNAPSHOTS_OVERLAY_PAINT_H
#define MORV_SNAPSHOTS_OVERLAY_PAINT_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OverlayCanvas {
  u32 *px;
  int w, h;
} OverlayCanvas;

void overlay_put(const OverlayCanvas *c, int x, int y, u32 colour);
/* Ranges inclusive. */
void overlay_fill(const OverlayCanvas *c, int x0, int y0, int x1, int y1, u32 colour);
void overlay_border(const OverlayCanvas *c, int x0, int y0, int x1, int y1, u32 colour);
/* UTF-8 text in capitals from (x, y), each glyph bit a `scale` x `scale`
   block, advancing 8 x scale a character; ASCII outside space to "Z" and
   characters the font lacks show as "?". */
void overlay_text(const OverlayCanvas *c, int x, int y, const char *text, u32 colour, int scale);
/* Pad glyphs centred on (cx, cy); the circle's inner disc takes `inner`. */
void overlay_glyph_dpad(const OverlayCanvas *c, int cx, int cy);
void overlay_glyph_cross(const OverlayCanvas *c, int cx, int cy);
void overlay_glyph_square(const OverlayCanvas *c, int cx, int cy);
void overlay_glyph_circle(const OverlayCanvas *c, int cx, int cy, u32 inner);

#ifdef __cplusplus
}
#endif

#endif

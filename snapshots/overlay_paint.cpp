/*
 * Draws rectangles, frames, text and pad symbols straight into the caller's pixel array. All
 * shapes end in overlay_fill or overlay_put, which clip to the canvas, so callers may let them
 * hang over an edge. Nothing is kept between calls and nothing is blended: what is drawn later
 * replaces what lies below.
 */
#include "snapshots/overlay_paint.h"

#include "snapshots/font8x8.h"

namespace {

constexpr u32 kDpad = 0xFFD7DCE6u, kCross = 0xFF5FA8FFu, kSquare = 0xFFFF7EB6u, kCircle = 0xFFFF6B6Bu;

/* Lower case in capitals; ASCII outside space to "Z" a "?". */
u32 shown(u32 cp) {
  if (cp >= 'a' && cp <= 'z') cp = cp - 'a' + 'A';
  if (cp < 0x80) return cp >= 0x20 && cp <= 0x5A ? cp : '?';
  return cp;
}

}  // namespace

extern "C" {

void overlay_put(const OverlayCanvas *c, int x, int y, u32 colour) {
  if (x >= 0 && x < c->w && y >= 0 && y < c->h) c->px[y * c->w + x] = colour;
}

void overlay_fill(const OverlayCanvas *c, int x0, int y0, int x1, int y1, u32 colour) {
  // Only the start is clamped; the loops stop at the canvas edge, and a reversed range draws
  // nothing.
  for (int y = y0 < 0 ? 0 : y0; y <= y1 && y < c->h; ++y)
    for (int x = x0 < 0 ? 0 : x0; x <= x1 && x < c->w; ++x) c->px[y * c->w + x] = colour;
}

void overlay_border(const OverlayCanvas *c, int x0, int y0, int x1, int y1, u32 colour) {
  overlay_fill(c, x0, y0, x1, y0, colour);
  overlay_fill(c, x0, y1, x1, y1, colour);
  overlay_fill(c, x0, y0, x0, y1, colour);
  overlay_fill(c, x1, y0, x1, y1, colour);
}

void overlay_text(const OverlayCanvas *c, int x, int y, const char *text, u32 colour, int scale) {
  while (*text) {
    const uint8_t *g = psx_font8x8_glyph(shown(psx_font8x8_next(&text)));
    for (int r = 0; r < 8; ++r)
      for (int k = 0; k < 8; ++k)
        if (g[r] >> k & 1)
          overlay_fill(c, x + scale * k, y + scale * r, x + scale * k + scale - 1, y + scale * r + scale - 1, colour);
    // At scale 2 a character at x 10 is followed by one at 26. There is no line wrapping, and a
    // newline shows as "?".
    x += 8 * scale;
  }
}

void overlay_glyph_dpad(const OverlayCanvas *c, int cx, int cy) {
  overlay_fill(c, cx - 2, cy - 7, cx + 2, cy + 7, kDpad);
  overlay_fill(c, cx - 7, cy - 2, cx + 7, cy + 2, kDpad);
}

void overlay_glyph_cross(const OverlayCanvas *c, int cx, int cy) {
  // Eleven overlapping 2 x 2 blocks per diagonal, both spanning cx - 6 to cx + 5.
  for (int i = 0; i <= 10; ++i) {
    overlay_fill(c, cx - 5 + i - 1, cy - 5 + i - 1, cx - 5 + i, cy - 5 + i, kCross);
    overlay_fill(c, cx + 5 - i - 1, cy - 5 + i - 1, cx + 5 - i, cy - 5 + i, kCross);
  }
}

void overlay_glyph_square(const OverlayCanvas *c, int cx, int cy) {
  // Two nested frames give an outline two pixels thick.
  overlay_border(c, cx - 6, cy - 6, cx + 6, cy + 6, kSquare);
  overlay_border(c, cx - 5, cy - 5, cx + 5, cy + 5, kSquare);
}

void overlay_glyph_circle(const OverlayCanvas *c, int cx, int cy, u32 inner) {
  for (int dy = -8; dy <= 8; ++dy)
    for (int dx = -8; dx <= 8; ++dx) {
      if (dx * dx + dy * dy <= 64) overlay_put(c, cx + dx, cy + dy, kCircle);
      // Has to follow the outer disc: it overwrites radius 5 and leaves the ring, so (5, 0) is
      // inner and (6, 0) is ring.
      if (dx * dx + dy * dy <= 25) overlay_put(c, cx + dx, cy + dy, inner);
    }
}

}  // extern "C"

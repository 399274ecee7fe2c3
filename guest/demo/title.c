/* The title screen: "CINDER HOLLOW" in 5x7 block letters, each lit cell a
   flat rectangle, over a dusk-blue clear. Title texts are Shift-JIS; the
   full-width capitals (82 60 .. 82 79) draw as the block letters. */
#include "demo.h"

#define CELL 5

typedef struct Glyph {
  char c;
  u8 rows[7]; /* bit 4 = left column */
} Glyph;

static const Glyph k_glyphs[] = {
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x1B, 0x11}},
};

static const Glyph *glyph(char c) {
  for (u32 i = 0; i < sizeof k_glyphs / sizeof k_glyphs[0]; i++)
    if (k_glyphs[i].c == c) return &k_glyphs[i];
  return 0;
}

/* Full-width "CINDER" and "HOLLOW". */
static const char k_title_top[] = "\x82\x62\x82\x68\x82\x6D\x82\x63\x82\x64\x82\x71";
static const char k_title_bottom[] = "\x82\x67\x82\x6E\x82\x6B\x82\x6B\x82\x6E\x82\x76";

/* The next character of a Shift-JIS text as its ASCII capital (or itself). */
static char next_char(const char **s) {
  const u8 *p = (const u8 *)*s;
  if (p[0] == 0x82 && p[1] >= 0x60 && p[1] <= 0x79) {
    *s += 2;
    return (char)('A' + (p[1] - 0x60));
  }
  *s += 1;
  return (char)p[0];
}

static void text(const char *s, s32 x, s32 y, u32 colour) {
  for (; *s; x += 6 * CELL) {
    const Glyph *g = glyph(next_char(&s));
    if (!g) continue;
    for (int row = 0; row < 7; row++)
      for (int col = 0; col < 5; col++) {
        if (!(g->rows[row] & (0x10u >> col))) continue;
        u32 *p = gpu_alloc(3, 1);
        if (!p) return;
        p[0] = 0x60000000u | colour;
        p[1] = (u32)(y + row * CELL) << 16 | (u32)(x + col * CELL);
        p[2] = (u32)CELL << 16 | CELL;
      }
  }
}

/* The title colour (BGR, a warm orange) as one LUI/ORI pair: the pair that
   colour mods rewrite in place. */
static u32 title_colour(void) {
  u32 c;
  __asm__("lui %0, 0x0030\n\tori %0, %0, 0xC0F0" : "=r"(c));
  return c;
}

void title_draw(void) {
  /* Background R 40h, G 80h, B FFh. */
  gpu_begin_frame(0x40, 0x80, 0xFF);
  const u32 colour = title_colour();
  text(k_title_top, 160 - 3 * 6 * CELL, 70, colour);
  text(k_title_bottom, 160 - 3 * 6 * CELL, 120, colour);
  gpu_end_frame();
}

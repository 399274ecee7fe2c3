/* Textured rectangles with the draw mode's flip bits (GP0 E1h bits 12-13).
   From the GPU documentation: a rectangle's texels start at (U0, V0) and step
   one per pixel; with bit 12 set u runs U0 - i, with bit 13 set v runs V0 - j,
   wrapping at 8 bits. The flip bits come from E1h only: a polygon's texture
   page attribute leaves them as they are. Texels are 15-bit values that name
   their own (u, v), so every pixel read back tells which texel it shows. */
#include "gpu_io.h"

/* Texture page 8 (VRAM x 512, y 0), 15-bit: texel (u, v) = 1 + u + 32 v. */
#define PAGE_X 512
static u16 texel(int u, int v) { return (u16)(1 + u + 32 * v); }

static void upload_texture(void) {
  gp0(0xA0000000u);
  gp0(xy(PAGE_X, 0));
  gp0(16u | 16u << 16);
  for (int v = 0; v < 16; ++v)
    for (int u = 0; u < 16; u += 2) gp0(texel(u, v) | (u32)texel(u + 1, v) << 16);
}

static void clear(void) {
  gp0(0x02000000u);
  gp0(xy(0, 0));
  gp0(32u | 16u << 16);
}

/* A raw-textured 4 x 3 rectangle (0x65) at (0, 0) from texel (u0, v0) under draw mode `flip`. */
static void rect(u32 flip, int u0, int v0) {
  gp0(0xE1000000u | 8u | 2u << 7 | flip << 12);
  gp0(0x65808080u);
  gp0(xy(0, 0));
  gp0((u32)u0 | (u32)v0 << 8);
  gp0(4u | 3u << 16);
}

/* Checks the 4 x 3 pixels against texels (u0 + du i, v0 + dv j) and counts mismatches. */
static u32 mismatches(int u0, int v0, int du, int dv) {
  u16 p[12];
  read_pixels(0, 0, 4, 3, p);
  u32 bad = 0;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 4; ++i)
      if (p[4 * j + i] != texel((u0 + du * i) & 255, (v0 + dv * j) & 255)) ++bad;
  return bad;
}

int main(void) {
  gp0(0xE3000000u);
  gp0(0xE4000000u | 1023u | 511u << 10);
  gp0(0xE5000000u);
  upload_texture();

  clear();
  rect(0, 2, 3);
  check_eq("unflipped_steps_forward", mismatches(2, 3, 1, 1), 0);
  clear();
  rect(1, 9, 3);
  check_eq("flip_x_steps_back_in_u", mismatches(9, 3, -1, 1), 0);
  clear();
  rect(2, 2, 10);
  check_eq("flip_y_steps_back_in_v", mismatches(2, 10, 1, -1), 0);
  clear();
  rect(3, 9, 10);
  check_eq("flip_xy_steps_back_in_both", mismatches(9, 10, -1, -1), 0);

  /* 8 x 8 rectangle (0x75) flipped in x from u 7: its left column shows u 7. */
  clear();
  gp0(0xE1000000u | 8u | 2u << 7 | 1u << 12);
  gp0(0x75808080u);
  gp0(xy(0, 0));
  gp0(7u | 0u << 8);
  u16 row[8];
  read_pixels(0, 0, 8, 1, row);
  check_eq("fixed_size_left_column", row[0], texel(7, 0));
  check_eq("fixed_size_right_column", row[7], texel(0, 0));

  /* A textured polygon's page attribute does not clear the flip bits. */
  clear();
  gp0(0xE1000000u | 8u | 2u << 7 | 1u << 12);
  gp0(0x25808080u); /* raw-textured triangle far from the test area */
  gp0(xy(100, 100));
  gp0(0u);
  gp0(xy(104, 100));
  gp0((8u | 2u << 7) << 16);
  gp0(xy(100, 104));
  gp0(0u);
  gp0(0x65808080u);
  gp0(xy(0, 0));
  gp0(9u | 3u << 8);
  gp0(4u | 3u << 16);
  check_eq("polygon_keeps_flip", mismatches(9, 3, -1, 1), 0);
  gp0(0xE1000000u);
  return test_failures();
}

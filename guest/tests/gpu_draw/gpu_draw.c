/* Draws through the GPU ports and reads VRAM back through GPUREAD. Every
   expected value is worked out by hand from the console's GPU documentation:
   status bits after a reset, fill colour conversion, triangle coverage with
   the top-left rule, the four blend modes, CPU-to-VRAM and VRAM-to-VRAM
   transfers, a 4-bit CLUT sprite and the GPU-info latch. */
#include "gpu_io.h"

static u16 c15(int r, int g, int b) { return (u16)(r | g << 5 | b << 10); }

static u16 pixel(int x, int y) {
  u16 p[2];
  read_pixels(x, y, 1, 1, p);
  return p[0];
}
static void upload(int x, int y, int w, int h, const u16 *px) {
  gp0(0xA0000000u);
  gp0(xy(x, y));
  gp0((u32)w | (u32)h << 16);
  const int n = w * h;
  for (int i = 0; i < n; i += 2) gp0(px[i] | (i + 1 < n ? (u32)px[i + 1] << 16 : 0u));
}

static void fill(int x, int y, int w, int h, u32 colour) {
  gp0(0x02000000u | colour);
  gp0(xy(x, y));
  gp0((u32)w | (u32)h << 16);
}

static void check_status(void) {
  gp1(0x00000000u);
  check_eq("gpustat_after_reset", gpu_stat() & 0x7FFFFFFFu, 0x14802000u);
  gp0(0xE10002ABu);
  check_eq("gpustat_draw_mode", gpu_stat() & 0x7FFFFFFFu, 0x148022ABu);
  gp1(0x04000002u);
  check_eq("gpustat_dma_direction", gpu_stat() & 0x7FFFFFFFu, 0x568022ABu);
  gp1(0x08000001u);
  check_eq("gpustat_hres_320", gpu_stat() & 0x7FFFFFFFu, 0x568222ABu);
  gp1(0x10000007u);
  check_eq("gpu_version_latch", MMIO32(GP0), 2u);
  gp1(0x00000000u);
}

static void check_fill(void) {
  /* R 40h, G 80h, B FFh: 8 | 16 << 5 | 31 << 10, mask bits ignored. */
  fill(0, 0, 32, 1, 0);
  gp0(0xE6000003u);
  gp0(0x02FF8040u);
  gp0(xy(0, 0));
  gp0(16u | 1u << 16);
  gp0(0xE6000000u);
  u16 p[2];
  read_pixels(14, 0, 2, 1, p);
  check_eq("fill_colour", p[0] | (u32)p[1] << 16, 0x7E087E08u);
  check_eq("fill_width_16", pixel(16, 0), 0u);
}

static void check_triangle(void) {
  fill(32, 0, 16, 8, 0);
  gp0(0xE3000000u);
  gp0(0xE4000000u | 1023u | 511u << 10);
  gp0(0xE5000000u | 32u);  /* offset x 32 */
  gp0(0x200000F8u);        /* red 31 */
  gp0(xy(0, 0));
  gp0(xy(4, 0));
  gp0(xy(0, 4));
  gp0(0xE5000000u);
  u16 p[24];
  read_pixels(32, 0, 6, 4, p);
  /* Rows of 4, 3, 2, 1 pixels from x 32; right and bottom edges excluded. */
  u32 mask = 0;
  for (int i = 0; i < 24; ++i)
    if (p[i] == 0x001F) mask |= 1u << i;
  check_eq("triangle_coverage", mask, 0x0000000Fu | 0x7u << 6 | 0x3u << 12 | 0x1u << 18);
  check_eq("triangle_bottom_row", pixel(32, 4), 0u);
}

static void check_blend(void) {
  static const u16 want[4] = {15, 30, 10, 22}; /* B 20, F 10 */
  for (int m = 0; m < 4; ++m) {
    gp0(0x02A0A0A0u); /* background 20, 20, 20 */
    gp0(xy(64, 8));
    gp0(16u | 1u << 16);
    gp0(0xE1000000u | (u32)m << 5);
    gp0(0x6A505050u); /* semi-transparent 1 x 1, 10, 10, 10 */
    gp0(xy(64, 8));
    const u16 v = want[m];
    check_eq(m == 0 ? "blend_mode_0" : m == 1 ? "blend_mode_1" : m == 2 ? "blend_mode_2" : "blend_mode_3",
             pixel(64, 8), c15(v, v, v));
  }
  gp0(0xE1000000u);
}

static void check_transfers(void) {
  static const u16 img[6] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666};
  upload(1022, 100, 3, 2, img); /* wraps to columns 0 on the same rows */
  check_eq("upload_wraps_x", pixel(0, 100), 0x3333u);
  check_eq("upload_second_row", pixel(1022, 101), 0x4444u);
  /* Overlapping copy down one row, height 3: row 100 repeats below. */
  gp0(0x80000000u);
  gp0(xy(1022, 100));
  gp0(xy(1022, 101));
  gp0(2u | 3u << 16);
  check_eq("copy_overlap_row_103", pixel(1023, 103), 0x2222u);
  /* Reads of an odd count end with 0 in the high half and repeat the latch. */
  gp0(0xC0000000u);
  gp0(xy(1022, 100));
  gp0(3u | 1u << 16);
  const u32 w0 = MMIO32(GP0), w1 = MMIO32(GP0);
  check_eq("read_first_word", w0, 0x22221111u);
  check_eq("read_odd_tail", w1, 0x00003333u);
  check_eq("read_latch_repeats", MMIO32(GP0), 0x00003333u);
}

static void check_sprite(void) {
  static const u16 clut[16] = {0,      0x0401, 0x0802, 0x0C03, 0x1004, 0x1405, 0x1806, 0x1C07,
                               0x2008, 0x2409, 0x280A, 0x2C0B, 0x300C, 0x340D, 0x380E, 0x3C0F};
  static const u16 tex[2] = {0x3210, 0x7654}; /* texels 0..7 of row 0 */
  fill(192, 200, 16, 1, 0);
  upload(0, 480, 16, 1, clut);
  upload(320, 0, 2, 1, tex);
  gp0(0xE1000005u);           /* page x 320, 4-bit */
  gp0(0x65000000u);           /* raw textured rectangle */
  gp0(xy(200, 200));
  gp0(0u | (480u << 6) << 16); /* u 0, v 0, CLUT (0, 480) */
  gp0(8u | 1u << 16);
  u16 p[8];
  read_pixels(200, 200, 8, 1, p);
  check_eq("sprite_transparent_index_0", p[0], 0u);
  check_eq("sprite_index_1", p[1], 0x0401u);
  check_eq("sprite_index_5", p[5], 0x1405u);
  check_eq("sprite_index_7", p[7], 0x1C07u);
}

int main(void) {
  check_status();
  check_fill();
  check_triangle();
  check_blend();
  check_transfers();
  check_sprite();
  return test_failures();
}

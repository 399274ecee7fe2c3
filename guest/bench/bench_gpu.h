/* GPU port helpers of the speed programs: display set-up and the primitives
   they draw. */
#ifndef GUEST_BENCH_GPU_H
#define GUEST_BENCH_GPU_H

#include "psx.h"

#define GP0 0x1F801810u
#define GP1 0x1F801814u

static inline void gp0(u32 w) { MMIO32(GP0) = w; }
static inline void gp1(u32 w) { MMIO32(GP1) = w; }
static inline u32 xy(int x, int y) { return (u32)(x & 0x7FF) | (u32)(y & 0x7FF) << 16; }

/* 320x240, 15-bit, display on, drawing area the whole first screen. */
static inline void gpu_setup(void) {
  gp1(0x00000000u);
  gp1(0x08000001u);
  gp1(0x03000000u);
  gp0(0xE1000400u); /* drawing to the display area allowed */
  gp0(0xE3000000u);
  gp0(0xE4000000u | xy(319, 239));
  gp0(0xE5000000u);
}

static inline void fill(int x, int y, int w, int h, u32 colour) {
  gp0(0x02000000u | colour);
  gp0(xy(x, y));
  gp0((u32)w | (u32)h << 16);
}

/* A flat triangle (GP0 20h). */
static inline void triangle(u32 colour, int x0, int y0, int x1, int y1, int x2, int y2) {
  gp0(0x20000000u | colour);
  gp0(xy(x0, y0));
  gp0(xy(x1, y1));
  gp0(xy(x2, y2));
}

/* A Gouraud-shaded triangle (GP0 30h). */
static inline void shaded(u32 c0, int x0, int y0, u32 c1, int x1, int y1, u32 c2, int x2, int y2) {
  gp0(0x30000000u | c0);
  gp0(xy(x0, y0));
  gp0(c1);
  gp0(xy(x1, y1));
  gp0(c2);
  gp0(xy(x2, y2));
}

#endif

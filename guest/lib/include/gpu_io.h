/* GPU port access for our guest programs: command words to GP0 and GP1, the
   status word, packed vertex coordinates and VRAM read-back through GPUREAD. */
#ifndef GUEST_GPU_IO_H
#define GUEST_GPU_IO_H

#include "psx.h"

#define GP0 0x1F801810u
#define GP1 0x1F801814u

static inline void gp0(u32 w) { MMIO32(GP0) = w; }
static inline void gp1(u32 w) { MMIO32(GP1) = w; }
static inline u32 gpu_stat(void) { return MMIO32(GP1); }
static inline u32 xy(int x, int y) { return (u32)(x & 0x7FF) | (u32)(y & 0x7FF) << 16; }

/* GP0(02h): x and width in 16-pixel steps, ignores the drawing area. */
static inline void gpu_fill(u32 bgr, u32 x, u32 y, u32 w, u32 h) {
  gp0(0x02000000u | bgr);
  gp0(y << 16 | x);
  gp0(h << 16 | w);
}

/* Reads w x h pixels at (x, y) into out through a VRAM-to-CPU transfer. */
static inline void read_pixels(int x, int y, int w, int h, u16 *out) {
  gp0(0xC0000000u);
  gp0(xy(x, y));
  gp0((u32)w | (u32)h << 16);
  const int n = w * h;
  for (int i = 0; i < n; i += 2) {
    const u32 word = MMIO32(GP0);
    out[i] = (u16)word;
    if (i + 1 < n) out[i + 1] = (u16)(word >> 16);
  }
}

#endif

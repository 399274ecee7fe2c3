/* The demo's colour table and the blends drawn from it. */
#include "demo.h"

static const u32 k_palette[8] = {
    0x000000u, 0x300800u, 0x502820u, 0x808080u, 0x2030C0u, 0x40A0F0u, 0x20C040u, 0xFFFFFFu,
};

u32 palette_blend(u32 a, u32 b, u32 t) {
  const u32 x = k_palette[a & 7], y = k_palette[b & 7];
  if (t > 8) t = 8;
  u32 out = 0;
  for (u32 shift = 0; shift < 24; shift += 8) {
    const u32 ca = x >> shift & 0xFFu, cb = y >> shift & 0xFFu;
    out |= ((ca * (8 - t) + cb * t) / 8 & 0xFFu) << shift;
  }
  return out;
}

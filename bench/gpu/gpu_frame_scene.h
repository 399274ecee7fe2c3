// The frame benchmark scene shared by the renderer benchmarks: a full-screen
// fill and 2,000 textured, Gouraud-shaded, semi-transparent triangles of
// about 300 pixels, sent through the GP0 port.
#pragma once

#include <cstdint>
#include <vector>

#include "gpu/gpu.h"

namespace bench_frame {

inline uint32_t xy(int x, int y) {
  return (uint32_t)(x & 0x7FF) | (uint32_t)(y & 0x7FF) << 16;
}

inline std::vector<uint32_t> build_frame() {
  std::vector<uint32_t> w;
  w.insert(w.end(), {0xE3000000u, 0xE4000000u | 319u | 239u << 10, 0xE5000000u, 0xE1000000u});
  w.insert(w.end(), {0x02203040u, xy(0, 0), 320u | 240u << 16});
  uint32_t s = 1;
  auto rnd = [&s](uint32_t n) {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) % n;
  };
  const uint32_t clut = 480u << 6;  // CLUT at (0, 480)
  const uint32_t page = 0x005u;     // page x 320, 4-bit, blend mode 0
  for (int i = 0; i < 2000; ++i) {
    // Right triangle with legs 24 and 25: 300 pixels.
    const int x = (int)rnd(296), y = (int)rnd(215);
    const int u = (int)rnd(200), v = (int)rnd(200);
    const int flip = (int)rnd(2);
    const int x1 = flip ? x : x + 24, y1 = flip ? y + 25 : y;
    w.push_back(0x36000000u | (rnd(0x1000000) & 0x7F7F7Fu) | 0x404040u);
    w.push_back(xy(x, y));
    w.push_back((uint32_t)u | (uint32_t)v << 8 | clut << 16);
    w.push_back(rnd(0x1000000));
    w.push_back(xy(x1, y1));
    w.push_back((uint32_t)(u + 24) | (uint32_t)v << 8 | (page | 0u) << 16);
    w.push_back(rnd(0x1000000));
    w.push_back(xy(x + 24, y + 25));
    w.push_back((uint32_t)(u + 24) | (uint32_t)(v + 25) << 8);
  }
  return w;
}

// Into the GPU's VRAM array directly.
inline void load_texture() {
  u16 *vram = gpu_get_vram();
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 64; ++x) vram[y * 1024 + 320 + x] = (u16)(x * 0x1111u + y * 0x0123u);
  // Half the CLUT entries carry bit 15 and blend; entry 0 is transparent.
  for (int i = 0; i < 16; ++i) vram[480 * 1024 + i] = (u16)((i * 0x0842u) | (i & 1 ? 0x8000u : 0) | 1u);
  vram[480 * 1024] = 0;
}

}  // namespace bench_frame

// A 24-bit movie display and the VRAM reads the card backends' 24-bit
// tests share.
#pragma once

#include <vector>

#include "gpu/gpu.h"
#include "tests/gpu/renderer_scenes.h"

namespace scenetest {

// 320 x 240 at (0, 0), NTSC: the band is columns 0..479, rows 0..239.
inline void display_320x240(bool depth24) {
  gpu_write_gp1(0x05000000u);
  gpu_write_gp1(0x06000000u | 0x260u | 0xC60u << 12);
  gpu_write_gp1(0x07000000u | 16u | 256u << 10);
  gpu_write_gp1(0x08000001u | (depth24 ? 0x10u : 0u));
}

// A 480 x 240 frame of opaque texels without bit 15.
inline std::vector<u16> movie_frame() {
  std::vector<u16> p = pattern(480 * 240, 7, false);
  for (u16 &v : p) v = (u16)((v & 0x7FFF) | 1);
  return p;
}

inline std::vector<u16> read_cpu(int x, int y, int w, int h) {
  std::vector<u16> out;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) out.push_back(gr_vram_read(x + c, y + r));
  return out;
}

// The w x h block at (x, y) of a movie frame.
inline std::vector<u16> frame_part(const std::vector<u16> &f, int x, int y, int w, int h) {
  std::vector<u16> out;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) out.push_back(f[(size_t)(y + r) * 480 + x + c]);
  return out;
}

// A VRAM write and whether it should go up to the card.
struct Transfer {
  int x, y, w, h;
  bool uploaded;
};

}  // namespace scenetest

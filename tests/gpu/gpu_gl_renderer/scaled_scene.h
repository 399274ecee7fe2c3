// The scene the scaled pictures of the OpenGL backend are compared with the
// software renderer's on: a fill, flat rectangles, textured sprites from a
// 15-bit page and a VRAM copy inside the 320 x 240 display at (0, 0).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/gpu/renderer_scenes.h"

namespace glscene {

using namespace scenetest;

inline void scaled_scene() {
  std::vector<u16> tex(256 * 64);
  for (size_t i = 0; i < tex.size(); ++i) tex[i] = (u16)(i * 2654435761u >> 13);
  upload(768, 0, 256, 64, tex);
  gp0({0x02000000u | rgb5(4, 8, 12), xy(0, 0), wh(320, 240)});
  for (int i = 0; i < 20; ++i)
    gp0({cmd(0x60, rgb5(i, 31 - i, 7)), xy((i * 37) % 280, (i * 23) % 200), wh(5 + i * 3, 4 + i * 2)});
  gp0({0xE1000000u | 12u | 2u << 7 | 1u << 5});
  for (int i = 0; i < 8; ++i) gp0({cmd(0x66, 0x808080u), xy(10 + i * 35, 120), (u32)(i * 9 | i * 5 << 8), wh(30, 50)});
  gp0({0x80000000u, xy(0, 0), xy(160, 140), wh(100, 60)});
}

// The 320 x 240 display at (0, 0) read at the renderer's scale.
inline std::vector<u32> display_hires(int scale) {
  const int w = 320 * scale, h = 240 * scale;
  std::vector<u32> out((size_t)w * h);
  EXPECT_EQ(gr_render_display_hires(out.data(), w * 4, w * h, 0, 0, 320, 240), w * h);
  return out;
}

}  // namespace glscene

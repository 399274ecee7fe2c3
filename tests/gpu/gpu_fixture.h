// Shared helpers of the GPU tests: a freshly reset GPU on the software
// backend, GP0/GP1 word streams and VRAM access.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "gpu/gpu.h"
#include "gpu/gpu_diag.h"
#include "gpu/gpu_render.h"
#include "gpu/renderers/gpu_sw_renderer.h"

namespace gputest {

inline void gp0(std::initializer_list<u32> words) {
  for (u32 w : words) {
    gpu_set_gp0_source(0xFFFFFFFFu);
    gpu_write_gp0(w);
  }
}
inline u16 px(int x, int y) {
  return gpu_get_vram()[(y & 511) * 1024 + (x & 1023)];
}
inline void put(int x, int y, u16 v) {
  gpu_get_vram()[(y & 511) * 1024 + (x & 1023)] = v;
}
// Vertex word of (x, y), both signed 11-bit.
inline u32 xy(int x, int y) {
  return (u32)(x & 0x7FF) | (u32)(y & 0x7FF) << 16;
}
// A 24-bit colour word whose 5-bit channels are r, g, b.
inline u32 rgb5(int r, int g, int b) {
  return (u32)(r << 3) | (u32)(g << 3) << 8 | (u32)(b << 3) << 16;
}
inline u16 c15(int r, int g, int b) {
  return (u16)(r | g << 5 | b << 10);
}
inline u32 cmd(u32 op, u32 colour = 0) {
  return op << 24 | (colour & 0xFFFFFF);
}

// Power-on GPU with the whole of VRAM as draw area and no offset.
inline void reset_gpu(int scale = 1) {
  gr_set_backend(0);
  sw_renderer_set_scale(scale);
  gpu_init();
  gp0({0xE3000000u, 0xE4000000u | 0x3FFu | 0x1FFu << 10, 0xE5000000u});
}

// Every test runs with the scalar span kernels (0) and the vector ones (1).
struct SpanTest : ::testing::TestWithParam<int> {
  void SetUp() override {
    sw_renderer_set_vector_spans(GetParam());
    reset_gpu();
  }
  void TearDown() override {
    sw_renderer_set_vector_spans(1);
    sw_renderer_set_scale(1);
  }
};

}  // namespace gputest

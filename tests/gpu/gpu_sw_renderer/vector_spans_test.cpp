// The vector span kernels against the scalar reference on random scenes at
// internal scales 1 and 4: textured polygons whose texture runs along their
// rows, down their columns (mirrored or not, magnified or minified) or at
// random, over every depth, CLUT, blend mode, texture window, mask setting,
// shading and perspective weighting. Both kernels must give the same VRAM
// and scaled surface bit for bit.
#include <cstdint>
#include <vector>

#include "tests/gpu/gpu_fixture.h"

using namespace gputest;

namespace {

struct Rng {
  uint32_t s;
  uint32_t operator()(uint32_t n) {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) % n;
  }
  int range(int lo, int hi) { return lo + (int)(*this)((uint32_t)(hi - lo + 1)); }
};

// Texture extent along one side of n pixels: a texel step of 1/4 to 3 per
// pixel, either way, kept inside the byte range of u or v from `from`.
int extent(Rng &rnd, int from, int n) {
  static const int kStep4[] = {1, 2, 4, 8, 12};  // quarter texels per pixel
  int e = n * kStep4[rnd(5)] / 4;
  if (rnd(2)) e = -e;
  if (from + e > 255) e = 255 - from;
  if (from + e < 0) e = -from;
  return e;
}

struct Scene {
  std::vector<u16> vram, scaled;
};

// VRAM and, above scale 1, the scaled surface as they stand.
Scene capture_scene() {
  Scene s;
  const u16 *vram = gpu_get_vram();
  s.vram.assign(vram, vram + 1024 * 512);
  int w = 0, h = 0;
  const u16 *hr = sw_scaled_surface(&w, &h);
  if (hr) s.scaled.assign(hr, hr + (size_t)w * h);
  return s;
}

// Destinations stay in rows 0..255, columns 0..511; textures and CLUTs come
// from rows 256..511, so no primitive reads what it draws. Dithering is on
// for about half the primitives.
Scene draw_scene(int vector, int scale, uint32_t seed) {
  sw_renderer_set_vector_spans(vector);
  reset_gpu(scale);
  Rng rnd{seed};
  u16 *vram = gpu_get_vram();
  for (int i = 0; i < 1024 * 512; ++i) vram[i] = (u16)rnd(0x10000);
  for (int i = 0; i < 500; ++i) {
    const u32 mode = rnd(4), depth = rnd(3);
    const u32 window = rnd(4) == 0 ? rnd(0x100000) : 0;
    gp0({0xE1000000u | mode << 5 | rnd(2) << 9, 0xE6000000u | rnd(4), 0xE2000000u | window});
    const u32 page = rnd(16) | 1u << 4 | mode << 5 | depth << 7;
    const u32 clut = rnd(64) | (u32)(256 + rnd(256)) << 6;
    const int w = rnd.range(2, 120), h = rnd.range(2, 120);
    const int x = rnd.range(-16, 511 - w), y = rnd.range(-16, 255 - h);
    const int u0 = (int)rnd(256), v0 = (int)rnd(256);
    const u32 kind = rnd(4);
    // Corner k of the quad (bit 0 right, bit 1 bottom) and its texture coordinate.
    const int eu = extent(rnd, u0, kind == 1 ? h : w), ev = extent(rnd, v0, kind == 1 ? w : h);
    auto corner_uv = [&](int k) -> u32 {
      const int right = k & 1, bottom = k >> 1;
      int u = u0, v = v0;
      if (kind == 0) u += right * eu, v += bottom * ev;  // texture along the rows
      if (kind == 1) u += bottom * eu, v += right * ev;  // texture down the columns
      if (kind >= 2) u = (int)rnd(256), v = (int)rnd(256);
      return (u32)u | (u32)v << 8;
    };
    auto corner_xy = [&](int k) { return xy(x + (k & 1) * w, y + (k >> 1) * h); };
    const bool shaded = rnd(2) != 0, raw = rnd(4) == 0, semi = rnd(2) != 0;
    const bool quad = kind != 3;
    if (!quad && rnd(2)) sw_set_perspective_triangle(1, 0.2f + (float)rnd(80) / 100.0f, 1.0f, 0.5f);
    if (rnd(8) == 0) {  // an untextured Gouraud quad
      std::vector<u32> g = {cmd(semi ? 0x3Au : 0x38u, rnd(0x1000000))};
      for (int k = 0; k < 4; ++k) {
        if (k > 0) g.push_back(rnd(0x1000000));
        g.push_back(corner_xy(k));
      }
      for (u32 word : g) gp0({word});
      continue;
    }
    const u32 op = (shaded ? 0x34u : 0x24u) | (quad ? 0x08u : 0u) | (semi ? 0x02u : 0u) | (raw ? 0x01u : 0u);
    std::vector<u32> words = {cmd(op, rnd(0x1000000))};
    for (int k = 0; k < (quad ? 4 : 3); ++k) {
      if (shaded && k > 0) words.push_back(rnd(0x1000000));
      words.push_back(corner_xy(k));
      const u32 hi = k == 0 ? clut : k == 1 ? page : 0u;
      words.push_back(corner_uv(k) | hi << 16);
    }
    for (u32 word : words) gp0({word});
  }
  return capture_scene();
}

// First differing pixel of two surfaces of the given width, as "x,y", or "".
std::string first_difference(const std::vector<u16> &a, const std::vector<u16> &b, int width) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) return std::to_string(i % width) + "," + std::to_string(i / width);
  return a.size() == b.size() ? "" : "sizes";
}

struct VectorSpans : ::testing::TestWithParam<int> {
  void TearDown() override {
    sw_renderer_set_vector_spans(1);
    sw_renderer_set_scale(1);
  }
};

TEST_P(VectorSpans, MatchTheScalarKernelsOnRandomScenes) {
  if (!(sw_renderer_set_vector_spans(1), sw_renderer_vector_spans())) GTEST_SKIP() << "no vector spans here";
  const int scale = GetParam();
  for (uint32_t seed : {1u, 2u, 3u}) {
    const Scene ref = draw_scene(0, scale, seed), vec = draw_scene(1, scale, seed);
    EXPECT_EQ(first_difference(ref.vram, vec.vram, 1024), "") << "VRAM, seed " << seed;
    EXPECT_EQ(first_difference(ref.scaled, vec.scaled, 1024 * scale), "") << "scaled surface, seed " << seed;
    ASSERT_EQ(ref.scaled.empty(), scale == 1);
  }
}

// Triangles whose top row spans the texture along a row (or down a column)
// over 24 to 40 texels from each offset within a word, either way, so the
// rows below cover every extent around the limits of the words and tables
// the vector spans hold. Each triangle has a box of its own.
Scene draw_extents(int vector, int scale, u32 depth, bool along_row) {
  sw_renderer_set_vector_spans(vector);
  reset_gpu(scale);
  Rng rnd{7};
  u16 *vram = gpu_get_vram();
  for (int i = 0; i < 1024 * 512; ++i) vram[i] = (u16)rnd(0x10000);
  int n = 0;
  for (int from = 100; from < 104; ++from)
    for (int e = 24; e <= 40; ++e)
      for (int dir : {1, -1}) {
        const int x = n % 16 * 62, y = n / 16 * 28;
        ++n;
        const u32 page = (u32)(n % 12) | 1u << 4 | depth << 7;
        const u32 clut = (u32)(n % 48) | (u32)(300 + n % 200) << 6;
        const int a = from, b = from + dir * e, c = (int)rnd(256);
        auto uv = [&](int t) { return along_row ? (u32)t | (u32)c << 8 : (u32)c | (u32)t << 8; };
        gp0({cmd(0x24, 0x808080u), xy(x, y), uv(a) | clut << 16, xy(x + 60, y), uv(b) | page << 16, xy(x, y + 28),
             uv(a)});
      }
  return capture_scene();
}

TEST_P(VectorSpans, MatchTheScalarKernelsAroundTheHeldExtents) {
  if (!(sw_renderer_set_vector_spans(1), sw_renderer_vector_spans())) GTEST_SKIP() << "no vector spans here";
  const int scale = GetParam();
  for (u32 depth = 0; depth < 3; ++depth)
    for (bool along_row : {true, false}) {
      const Scene ref = draw_extents(0, scale, depth, along_row), vec = draw_extents(1, scale, depth, along_row);
      EXPECT_EQ(first_difference(ref.vram, vec.vram, 1024), "") << "VRAM, depth " << depth << ", row " << along_row;
      EXPECT_EQ(first_difference(ref.scaled, vec.scaled, 1024 * scale), "")
          << "scaled surface, depth " << depth << ", row " << along_row;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, VectorSpans, ::testing::Values(1, 4));

}  // namespace

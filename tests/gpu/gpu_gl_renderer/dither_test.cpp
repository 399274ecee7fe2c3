// Dithering on the OpenGL backend against the software reference at 1x:
// shaded polygons of one colour and modulated textured polygons mapped one
// texel per pixel are dithered by the console's 4 x 4 matrix at every VRAM
// pixel, so both backends must agree pixel for pixel; rectangles and raw
// texels are never dithered.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "gpu/gpu.h"
#include "tests/gpu/gpu_fixture.h"
#include "tests/gpu/gpu_gl_renderer/gl_test_context.h"
#include "tests/gpu/renderer_scenes.h"

using namespace gputest;
using namespace scenetest;

namespace {

constexpr u32 kDither = 0x200;  // draw mode bit 9

// Quads of one colour each: channels that round up, down and clamp at both ends.
void shaded_quads() {
  const u32 colours[3] = {0x953A6Bu, 0x03FD02u, 0xFF0004u};
  for (int i = 0; i < 3; ++i) {
    const int x = 16 + i * 120, y = 16 + i * 8;
    const u32 c = colours[i];
    gp0({cmd(0x38, c), xy(x, y), c, xy(x + 100, y), c, xy(x, y + 60), c, xy(x + 100, y + 60)});
  }
}

void modulated_quad(u32 op, u32 modulation) {
  const int x = 400, y = 100, n = 64;
  gp0({cmd(op, modulation), xy(x, y), uv(0, 0), xy(x + n, y), page_attr(kPage15X, 2) << 16 | uv(n, 0), xy(x, y + n),
       uv(0, n), xy(x + n, y + n), uv(n, n)});
}

void flat_rect() {
  gp0({cmd(0x60, 0x953A6Bu), xy(600, 300), wh(40, 30)});
}

std::vector<u16> vram_after(bool opengl, u32 mode, void (*draw)()) {
  gltest::reset_gpu(opengl);
  setup_vram();
  gp0({0xE1000000u | mode});
  draw();
  const u16 *v = gpu_get_vram();
  return std::vector<u16>(v, v + 1024 * 512);
}

std::set<u16> values_in(const std::vector<u16> &v, int x, int y, int w, int h) {
  std::set<u16> out;
  for (int r = y; r < y + h; ++r)
    for (int c = x; c < x + w; ++c) out.insert(v[(size_t)r * 1024 + c]);
  return out;
}

struct Case {
  const char *name;
  void (*draw)();
};

}  // namespace

TEST(GlDither, BothBackendsDitherTheSamePixels) {
  GL_TEST_NEEDS_CONTEXT();
  const Case cases[] = {
      {"shaded quads", shaded_quads},
      {"modulated textured quad", [] { modulated_quad(0x2C, 0x5A7C9Bu); }},
      {"raw textured quad", [] { modulated_quad(0x2D, 0x5A7C9Bu); }},
      {"flat rectangle", flat_rect},
  };
  for (const Case &c : cases)
    for (u32 mode : {0u, kDither}) {
      const std::vector<u16> want = vram_after(false, mode, c.draw);
      const std::vector<u16> got = vram_after(true, mode, c.draw);
      const Diff d = compare(want, got);
      EXPECT_EQ(d.mismatches, 0) << c.name << (mode ? " dithered" : "") << ":" << d.first;
    }
}

TEST(GlDither, DitheringChangesShadedAndModulatedPixelsOnly) {
  GL_TEST_NEEDS_CONTEXT();
  // One colour becomes several under the matrix; rectangles stay one colour.
  EXPECT_EQ(values_in(vram_after(true, 0, shaded_quads), 16, 16, 100, 60).size(), 1u);
  EXPECT_GT(values_in(vram_after(true, kDither, shaded_quads), 16, 16, 100, 60).size(), 1u);
  EXPECT_EQ(values_in(vram_after(true, kDither, flat_rect), 600, 300, 40, 30).size(), 1u);
  const std::vector<u16> plain = vram_after(true, 0, [] { modulated_quad(0x2C, 0x5A7C9Bu); });
  const std::vector<u16> dithered = vram_after(true, kDither, [] { modulated_quad(0x2C, 0x5A7C9Bu); });
  EXPECT_NE(plain, dithered);
}

// The OpenGL backend against the software reference: the same GP0 command
// lists drawn by both backends at 1x leave the same VRAM, pixel for pixel,
// wherever the result is fixed by integer rules: rectangles, sprites of every
// depth (CLUT, window, mirroring, modulation), opaque texels over mask bits,
// fills, copies and uploads, all wrapping at the VRAM edges, and blending of
// modes 1 to 3 over uploaded pixels. Stated tolerances where the graphics
// card has its own rules:
// - triangle coverage: the card samples 1/256 pixel below and 2/256 right of
//   the corner the console tests, so a few pixels at vertices and along long
//   edges differ (with whatever colour and mask bit lies there);
// - shaded colours and texel steps of rotated triangles interpolate in
//   floating point, not the console's fixed point;
// - lines are quads one pixel thick, not the console's stepping;
// - the card's blender works on 8-bit expansions of the 5-bit pixels, so a
//   blended channel may land 1 above the console's truncated result.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gpu/gpu.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "gpu/renderers/gpu_sw_renderer.h"
#include "tests/gpu/gpu_fixture.h"
#include "tests/gpu/gpu_gl_renderer/gl_test_context.h"
#include "tests/gpu/renderer_scenes.h"

using namespace gputest;
using namespace scenetest;

namespace {

std::vector<u16> vram_after(const Scene &s, bool opengl) {
  gltest::reset_gpu(opengl);
  setup_vram();
  s.draw();
  const u16 *v = gpu_get_vram();
  return std::vector<u16>(v, v + 1024 * 512);
}

struct GlScenes : ::testing::TestWithParam<Scene> {};

}  // namespace

TEST_P(GlScenes, VramEqualsTheSoftwareReferenceAtNativeScale) {
  GL_TEST_NEEDS_CONTEXT();
  const Scene &s = GetParam();
  const std::vector<u16> want = vram_after(s, false);
  const std::vector<u16> got = vram_after(s, true);
  const Diff d = compare(want, got);
  EXPECT_LE(d.mismatches, s.max_mismatch) << "software/opengl:" << d.first;
  std::printf("%s: %d pixels differ, channels by up to %d\n", s.name, d.mismatches, d.max_channel);
  if (d.mismatches) {
    EXPECT_LE(d.max_channel, s.max_channel);
  }
  if (s.same_mask) {
    EXPECT_EQ(d.mask, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, GlScenes, ::testing::ValuesIn(scenes()),
                         [](const auto &p) { return std::string(p.param.name); });

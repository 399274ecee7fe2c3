// The flash guard's passes on the OpenGL card against the guard on the CPU
// (a driver widens 5-bit channels as (c << 3) | (c >> 2) or as c * 255 / 31
// rounded, which differ by 1 and can move an easing factor: the CPU's
// frames are the card's own plain presents). Without a step the present is
// the plain one.
#include <gtest/gtest.h>

#include <vector>

#include "gpu/renderers/gpu_gl_renderer.h"
#include "tests/gpu/flash_guard_frames.h"
#include "tests/gpu/gpu_fixture.h"
#include "tests/gpu/gpu_gl_renderer/gl_test_context.h"
#include "tests/gpu/renderer_scenes.h"

using namespace gputest;
using namespace scenetest;
using namespace guardtest;

namespace {

// The display area presented: each pixel's block centre in the window.
std::vector<u32> present() {
  gl_renderer_present_vram(0, 0, kW, kH, 0, 0);
  const gltest::Swapped &s = gltest::swapped();
  std::vector<u32> out((size_t)kW * kH);
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) out[(size_t)y * kW + x] = s.at(20 * x + 10, 20 * y + 10);
  return out;
}

// The frame as the card presents it without the guard.
std::vector<u32> plain_present(const std::vector<u16> &f) {
  upload(0, 0, kW, kH, f);
  return present();
}

struct GlGuard_ : ::testing::Test {
  void SetUp() override {
    GL_TEST_NEEDS_CONTEXT();
    gltest::reset_gpu(true);
    gltest::plain_present_640x480();
    gl_renderer_guard_reset();
  }
  void TearDown() override { gltest::set_present_size(gltest::kWindowW, gltest::kWindowH); }
};

}  // namespace

TEST_F(GlGuard_, TheCardEasesEachFrameAsTheGuardOnTheCpu) {
  expect_eases_as_the_cpu(Card{present, gl_renderer_guard_measure, gl_renderer_guard_step, gl_renderer_guard_shown});
}

// Without a step asked for, the present is the plain one: a bright frame
// after a guarded dark one is shown as it is, and with a step of 0 the
// frame is shown as the plain present shows it.
TEST_F(GlGuard_, AStepOfNoneOrZeroShowsThePlainPicture) {
  const std::vector<u16> dark = frame(1, 0), bright = frame(2, 24);
  const std::vector<u32> plain = plain_present(bright);
  upload(0, 0, kW, kH, dark);
  gl_renderer_guard_step(0);
  gl_renderer_present_vram(0, 0, kW, kH, 0, 0);
  EXPECT_EQ(plain_present(bright), plain) << "no step";
  upload(0, 0, kW, kH, dark);
  gl_renderer_guard_step(0);
  gl_renderer_present_vram(0, 0, kW, kH, 0, 0);
  upload(0, 0, kW, kH, bright);
  gl_renderer_guard_step(0);
  gl_renderer_present_vram(0, 0, kW, kH, 0, 0);
  const gltest::Swapped &s = gltest::swapped();
  size_t differ = 0;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) differ += s.at(20 * x + 10, 20 * y + 10) != plain[(size_t)y * kW + x];
  EXPECT_EQ(differ, 0u) << "a step of 0";
}

// The flash guard's passes on the OpenGL card against the guard on the CPU:
// the same frames (random colours, dark, then bright, then dark again) give
// the same verdicts and counts, and every presented pixel is the CPU's
// eased pixel exactly, the CPU's frames being the card's own plain
// presents of them (a driver widens 5-bit channels as (c << 3) | (c >> 2)
// or as c * 255 / 31 rounded, which differ by 1 and can move an easing
// factor). Without a step the present is the plain one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gpu/renderers/gpu_gl_renderer.h"
#include "launcher/flash_guard.h"
#include "tests/gpu/flash_guard_frames.h"
#include "tests/gpu/gpu_fixture.h"
#include "tests/gpu/gpu_gl_renderer/gl_test_context.h"
#include "tests/gpu/renderer_scenes.h"

using namespace gputest;
using namespace scenetest;
using namespace guardtest;

namespace {

// The frame as the card presents it without the guard: each pixel's block
// centre in the window.
std::vector<u32> plain_present(const std::vector<u16> &f) {
  upload(0, 0, kW, kH, f);
  gl_renderer_present_vram(0, 0, kW, kH, 0, 0);
  const gltest::Swapped &s = gltest::swapped();
  std::vector<u32> out(f.size());
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) out[(size_t)y * kW + x] = s.at(20 * x + 10, 20 * y + 10);
  return out;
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
  PelmoraFlashGuard *cpu = pelmora_flash_guard_create(), *card = pelmora_flash_guard_create();
  ASSERT_NE(cpu, nullptr);
  ASSERT_NE(card, nullptr);
  int eased = 0;
  for (size_t i = 0; i < sizeof kFrames / sizeof kFrames[0]; i++) {
    SCOPED_TRACE(i);
    const std::vector<u16> f = frame(kFrames[i].seed, kFrames[i].lo);
    std::vector<u32> want = plain_present(f);
    const int cpu_changed = pelmora_flash_guard_apply(cpu, want.data(), kW, kH, kW * 4);

    upload(0, 0, kW, kH, f);
    int avg[3];
    ASSERT_EQ(gl_renderer_guard_measure(0, 0, kW, kH, avg), 1);
    const int k = pelmora_flash_guard_judge(card, avg[0], avg[1], avg[2]);
    gl_renderer_guard_step(k);
    gl_renderer_present_vram(0, 0, kW, kH, 0, 0);
    if (k > 0) {
      ASSERT_EQ(gl_renderer_guard_shown(avg), 1);
      pelmora_flash_guard_note_shown(card, avg[0], avg[1], avg[2]);
    }
    EXPECT_EQ(k > 0, cpu_changed == 1);
    if (k > 0) {
      EXPECT_EQ((std::vector<int>{avg[0], avg[1], avg[2]}), (std::vector<int>{cpu->out_b, cpu->out_g, cpu->out_r}));
    }
    eased += k > 0;
    const gltest::Swapped &s = gltest::swapped();
    int worst = 0;
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) {
        const int d = worst_channel(s.at(20 * x + 10, 20 * y + 10), want[(size_t)y * kW + x]);
        worst = d > worst ? d : worst;
      }
    EXPECT_EQ(worst, 0);
  }
  EXPECT_GE(eased, 3) << "two frames of the cut and the flash's return are eased";
  PelmoraFlashGuardStats a, b;
  pelmora_flash_guard_get_stats(cpu, &a);
  pelmora_flash_guard_get_stats(card, &b);
  EXPECT_EQ(a.limited_frames, b.limited_frames);
  EXPECT_EQ(a.flashes, b.flashes);
  pelmora_flash_guard_destroy(cpu);
  pelmora_flash_guard_destroy(card);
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

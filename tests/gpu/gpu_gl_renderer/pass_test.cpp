// Render passes on the OpenGL backend: a pass draws only into its own
// rectangle, writes outside it are saved first or refused, and its end
// leaves every copy of VRAM as it was; its pictures join a generation.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gpu/gpu.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "tests/gpu/gpu_gl_renderer/gl_test_context.h"
#include "tests/gpu/renderer_scenes.h"

using namespace scenetest;

namespace {

constexpr int kScale = 2;

// Every pass of this program compares the rectangle at its end with its begin.
const bool kVerify = setenv("PSX_RENDER_PASS_VERIFY", "1", 1) == 0;

struct Copies {
  std::vector<u16> cpu;
  std::vector<u32> scaled;
  bool operator==(const Copies &o) const { return cpu == o.cpu && scaled == o.scaled; }
};

Copies copies() {
  Copies c;
  c.cpu.reserve(1024 * 512);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 1024; ++x) c.cpu.push_back(gr_vram_read(x, y));
  c.scaled.resize((size_t)1024 * 512 * kScale * kScale);
  gr_render_display_hires(c.scaled.data(), 1024 * kScale * 4, (int)c.scaled.size(), 0, 0, 1024, 512);
  return c;
}

void fill(int x, int y, int w, int h, int r, int g, int b) {
  gp0({0x02000000u | rgb5(r, g, b), xy(x, y), wh(w, h)});
}

struct GlPass : ::testing::Test {
  void SetUp() override {
    GL_TEST_NEEDS_CONTEXT();
    gltest::use_fake_clock(true);
    gltest::reset_gpu(true, kScale);
    gltest::set_present_size(640, 480);
    gl_renderer_pass_force_refuse(0);
    gl_renderer_set_interpolation_source(1);
    gl_renderer_set_interpolation_suspended(0);
    ASSERT_EQ(gl_renderer_set_interpolation(1, 2, 60, 120, 30), 1);
    std::vector<u16> bg = pattern(1024 * 512, 5, false);
    for (u16 &v : bg) v = (u16)((v & 0x7FFF) | 1);
    upload(0, 0, 1024, 512, bg);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);  // the picture blending holds
    ASSERT_EQ(gl_renderer_pass_ready(), 1);
  }
  void TearDown() override {
    gl_renderer_set_interpolation(0, 0, 60, 0, 0);
    gl_renderer_set_interpolation_source(0);
    gltest::use_fake_clock(false);
    gltest::reset_gpu(false);
  }
};

}  // namespace

TEST_F(GlPass, APassDrawsOnlyInsideAndItsEndUndoesEverything) {
  const Copies before = copies();
  const unsigned long long leaks = gl_renderer_pass_leaks(), journaled = gl_renderer_pass_journaled();
  ASSERT_EQ(gl_renderer_pass_begin(0, 0, 320, 240, 1, 1, 0), 1);
  const u16 outside = gr_vram_read(330, 110);
  fill(16, 16, 64, 64, 31, 0, 0);
  gp0({cmd(0x20, rgb5(0, 31, 0)), xy(300, 100), xy(400, 100), xy(300, 200)});
  EXPECT_EQ(gr_vram_read(305, 110), c15(0, 31, 0));
  EXPECT_EQ(gr_vram_read(330, 110), outside);
  fill(400, 304, 32, 32, 0, 0, 31);                      // outside: saved first
  gr_vram_write(700, 10, c15(9, 9, 9));                  // outside
  upload(600, 400, 8, 8, pattern(64, 9, false));         // outside
  gp0({0x80000000u, xy(0, 0), xy(500, 0), wh(16, 16)});  // copy out of the pass
  EXPECT_EQ(gr_vram_read(402, 306), c15(0, 0, 31));
  gl_renderer_pass_end(0, 0);
  EXPECT_EQ(gl_renderer_pass_leaks() - leaks, 0u);
  EXPECT_EQ(gl_renderer_pass_journaled() - journaled, 4u);
  EXPECT_TRUE(copies() == before);
  EXPECT_TRUE(kVerify);
  EXPECT_EQ(gl_renderer_pass_verify_vram(), 1);
  // The integer copy the textures read is back too: texels from the pass
  // rectangle and from a saved rectangle, drawn elsewhere.
  gp0({0xE1000000u | page_attr(0, 2)});
  gp0({cmd(0x65), xy(800, 100), uv(16, 16), wh(64, 64)});
  gp0({0xE1000000u | page_attr(384, 2) | 1u << 4});
  gp0({cmd(0x65), xy(800, 300), uv(16, 48), wh(32, 32)});
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(gr_vram_read(800 + x, 100 + y), before.cpu[(16 + y) * 1024 + 16 + x]);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(gr_vram_read(800 + x, 300 + y), before.cpu[(304 + y) * 1024 + 400 + x]);
}

TEST_F(GlPass, AWriteOutsideOnceTheJournalIsFullIsRefused) {
  const u16 before = gr_vram_read(900, 400), filled = gr_vram_read(400, 256);
  const unsigned long long leaks = gl_renderer_pass_leaks(), journaled = gl_renderer_pass_journaled();
  ASSERT_EQ(gl_renderer_pass_begin(0, 0, 320, 240, 1, 1, 0), 1);
  for (int i = 0; i < 16; ++i) fill(400 + 32 * (i % 8), 256 + 32 * (i / 8), 16, 16, 1, 2, 3);
  EXPECT_EQ(gl_renderer_pass_journaled() - journaled, 16u);
  upload(900, 400, 8, 8, pattern(64, 11, false));
  EXPECT_EQ(gl_renderer_pass_leaks() - leaks, 1u);
  EXPECT_EQ(gr_vram_read(900, 400), before);
  gl_renderer_pass_end(0, 0);
  EXPECT_EQ(gr_vram_read(900, 400), before);
  EXPECT_EQ(gr_vram_read(400, 256), filled);
}

TEST_F(GlPass, ThePassRectangleMustLieInsideVram) {
  struct Case {
    int x, y;
    int opened;
  } cases[] = {{0, 273, 0}, {705, 0, 0}, {0, 272, 1}, {704, 0, 1}};
  for (const Case &c : cases) {
    EXPECT_EQ(gl_renderer_pass_begin(c.x, c.y, 320, 240, 1, 1, 0), c.opened) << c.x << "," << c.y;
    gl_renderer_pass_end(0, 0);
  }
}

TEST_F(GlPass, PicturesJoinTheGenerationOfTheirRectangle) {
  const unsigned long long reused = gl_renderer_pass_backups_reused();
  ASSERT_EQ(gl_renderer_pass_begin(0, 0, 320, 240, 1, 2, 0), 1);
  gl_renderer_pass_end(0x8000u, 1);
  EXPECT_EQ(gl_renderer_pass_pictures(), 2);
  EXPECT_EQ(gl_renderer_pass_begin(8, 0, 320, 240, 0, 2, 1), 0);  // another rectangle
  ASSERT_EQ(gl_renderer_pass_begin(0, 0, 320, 240, 0, 2, 1), 1);
  gl_renderer_pass_end(0x4000u, 1);
  ASSERT_EQ(gl_renderer_pass_begin(0, 0, 320, 240, 0, 2, 1), 1);
  gl_renderer_pass_end(0x6000u, 0);  // failed: nothing joins
  EXPECT_EQ(gl_renderer_pass_pictures(), 3);
  unsigned long long bytes = 0;
  EXPECT_EQ(gl_renderer_pass_image_textures(&bytes), 3);
  EXPECT_EQ(bytes, 3ull * 640 * 480 * 4);
  EXPECT_EQ(gl_renderer_pass_backups_reused() - reused, 2u);
}

TEST_F(GlPass, ABackupIsNotReusedOnceTheRectangleChanged) {
  const unsigned long long reused = gl_renderer_pass_backups_reused();
  ASSERT_EQ(gl_renderer_pass_begin(0, 0, 320, 240, 1, 1, 0), 1);
  gl_renderer_pass_end(0, 0);
  fill(32, 32, 16, 16, 7, 7, 7);  // the guest draws between the passes
  ASSERT_EQ(gl_renderer_pass_begin(0, 0, 320, 240, 0, 1, 1), 1);
  EXPECT_EQ(gl_renderer_pass_backups_reused(), reused);
  fill(32, 32, 16, 16, 31, 31, 31);
  gl_renderer_pass_end(0, 0);
  EXPECT_EQ(gr_vram_read(40, 40), c15(7, 7, 7));
}

TEST_F(GlPass, RefusedPassesReportIt) {
  gl_renderer_pass_force_refuse(1);
  EXPECT_EQ(gl_renderer_pass_unavailable(), 2);
  EXPECT_EQ(gl_renderer_pass_begin(0, 0, 320, 240, 1, 1, 0), 0);
  gl_renderer_pass_force_refuse(0);
  EXPECT_EQ(gl_renderer_pass_unavailable(), 0);
  gl_renderer_set_interpolation_source(0);
  EXPECT_EQ(gl_renderer_pass_unavailable(), 1);
}

namespace {

GlPassDiag pass_diag() {
  GlPassDiag d{};
  gl_renderer_pass_diag(&d);
  return d;
}

// A pass over the display area painting it one colour, its picture at `phase`.
void red_pass(int x, u32 phase, bool open) {
  ASSERT_EQ(gl_renderer_pass_begin(x, 0, 320, 240, open ? 1 : 0, 1, 1), 1);
  fill(x, 0, 320, 240, 31, 0, 0);
  gl_renderer_pass_end(phase, 1);
}

// The guest's next picture: the display area drawn blue, then presented.
void next_frame() {
  fill(0, 0, 320, 240, 0, 0, 31);
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
}

constexpr u32 kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

}  // namespace

TEST_F(GlPass, AMatchingGenerationIsShownInsteadOfTheNewestPicture) {
  const GlPassDiag before = pass_diag();
  const u32 old_centre = gltest::swapped().centres.back();
  red_pass(0, 0x8000u, true);
  const int swaps = gltest::swapped().count;
  next_frame();
  const GlPassDiag d = pass_diag();
  EXPECT_EQ(d.promotions - before.promotions, 1u);
  EXPECT_EQ(d.pictures, 2u);
  const std::vector<u32> &c = gltest::swapped().centres;
  const int shown = gltest::swapped().count - swaps;
  ASSERT_GE(shown, 3);
  EXPECT_EQ(d.presents - before.presents, (unsigned long long)shown);
  EXPECT_GE(d.blends - before.blends, 1u);
  // From the guest's picture before the pass to the pass's own; the new
  // blue picture waits for the next interval.
  EXPECT_EQ(c.back(), kRed);
  for (int i = 0; i < shown; ++i) EXPECT_NE(c[c.size() - 1 - i], kBlue) << i;
  EXPECT_NE(old_centre, kRed);
}

TEST_F(GlPass, AGenerationOfAnotherRectangleIsDropped) {
  const GlPassDiag before = pass_diag();
  red_pass(8, 0x8000u, true);
  next_frame();
  const GlPassDiag d = pass_diag();
  EXPECT_EQ(d.unmatched - before.unmatched, 1u);
  EXPECT_EQ(d.promotions, before.promotions);
  EXPECT_EQ(d.presents, before.presents);
  EXPECT_EQ(gltest::swapped().centres.back(), kBlue);  // hold: the newest picture
}

TEST_F(GlPass, AGenerationExpiresFourPeriodsOn) {
  red_pass(0, 0x8000u, true);
  next_frame();
  const GlPassDiag promoted = pass_diag();
  for (int i = 0; i < 2; ++i) gl_renderer_present_vram(0, 0, 320, 240, 0, 0);  // no new picture
  GlPassDiag d = pass_diag();
  EXPECT_EQ(d.expired, promoted.expired);
  EXPECT_GT(d.late, promoted.late);
  EXPECT_EQ(gltest::swapped().centres.back(), kRed);  // the last pass picture held
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  d = pass_diag();
  EXPECT_EQ(d.expired - promoted.expired, 1u);
  EXPECT_EQ(d.pictures, 0u);
  EXPECT_EQ(gltest::swapped().centres.back(), kBlue);
}

TEST_F(GlPass, APlanNeedsAGuestIntervalAndFollowsTheCostAndTheBudget) {
  u32 phases[16] = {}, found = 0;
  // The first plan has no cost estimate: one pass fits any budget.
  ASSERT_EQ(gl_renderer_pass_plan(1, 0, phases, 16, &found), 1u);
  // 120 presents/s over a 30 Hz interval; one within 1/64 of its start is skipped.
  EXPECT_TRUE(found == 3 || found == 4) << found;
  EXPECT_EQ(gl_renderer_pass_plan(1, 0, phases, 16, &found), 0u);  // no interval since
  EXPECT_EQ(found, 0u);
  EXPECT_EQ(gl_renderer_pass_plan(1, 0, phases, 0, nullptr), 0u);
  // The first pass makes its textures and is not measured; the median of
  // the next three (ticks of a millisecond) is the estimate.
  const double ticks[] = {100, 1, 3, 1};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(gl_renderer_pass_begin(0, 0, 320, 240, i == 0, 1, 1), 1);
    gl_renderer_pass_end(0, 0);
    gl_renderer_pass_note_cost(ticks[i]);
    if (i < 3) {
      EXPECT_EQ(pass_diag().cost_us, 0u) << i;
    }
  }
  EXPECT_EQ(pass_diag().cost_us, 1000u);
  // Cheap passes: every present instant of the interval, a quarter apart.
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  const u32 n = gl_renderer_pass_plan(1, 0, phases, 16, &found);
  ASSERT_EQ(n, found);
  ASSERT_GE(n, 3u);
  for (u32 i = 1; i < n; ++i) EXPECT_NEAR((double)(phases[i] - phases[i - 1]), 16384.0, 1.0) << i;
  EXPECT_LT(phases[0], 16384u + 1);
  // Room for only two of them in the capacity, spread over the interval.
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  u32 two[2] = {};
  ASSERT_EQ(gl_renderer_pass_plan(1, 0, two, 2, &found), 2u);
  EXPECT_GT(two[1] - two[0], 16384u + 1);
}

TEST_F(GlPass, TheCostIsMeasuredAgainEveryThirtyPlans) {
  for (int i = 0; i < 3; ++i) gl_renderer_pass_note_cost(2.0);
  ASSERT_EQ(pass_diag().cost_us, 2000u);
  const unsigned long long rewarms = pass_diag().rewarms;
  u32 phases[16];
  for (int i = 0; i < 30; ++i) {
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    gl_renderer_pass_plan(1, 0, phases, 16, nullptr);
  }
  EXPECT_EQ(pass_diag().rewarms - rewarms, 1u);
  EXPECT_EQ(pass_diag().cost_us, 0u);  // until three new samples
}

TEST_F(GlPass, ArmedDumpsWriteThePromotedPictures) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("gl_pass_dump_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  gl_renderer_pass_dump_arm(dir.c_str(), 1);
  red_pass(0, 0x8000u, true);
  next_frame();
  // Files are numbered by a count of the process: this test's are the only
  // ones in its directory.
  const auto dumped = [&dir] {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> names = dumped();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].substr(0, 9), "pass_gen_");
  EXPECT_EQ(names[0].substr(names[0].size() - 7), "_00.png");
  EXPECT_EQ(names[1].substr(names[1].size() - 7), "_01.png");
  EXPECT_EQ(names[0].substr(0, names[0].size() - 7), names[1].substr(0, names[1].size() - 7));
  int w = 0, h = 0, n = 0;
  stbi_uc *picture = stbi_load((dir / names[1]).c_str(), &w, &h, &n, 4);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(picture[(240 * 640 + 320) * 4 + 0], 255);
  EXPECT_EQ(picture[(240 * 640 + 320) * 4 + 2], 0);
  stbi_image_free(picture);
  // One generation was armed; an empty directory disarms.
  red_pass(0, 0x8000u, true);
  next_frame();
  EXPECT_EQ(dumped(), names);
  gl_renderer_pass_dump_arm("", 5);
  red_pass(0, 0x8000u, true);
  next_frame();
  EXPECT_EQ(dumped(), names);
  std::filesystem::remove_all(dir);
}

TEST_F(GlPass, PresentsDueBetweenPassesShowTheGeneration) {
  // Nothing presented yet: nothing to show early.
  const GlPassDiag idle = pass_diag();
  for (int i = 0; i < 20; ++i) gl_renderer_perf_ticks();  // the clock moves on reads
  gl_renderer_pass_service_presents();
  EXPECT_EQ(pass_diag().early, idle.early);
  red_pass(0, 0x8000u, true);
  next_frame();
  const GlPassDiag before = pass_diag();
  const int swaps = gltest::swapped().count;
  for (int i = 0; i < 20; ++i) gl_renderer_perf_ticks();  // past the next present time
  gl_renderer_pass_service_presents();
  const GlPassDiag d = pass_diag();
  ASSERT_GE(d.early - before.early, 1u);
  EXPECT_EQ((unsigned long long)(gltest::swapped().count - swaps), d.early - before.early);
  EXPECT_EQ(gltest::swapped().centres.back(), kRed);
}

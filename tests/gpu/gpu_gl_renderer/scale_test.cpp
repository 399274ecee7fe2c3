// The OpenGL backend's internal scale: the request cut to what the card's
// surface limit (lowered by PSX_GL_MAX_DIM) and the memory budget
// (PSX_GL_VRAM_BUDGET_MB, 4 MiB per scale squared) allow, with the reasons.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gpu/gpu_render.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "tests/gpu/gpu_gl_renderer/gl_test_context.h"

namespace {

struct Case {
  const char *max_dim, *budget_mb;
  int request;
  int scale, reason, budget_mib, highest;
};

void set_env(const char *name, const char *value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

}  // namespace

TEST(GlScale, TheRequestIsCutToTheSurfaceLimitAndTheBudget) {
  GL_TEST_NEEDS_CONTEXT();
  // The full-VRAM surface alone: the high-resolution window would go further.
  setenv("PSX_GL_HIRES_WINDOW", "0", 1);
  const Case cases[] = {
      // 1024 x 2 fits 2048; 23 and above also pass 2048 MiB.
      {"2048", nullptr, 32, 2, 1 | 2, 2048, 4},
      // 3 x 3 x 4 MiB passes 16 MiB.
      {nullptr, "16", 4, 2, 2, 16, -1},
      {nullptr, "0", 3, 3, 0, 0, -1},
      {nullptr, "abc", 3, 3, 0, 2048, -1},
      {"2048", "0", 40, 2, 1 | 4, 0, 4},
      {nullptr, nullptr, 1, 1, 0, 2048, -1},
  };
  for (const Case &c : cases) {
    set_env("PSX_GL_MAX_DIM", c.max_dim);
    set_env("PSX_GL_VRAM_BUDGET_MB", c.budget_mb);
    gltest::reset_gpu(true, c.request);
    GlScaleInfo i{};
    EXPECT_EQ(gl_renderer_scale_info(&i), 1);
    EXPECT_EQ(i.requested, c.request);
    EXPECT_EQ(i.effective, c.scale) << c.request;
    EXPECT_EQ(gr_scale(), c.scale);
    EXPECT_EQ(i.clamp_reason, c.reason) << c.request;
    EXPECT_EQ(i.budget_mib, c.budget_mib);
    EXPECT_EQ(i.surface_w, 1024 * c.scale);
    EXPECT_EQ(i.surface_h, 512 * c.scale);
    if (c.highest > 0) {
      EXPECT_EQ(i.highest, c.highest);
    }
    if (c.max_dim) {
      EXPECT_EQ(i.surface_limit, 2048);
    }
  }
  set_env("PSX_GL_MAX_DIM", nullptr);
  set_env("PSX_GL_VRAM_BUDGET_MB", nullptr);
  set_env("PSX_GL_HIRES_WINDOW", nullptr);
  gltest::reset_gpu(false);
  GlScaleInfo i{};
  EXPECT_EQ(gl_renderer_scale_info(&i), 0);
  EXPECT_EQ(i.effective, 0);
  EXPECT_EQ(i.surface_w, 0);
}

TEST(GlScale, AWideAspectNarrowsToWhatTheSurfaceLimitHolds) {
  GL_TEST_NEEDS_CONTEXT();
  setenv("PSX_GL_MAX_DIM", "2048", 1);
  gltest::reset_gpu(true, 2);  // 1024 usable columns at 2x
  unsetenv("PSX_GL_MAX_DIM");
  struct Case {
    int width, num, den, fitted, want_num, want_den;
  } cases[] = {
      {640, 16, 9, 0, 16, 9},     // 640 + 2 * 107 = 854 columns fit
      {640, 21, 9, 1, 341, 160},  // 640 + 2 * 240 = 1120 do not: 4 * 1023 : 3 * 640 reduced
      {640, 4, 3, 0, 4, 3},
      {1023, 21, 9, 1, 4, 3},  // no room beside the picture at all
  };
  for (const Case &c : cases) {
    int n = c.num, d = c.den;
    EXPECT_EQ(gl_renderer_fit_wide_aspect(c.width, &n, &d), c.fitted) << c.width << " " << c.num << ":" << c.den;
    EXPECT_EQ(n, c.want_num);
    EXPECT_EQ(d, c.want_den);
  }
  int n = 16, d = 9;
  EXPECT_EQ(gl_renderer_fit_wide_aspect(0, &n, &d), 0);
  gltest::reset_gpu(false);
}

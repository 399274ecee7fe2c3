// The OpenGL backend's host controls: the swap interval (kept for later
// contexts, an adaptive interval the driver refuses becoming 1), the share
// of textured primitives in the scene, the empty frame-performance
// aggregate, and the native-wide switches kept across contexts.
#include <gtest/gtest.h>

#include <vector>

#include "gpu/gpu.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "tests/gpu/gpu_gl_renderer/gl_test_context.h"
#include "tests/gpu/renderer_scenes.h"

using namespace scenetest;

namespace {

// A driver that takes 0 and 1 and refuses adaptive sync; every request kept.
std::vector<int> s_asked;
int refusing_swap_interval(void *, int interval) {
  s_asked.push_back(interval);
  return interval < 0 ? -1 : 0;
}

void init_with_driver() {
  GlHostContext host = gltest::host_context();
  host.swap_interval = refusing_swap_interval;
  ASSERT_EQ(gl_renderer_init_context(&host), 1);
}

}  // namespace

TEST(GlHostControls, TheSwapIntervalReachesTheDriverAndARefusedAdaptiveOneBecomesVsync) {
  GL_TEST_NEEDS_CONTEXT();
  gl_renderer_shutdown();
  s_asked.clear();
  gl_renderer_set_swap_interval(0);  // before the context: kept for it
  EXPECT_TRUE(s_asked.empty());
  init_with_driver();
  EXPECT_EQ(s_asked, (std::vector<int>{0}));
  gl_renderer_set_swap_interval(-1);
  EXPECT_EQ(s_asked, (std::vector<int>{0, -1, 1}));
  // The next context starts from the interval that was applied.
  gl_renderer_shutdown();
  s_asked.clear();
  init_with_driver();
  EXPECT_EQ(s_asked, (std::vector<int>{1}));
  gl_renderer_shutdown();
  gl_renderer_set_swap_interval(0);
}

TEST(GlHostControls, ThePrimSplitIsTheTexturedShareOfTheScene) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true);
  double split = -1;
  gl_renderer_perf_prim_split(&split);
  EXPECT_EQ(split, 0.0);  // no primitives yet
  gp0({0xE1000000u | page_attr(640, 2)});
  gp0({cmd(0x20, rgb5(31, 0, 0)), xy(10, 10), xy(40, 10), xy(10, 40)});
  gp0({cmd(0x60, rgb5(0, 31, 0)), xy(100, 100), wh(8, 8)});
  gp0({cmd(0x65), xy(200, 100), uv(0, 0), wh(16, 16)});
  gp0({cmd(0x65), xy(300, 100), uv(0, 0), wh(16, 16)});
  gl_renderer_perf_prim_split(&split);
  EXPECT_DOUBLE_EQ(split, 0.5);
  gl_renderer_perf_prim_split(nullptr);  // no out-pointer: nothing to write
  gl_renderer_present_blank();           // a present begins the next scene
  gl_renderer_perf_prim_split(&split);
  EXPECT_EQ(split, 0.0);
  gl_renderer_shutdown();
}

TEST(GlHostControls, NoFramePerformanceAggregatesAreKept) {
  GlPerfAggregate a{7, 1.5, 2.5, 3.5};
  for (const int window : {-1, 0, 1}) {
    EXPECT_EQ(gl_renderer_perf_aggregate(window, &a), 0);
    EXPECT_EQ(a.samples, 0u);
    EXPECT_EQ(a.max_ms, 0.0);
  }
  EXPECT_EQ(gl_renderer_perf_aggregate(-1, nullptr), 0);
}

TEST(GlHostControls, TheNativeWideSwitchesOutliveTheContext) {
  GL_TEST_NEEDS_CONTEXT();
  EXPECT_EQ(gl_renderer_get_wide_fast(), 1);  // on by default
  EXPECT_EQ(gl_renderer_get_ws_ablate(), 0);
  gl_renderer_set_wide_fast(0);
  gl_renderer_set_ws_ablate(2);
  gltest::reset_gpu(true);
  EXPECT_EQ(gl_renderer_get_wide_fast(), 0);
  EXPECT_EQ(gl_renderer_get_ws_ablate(), 2);
  for (const int bad : {4, -1}) {
    gl_renderer_set_ws_ablate(3);
    gl_renderer_set_ws_ablate(bad);
    EXPECT_EQ(gl_renderer_get_ws_ablate(), 0) << bad;
  }
  gl_renderer_set_wide_fast(1);
  gl_renderer_shutdown();
}

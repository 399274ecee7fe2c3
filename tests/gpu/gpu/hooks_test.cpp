// The GPU's hook tables (widescreen, precise geometry, texture banks): with
// none registered primitives reach the backend unchanged; registered hooks
// get the GPU's arguments and their answers steer the drawing.
#include <vector>

#include "gpu/gpu_services.h"
#include "gpu/gpu_ws_hooks.h"
#include "tests/gpu/gpu_fixture.h"

using namespace gputest;

namespace {

// These tests register tables of lambdas with the GPU, draw or call a hook entry point, then check
// both what the lambdas were told and what the GPU did with their answers. The lambdas capture
// nothing, so they share state through globals: arguments are appended to g_seen in call order,
// and answers are read from the integers beside it. The fixture empties both tables and these
// globals around the tests, so a test that registers nothing sees the GPU's own fallback
// behaviour.
std::vector<s64> g_seen;
s32 g_shift;
int g_geometry, g_nclip;

struct GpuHooks : ::testing::Test {
  void SetUp() override {
    // Both tables go before the reset, so the reset cannot reach a hook left by an earlier test.
    gpu_ws_set_hooks(nullptr);
    gpu_set_service_hooks(nullptr);
    reset_gpu();
    g_seen.clear();
    g_shift = 0;
    g_geometry = g_nclip = 0;
  }
  void TearDown() override {
    gpu_ws_set_hooks(nullptr);
    gpu_set_service_hooks(nullptr);
    gpu_texture_correction_set(0);
  }
};

// Value-initialisation leaves every member not assigned here null, so a test using this table also
// covers a partly filled one.
GpuWidescreenHooks ws_hooks() {
  GpuWidescreenHooks h{};
  h.hud_shift = [](s32 x, s32 w) {
    g_seen.insert(g_seen.end(), {x, w});
    return g_shift;
  };
  h.note_fill = [](s32 x, s32 y, s32 rows, u16 c) { g_seen.insert(g_seen.end(), {x, y, rows, c}); };
  // The marker -1 cannot be mistaken for a restored rank such as 42, so g_seen shows which hook
  // ran first.
  h.begin_linked_list = [] { g_seen.push_back(-1); };
  h.restore_linked_list_rank = [](s32 r) { g_seen.push_back(r); };
  h.precise_nclip_switch = [] { return g_nclip; };
  return h;
}

void flat_rect_at_10() {
  // The last word packs width 4 and height 2, so unshifted the rectangle covers x 10 to 13 and y
  // 10 to 11.
  gp0({cmd(0x60, rgb5(31, 0, 0)), xy(10, 10), 4u | 2u << 16});
}

}  // namespace

TEST_F(GpuHooks, WithoutWidescreenARectangleDrawsWhereTheGameSaid) {
  flat_rect_at_10();
  EXPECT_EQ(px(10, 10), c15(31, 0, 0));
  // Column 30 is where a shift of 20 would put the left edge.
  EXPECT_EQ(px(30, 10), 0);
  EXPECT_EQ(gpu_ws_prim_in_backdrop(), 0);
  EXPECT_EQ(gpu_ws_prim_is_tagged(), 0);
  s32 l = 0, r = 1023;
  gpu_ws_widen_draw_area(&l, &r);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(r, 1023);
}

TEST_F(GpuHooks, TheHudShiftMovesTheRectangle) {
  const GpuWidescreenHooks h = ws_hooks();
  gpu_ws_set_hooks(&h);
  g_shift = 20;
  flat_rect_at_10();
  EXPECT_EQ(g_seen, (std::vector<s64>{10, 4}));
  EXPECT_EQ(px(10, 10), 0);
  EXPECT_EQ(px(30, 10), c15(31, 0, 0));
  // The far corner moves too: 10 + 20 + 4 - 1 = 33, and 10 + 2 - 1 = 11.
  EXPECT_EQ(px(33, 11), c15(31, 0, 0));
}

// GP0 0x02 fills in 16-pixel steps of width; the widescreen surface hears of
// the rows it covered.
TEST_F(GpuHooks, FillsAreReportedWithTheirRows) {
  const GpuWidescreenHooks h = ws_hooks();
  gpu_ws_set_hooks(&h);
  gp0({cmd(0x02, rgb5(0, 31, 0)), xy(16, 8), 16u | 4u << 16});
  EXPECT_EQ(g_seen, (std::vector<s64>{16, 8, 4, c15(0, 31, 0)}));
  EXPECT_EQ(px(31, 11), c15(0, 31, 0));
}

// The ordering-table rank follows the DMA list walk with or without widescreen.
TEST_F(GpuHooks, TheListRankFollowsTheWalkEitherWay) {
  for (int with_hooks = 0; with_hooks < 2; ++with_hooks) {
    const GpuWidescreenHooks h = ws_hooks();
    gpu_ws_set_hooks(with_hooks ? &h : nullptr);
    g_seen.clear();
    // Starting from 5 proves that the 0xFFFF below comes from beginning the list, not from an
    // earlier value.
    gpu_set_gp0_ot_rank(5);
    gpu_ws_begin_linked_list();
    EXPECT_EQ(gpu_get_gp0_ot_rank(), 0xFFFFu);
    gpu_ws_restore_linked_list_rank(42);
    EXPECT_EQ(gpu_get_gp0_ot_rank(), 42u);
    gpu_ws_end_linked_list();
    EXPECT_EQ(gpu_get_gp0_ot_rank(), 0xFFFFu);
    EXPECT_EQ(g_seen, with_hooks ? (std::vector<s64>{-1, 42}) : std::vector<s64>{}) << with_hooks;
  }
}

// Precise-geometry tracking is on while any of its three users wants it.
TEST_F(GpuHooks, PrecisionTrackingFollowsItsUsers) {
  struct Case {
    int texture, geometry, nclip, expect;
  };
  // The first row has no user; each later row turns on one user alone, so no user can hide behind
  // another.
  const Case cases[] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  GpuServiceHooks s{};
  s.geometry_correction_enabled = [] { return g_geometry; };
  s.pgxp_set_enabled = [](int on) { g_seen.push_back(on); };
  gpu_set_service_hooks(&s);
  const GpuWidescreenHooks h = ws_hooks();
  gpu_ws_set_hooks(&h);
  for (const Case &c : cases) {
    // The hooks answer from these globals, so they must be set before the call that asks for them.
    g_geometry = c.geometry;
    g_nclip = c.nclip;
    g_seen.clear();
    gpu_texture_correction_set(c.texture);
    // Exactly one notification is expected per call, including a 0 when nobody wants tracking.
    EXPECT_EQ(g_seen, (std::vector<s64>{c.expect})) << c.texture << c.geometry << c.nclip;
  }
}

TEST_F(GpuHooks, AbsentServicesAnswerIntegerVerticesAndNoBanks) {
  int fx = 0, fy = 0;
  // A nonzero start shows that the fallback writes z itself.
  s16 z = 9;
  EXPECT_EQ(gpu_hook_precise_vertex(0x1000, xy(-3, 7), -3, 7, &fx, &fy, &z), 0);
  // Coordinates come back with 16 fraction bits, so -3 becomes -196608.
  EXPECT_EQ(fx, -3 * 65536);
  EXPECT_EQ(fy, 7 * 65536);
  EXPECT_EQ(z, 0);
  u16 depth = 5;
  EXPECT_EQ(gpu_hook_precision_load_word(0x1000, 0, nullptr, nullptr, &depth), 0);
  EXPECT_EQ(gpu_hook_texture_banks_supported(), 0);
  EXPECT_EQ(gpu_hook_select_texture_bank(3), 0);
  EXPECT_EQ(gpu_hook_geometry_correction_enabled(), 0);
}

TEST_F(GpuHooks, RegisteredServicesGetTheArguments) {
  GpuServiceHooks s{};
  s.precise_vertex = [](u32 a, u32 w, int x, int y, int *fx, int *fy, s16 *z) {
    g_seen.insert(g_seen.end(), {a, w, x, y});
    *fx = x * 65536 + 0x8000;
    *fy = y * 65536;
    *z = 300;
    return 1;
  };
  s.select_texture_bank = [](u16 b) {
    g_seen.push_back(b);
    return 1;
  };
  gpu_set_service_hooks(&s);
  int fx = 0, fy = 0;
  s16 z = 0;
  EXPECT_EQ(gpu_hook_precise_vertex(0x2000, 0x00070003u, 3, 7, &fx, &fy, &z), 1);
  // The hook adds half a pixel: 3.5 in this format is 229376, which the integer fallback could not
  // produce.
  EXPECT_EQ(fx, 3 * 65536 + 0x8000);
  EXPECT_EQ(z, 300);
  EXPECT_EQ(gpu_hook_select_texture_bank(4), 1);
  EXPECT_EQ(g_seen, (std::vector<s64>{0x2000, 0x00070003, 3, 7, 4}));
}

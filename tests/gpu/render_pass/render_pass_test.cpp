// Render-pass helpers: phase planning against present instants, picture
// selection, the cost model and budget, the guest store classification and
// the VRAM journal, with the values worked out by hand from their rules.
#include "gpu/render_pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Budget comes before cost here, but cost before budget in the aggregate below, so the arguments
// are not passed straight through. The default budget of -1 sets no limit; only the cap of 16
// phases applies then.
RenderPassPlanInput window(double anchor, double interval, double start, double length, double budget = -1.0,
                           double cost = 0.0, u32 max = 16) {
  return RenderPassPlanInput{anchor, interval, start, length, cost, budget, max};
}

std::vector<u32> plan(const RenderPassPlanInput &in, u32 *total = nullptr) {
  u32 out[RENDER_PASS_MAX_PHASES] = {};
  const u32 n = render_pass_plan_phases(&in, out, total);
  return std::vector<u32>(out, out + n);
}

// Phase of present k of 20 in a window of 21 present intervals.
u32 of21(int k) {
  // Phases are fractions of the window in 1/65536, rounded to nearest. Present k = 10 lies at
  // 11/21 of the window: 11 * 65536 / 21 = 34328.4, giving 34328.
  return (u32)std::floor((k + 1) * 65536.0 / 21.0 + 0.5);
}

}  // namespace

TEST(RenderPassPlan, PresentsInsideTheFrameBecomePhases) {
  // Presents at 1/4, 1/2 and 3/4 of a frame; the end of the frame is no phase.
  EXPECT_EQ(plan(window(1250, 250, 1000, 1000)), (std::vector<u32>{16384, 32768, 49152}));
  // An anchor before the window moves forward by whole intervals.
  EXPECT_EQ(plan(window(250, 250, 1000, 1000)), (std::vector<u32>{16384, 32768, 49152}));
  // A present at 1/100 of the frame (below 1/64) is skipped.
  u32 total = 99;
  // Presents fall at 1010, 1500 and 1990. The first is skipped, 1500 is the middle, and 1990 gives
  // 0.99 * 65536 = 64880.6, rounded to 64881. The total leaves out the skipped one.
  EXPECT_EQ(plan(window(1010, 490, 1000, 1000), &total), (std::vector<u32>{32768, 64881}));
  EXPECT_EQ(total, 2u);
  // No present before the window ends, bad input.
  EXPECT_TRUE(plan(window(2000, 5000, 1000, 1000)).empty());
  EXPECT_TRUE(plan(window(1250, 0, 1000, 1000)).empty());
  EXPECT_TRUE(plan(window(1250, 250, 1000, 1000, -1, 0, 0)).empty());
  EXPECT_TRUE(plan(window(NAN, 250, 1000, 1000)).empty());
}

TEST(RenderPassPlan, ManyPresentsAreSpreadAndTheBudgetLimitsThem) {
  u32 total = 0;
  // Presents at 100, 200 and so on to 2000 make 20 candidates, counted before the cap of 16. The
  // expected picks follow floor((i + 0.5) * 20 / n) for pick i of n, so the dropped ones, 2, 7, 12
  // and 17, are evenly spaced.
  const std::vector<u32> spread = plan(window(100, 100, 0, 2100), &total);
  EXPECT_EQ(total, 20u);
  std::vector<u32> want;
  for (int k : {0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 16, 18, 19}) want.push_back(of21(k));
  EXPECT_EQ(spread, want);
  // 35 buys three phases at 10 each, and the same rule puts them at presents 3, 10 and 16. With a
  // cost of 0 a positive budget allows a single phase; a budget of 0, or one below a single cost,
  // allows none.
  EXPECT_EQ(plan(window(100, 100, 0, 2100, 35, 10)), (std::vector<u32>{of21(3), of21(10), of21(16)}));
  EXPECT_EQ(plan(window(100, 100, 0, 2100, 5, 0)), (std::vector<u32>{of21(10)}));
  EXPECT_TRUE(plan(window(100, 100, 0, 2100, 0, 0)).empty());
  EXPECT_TRUE(plan(window(100, 100, 0, 2100, 9, 10)).empty());
}

TEST(RenderPassSelect, PicturesAroundTheTime) {
  const u32 p[2] = {16384, 49152};
  struct Case {
    double x;
    u32 a, b;
    float t;
  };
  // Outside 0.25..0.75 both indices name the nearest picture with weight 0. At 0.5 / 512 inside
  // either end the weight would be only 1/512 away from that picture, and the choice snaps to it
  // instead of blending.
  const Case cases[] = {{0.5, 0, 1, 0.5f},  {0.1, 0, 0, 0.0f},           {0.9, 1, 1, 0.0f},
                        {0.25, 0, 0, 0.0f}, {0.25 + 0.5 / 512, 0, 0, 0}, {0.75 - 0.5 / 512, 1, 1, 0}};
  for (const Case &c : cases) {
    u32 a = 9, b = 9;
    float t = -1;
    ASSERT_EQ(render_pass_select(p, 2, &a, &b, &t, c.x), 1) << c.x;
    EXPECT_EQ(a, c.a) << c.x;
    EXPECT_EQ(b, c.b) << c.x;
    EXPECT_FLOAT_EQ(t, c.t) << c.x;
  }
  u32 a, b;
  float t;
  EXPECT_EQ(render_pass_select(p, 0, &a, &b, &t, 0.5), 0);
  EXPECT_EQ(render_pass_gen_select(p, 2, &a, &b, &t, 4.0), 1);
  EXPECT_EQ(render_pass_gen_select(p, 2, &a, &b, &t, 4.01), 0);
  const u32 same[2] = {30000, 30000};
  ASSERT_EQ(render_pass_select(same, 2, &a, &b, &t, 0.9), 1);
  EXPECT_EQ(a, 1u);
}

TEST(RenderPassCost, MedianOfThreeThenSmoothed) {
  RenderPassCost c{};
  render_pass_cost_add(&c, 0, 30);
  render_pass_cost_add(&c, 0, 10);
  EXPECT_EQ(render_pass_cost_estimate(&c), 0.0);
  // Had either bad sample been counted, there would be three by now and the estimate would no
  // longer be 0.
  render_pass_cost_add(&c, 0, -5);  // ignored
  render_pass_cost_add(&c, 0, NAN);
  EXPECT_EQ(render_pass_cost_estimate(&c), 0.0);
  render_pass_cost_add(&c, 0, 20);
  EXPECT_EQ(render_pass_cost_estimate(&c), 20.0);
  // Once warm, a sample moves the estimate a quarter of the way: 20 + (40 - 20) / 4 = 25.
  render_pass_cost_add(&c, 0, 40);
  EXPECT_EQ(render_pass_cost_estimate(&c), 25.0);
  // Allocating passes are dropped eight times in a row, the ninth counts.
  for (int i = 0; i < 8; ++i) render_pass_cost_add(&c, 1, 1000);
  EXPECT_EQ(render_pass_cost_estimate(&c), 25.0);
  render_pass_cost_add(&c, 1, 125);
  EXPECT_EQ(render_pass_cost_estimate(&c), 50.0);
}

TEST(RenderPassCost, MeasuredAgainEveryThirtyPlansThenLessOften) {
  RenderPassCost c{};
  EXPECT_EQ(render_pass_cost_note_plan(&c), 0);  // not warm
  for (double s : {10.0, 10.0, 10.0}) render_pass_cost_add(&c, 0, s);
  // The calls themselves are counted: the thirtieth returns 1 and drops the estimate to 0, so
  // three new samples are needed before there is one again.
  for (int i = 0; i < 29; ++i) ASSERT_EQ(render_pass_cost_note_plan(&c), 0);
  EXPECT_EQ(render_pass_cost_note_plan(&c), 1);
  EXPECT_EQ(render_pass_cost_estimate(&c), 0.0);
  for (double s : {20.0, 20.0, 20.0}) render_pass_cost_add(&c, 0, s);
  EXPECT_EQ(render_pass_cost_estimate(&c), 20.0);
  // The new median of 20 is not below the earlier 10, so the pace doubles from 30 to 60 plans; an
  // equal 20 next time doubles it again.
  EXPECT_EQ(c.rewarm_interval, 60u);  // no cheaper than before
  for (int i = 0; i < 59; ++i) ASSERT_EQ(render_pass_cost_note_plan(&c), 0);
  EXPECT_EQ(render_pass_cost_note_plan(&c), 1);
  for (double s : {20.0, 20.0, 20.0}) render_pass_cost_add(&c, 0, s);
  EXPECT_EQ(c.rewarm_interval, 120u);
  for (int i = 0; i < 120; ++i) render_pass_cost_note_plan(&c);
  for (double s : {5.0, 5.0, 5.0}) render_pass_cost_add(&c, 0, s);
  EXPECT_EQ(c.rewarm_interval, 0u);  // cheaper: back to the default pace
}

TEST(RenderPassCost, AverageAndBudget) {
  EXPECT_EQ(render_pass_ema(0, 8), 8.0);
  // 8 + (4 - 8) / 4 = 7, while an average of 0, as above, is replaced by the sample. Negative and
  // infinite samples leave the average as it was.
  EXPECT_EQ(render_pass_ema(8, 4), 7.0);
  EXPECT_EQ(render_pass_ema(8, -1), 8.0);
  EXPECT_EQ(render_pass_ema(8, INFINITY), 8.0);
  EXPECT_EQ(render_pass_budget(10, 10, 0, 0.8), 0.0);
  EXPECT_EQ(render_pass_budget(10, 10, 100, 0), 0.0);
  EXPECT_EQ(render_pass_budget(0, -3, 100, 0.8), 80.0);
  // (100 - 30 - 20) * 0.8 = 40. The fraction of 7.0 below is held to 1, which leaves the full 50.
  EXPECT_EQ(render_pass_budget(30, 20, 100, 0.8), 40.0);
  EXPECT_EQ(render_pass_budget(300, 20, 100, 0.8), 100.0);
  EXPECT_EQ(render_pass_budget(30, 20, 100, 7.0), 50.0);
}

namespace {
struct Forwarded {
  u32 address, value;
  int width;
};
std::vector<Forwarded> g_forwarded;
void forward(u32 address, u32 value, int width) {
  g_forwarded.push_back({address, value, width});
}
}  // namespace

TEST(RenderPassStores, MemoryIsWrittenDrawingPortsForwardedDevicesDropped) {
  std::vector<u8> ram(2 * 1024 * 1024), scratch(1024);
  RenderPassStoreCtx ctx{ram.data(), (u32)ram.size(), scratch.data(), (u32)scratch.size(), 0, forward};
  g_forwarded.clear();
  // Without its segment bits the address is 0x00201000, which wraps at 2 MiB to 0x1000. The low
  // byte is stored first.
  EXPECT_EQ(render_pass_store_to(&ctx, 0x80201000u, 0x11223344u, 4), -1);  // a RAM mirror
  EXPECT_EQ(ram[0x1000], 0x44);
  EXPECT_EQ(ram[0x1003], 0x11);
  EXPECT_EQ(render_pass_store_to(&ctx, 0x1F800010u, 0xBEEF, 2), -1);
  EXPECT_EQ(scratch[0x10], 0xEF);
  EXPECT_EQ(scratch[0x11], 0xBE);
  struct Case {
    u32 address, value;
    int width, want;
  };
  // -1 means the store was dealt with, other values name the class that was dropped. The address
  // alone does not decide: the port at 0x1F801810 takes 4 bytes but not 2, and the one at
  // 0x1F801814 forwards commands 0x04 and 0x10 but drops 0x08.
  const Case cases[] = {
      {0x1F801C00u, 0, 2, RENDER_PASS_DROP_SPU},
      {0x1F801810u, 0x02000000u, 4, -1},
      {0x1F801810u, 0, 2, RENDER_PASS_DROP_GPU},
      {0x1F801814u, 0x04000001u, 4, -1},
      {0x1F801814u, 0x10000007u, 4, -1},
      {0x1F801814u, 0x08000000u, 4, RENDER_PASS_DROP_GPU},
      {0x1F801070u, 1, 4, -1},
      {0x1F8010A8u, 0x01000401u, 4, -1},
      {0x1F8010F0u, 0, 4, -1},
      {0x1F8010C0u, 0, 4, RENDER_PASS_DROP_DMA},
      {0x1F801801u, 0, 1, RENDER_PASS_DROP_CD},
      {0x1F801104u, 0, 2, RENDER_PASS_DROP_TIMER},
      {0x1F802041u, 0, 1, RENDER_PASS_DROP_OTHER},
      {0x1F804000u, 0, 4, RENDER_PASS_DROP_OTHER},
      {0xBFC00000u, 0, 4, RENDER_PASS_DROP_OTHER},
      {0xFFFE0130u, 0, 4, RENDER_PASS_DROP_OTHER},
  };
  for (const Case &c : cases)
    EXPECT_EQ(render_pass_store_to(&ctx, c.address, c.value, c.width), c.want) << std::hex << c.address;
  ASSERT_EQ(g_forwarded.size(), 6u);
  EXPECT_EQ(g_forwarded[0].address, 0x1F801810u);
  EXPECT_EQ(g_forwarded[0].value, 0x02000000u);
  EXPECT_EQ(render_pass_mmio_class(0x1F801810u, 0, 4), -1);
  EXPECT_EQ(g_forwarded.size(), 6u);  // the class alone performs nothing
  // With the cache isolated the bus has already dealt with the store.
  ctx.cache_isolated = 1;
  EXPECT_EQ(render_pass_store_to(&ctx, 0x00002000u, 0xFFu, 1), -1);
  EXPECT_EQ(ram[0x2000], 0);
}

TEST(RenderPassJournal, WritesOutsideThePassAreJournaledUntilFull) {
  RenderPassJournal j{};
  std::vector<u16> vram(1024 * 512);
  for (size_t i = 0; i < vram.size(); ++i) vram[i] = (u16)i;
  // 0 lets the write go ahead, 1 asks for a journal entry first, 2 refuses. The rectangle is taken
  // by value, so the clipping that the policy writes back is lost here; the direct call below
  // looks at it.
  auto policy = [&](int x, int y, int w, int h, int journaling = 1) {
    return render_pass_vram_policy(&j, 100, 100, 64, 64, 1024, 512, journaling, &x, &y, &w, &h);
  };
  EXPECT_EQ(policy(110, 110, 10, 10), 0);  // inside the pass
  EXPECT_EQ(policy(0, 0, 0, 5), 0);
  EXPECT_EQ(policy(2000, 0, 5, 5), 0);
  EXPECT_EQ(policy(150, 150, 40, 40, 0), 2);
  int x = -4, y = 500, w = 10, h = 20;
  EXPECT_EQ(render_pass_vram_policy(&j, 100, 100, 64, 64, 1024, 512, 1, &x, &y, &w, &h), 1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(w, 6);
  EXPECT_EQ(y, 500);
  EXPECT_EQ(h, 12);
  // Half inside the pass rectangle: journaled whole; then inside it: free.
  EXPECT_EQ(policy(150, 150, 40, 40), 1);
  EXPECT_EQ(render_pass_journal_add(&j, vram.data(), 1024, 150, 150, 40, 40), 0);
  // The rectangle ends at 168, beyond the pass, which ends at 164, but it lies inside entry 0
  // (150..189), whose old pixels are already saved.
  EXPECT_EQ(policy(160, 160, 8, 8), 0);
  for (int n = 1; n < 16; ++n) ASSERT_EQ(render_pass_journal_add(&j, vram.data(), 1024, n * 8, 300, 4, 4), n);
  EXPECT_EQ(policy(900, 400, 8, 8), 2);
  EXPECT_EQ(render_pass_journal_add(&j, vram.data(), 1024, 900, 400, 8, 8), -1);
  render_pass_journal_free(&j);
  EXPECT_EQ(j.count, 0);
}

TEST(RenderPassJournal, RollbackRestoresTheOldestContents) {
  RenderPassJournal j{};
  std::vector<u16> vram(1024 * 512, 0x1111);
  const std::vector<u16> before = vram;
  ASSERT_EQ(render_pass_journal_add(&j, vram.data(), 1024, 10, 10, 8, 8), 0);
  for (int y = 10; y < 18; ++y)
    for (int x = 10; x < 18; ++x) vram[(size_t)y * 1024 + x] = 0x2222;
  ASSERT_EQ(render_pass_journal_add(&j, vram.data(), 1024, 14, 14, 8, 8), 1);  // saves some 0x2222
  for (int y = 14; y < 22; ++y)
    for (int x = 14; x < 22; ++x) vram[(size_t)y * 1024 + x] = 0x3333;
  // Entries must go back newest first. Entry 1 holds 0x2222 for the 16 shared pixels (14..17 both
  // ways); restored last, it would leave that value there instead of 0x1111.
  render_pass_journal_rollback(&j, vram.data(), 1024);
  EXPECT_EQ(j.count, 0);
  EXPECT_EQ(vram, before);
  // The buffers stay for the next pass.
  EXPECT_NE(j.pixels[0], nullptr);
  render_pass_journal_free(&j);
  EXPECT_EQ(j.pixels[0], nullptr);
}

// Precise geometry shadows: a projected vertex stored to RAM by SWC2 comes
// back to the GPU at its sub-pixel position, also after the game copies it
// with LW/ADDIU/SW; words the game rewrites, partial stores and stale
// generations fall back to the cache or the integer position.
#include "devices/pgxp.h"

#include <gtest/gtest.h>

#include <cstring>

#include "devices/gte.h"
#include "devices/gte_hooks.h"
#include "devices/gte_precision.h"
#include "gpu/gpu_services.h"

namespace {

constexpr u32 kWord = 0x80001000u;
constexpr s32 kOne = 65536;

u32 lw(int rt, int rs) {
  return 0x8C000000u | u32(rs) << 21 | u32(rt) << 16;
}
u32 sw(int rt, int rs) {
  return 0xAC000000u | u32(rs) << 21 | u32(rt) << 16;
}
u32 sh(int rt, int rs) {
  return 0xA4000000u | u32(rs) << 21 | u32(rt) << 16;
}
u32 lh(int rt, int rs) {
  return 0x84000000u | u32(rs) << 21 | u32(rt) << 16;
}
u32 addiu(int rt, int rs, s16 imm) {
  return 0x24000000u | u32(rs) << 21 | u32(rt) << 16 | u16(imm);
}

struct Pgxp : ::testing::Test {
  CPUState cpu{};
  void SetUp() override {
    gte_precision_install_hooks();
    pgxp_set_enabled(1);
    pgxp_set_cpu_mode(0);
    pgxp_set_tolerance(0.5f);
    pgxp_invalidate_all();
  }
  void TearDown() override {
    gte_geometry_correction_set(0);
    pgxp_set_enabled(0);
    pgxp_set_cpu_mode(0);
    pgxp_set_tolerance(0.5f);
    gte_set_hooks(nullptr);
    gpu_set_service_hooks(nullptr);
  }
  // RTPS of (99, -51, 1000) through an identity rotation, translation
  // (10, -20, 1000), H = 500 and the screen offset (160, 120): SZ3 = 2000,
  // q = 1/4, so SX = 160 + 109 / 4 = 187.25 and SY = 120 - 71 / 4 = 102.25.
  u32 project() {
    std::memset(&cpu, 0, sizeof cpu);
    const u32 ctrl[][2] = {{0, 0x1000}, {2, 0x1000},      {4, 0x1000},      {5, 0xA},   {6, 0xFFFFFFEC},
                           {7, 0x3E8},  {24, 0x00A00000}, {25, 0x00780000}, {26, 500}};
    for (const auto &c : ctrl) gte_write_ctrl(&cpu, c[0], c[1]);
    gte_write_data(&cpu, 0, 0xFFCD0063u);
    gte_write_data(&cpu, 1, 1000);
    gte_execute(&cpu, 0x0180001);
    return cpu.gte_data[14];
  }
};

void expect_near_16(s32 got, double pixels) {
  EXPECT_NEAR(double(got) / kOne, pixels, 1.0 / 64);
}

}  // namespace

TEST_F(Pgxp, AProjectedVertexStoredBySwc2ReachesTheGpuAtItsSubPixelPosition) {
  const u32 sxy = project();
  ASSERT_EQ(sxy, 102u << 16 | 187u);
  gte_precision_store_word(kWord, 14);
  int x = 0, y = 0;
  s16 z = 0;
  EXPECT_EQ(gpu_hook_precise_vertex(kWord, sxy, 187, 102, &x, &y, &z), 1);
  expect_near_16(x, 187.25);
  expect_near_16(y, 102.25);
  EXPECT_EQ(z, 2000);
  PgxpStats st{};
  pgxp_get_stats(&st);
  EXPECT_EQ(st.dataflow_hit, 1u);
  EXPECT_EQ(st.swc2_stores, 1u);
  // The depth of the word for perspective texturing.
  u16 depth = 0;
  EXPECT_EQ(gpu_hook_precision_load_word(kWord, sxy, nullptr, nullptr, &depth), 1);
  EXPECT_EQ(depth, 2000);
}

TEST_F(Pgxp, ThePositionSurvivesALoadAnAddiuAndAStore) {
  const u32 sxy = project();
  gte_precision_store_word(kWord, 14);
  pgxp_set_cpu_mode(1);
  psx_pgxp_load(&cpu, lw(8, 4), kWord, sxy);             // lw t0, 0(a0)
  psx_pgxp_alu(&cpu, addiu(9, 8, 4), sxy + 4, sxy, 4);   // addiu t1, t0, 4: four pixels right
  psx_pgxp_store(&cpu, sw(9, 4), kWord + 4, sxy + 4);    // sw t1, 4(a0)
  int x = 0, y = 0;
  s16 z = 0;
  EXPECT_EQ(gpu_hook_precise_vertex(kWord + 4, sxy + 4, 191, 102, &x, &y, &z), 1);
  expect_near_16(x, 191.25);
  expect_near_16(y, 102.25);
  // Without CPU mode the ADDIU leaves the plain integer word.
  pgxp_set_cpu_mode(0);
  psx_pgxp_alu(&cpu, addiu(9, 8, 4), sxy + 4, sxy, 4);
  psx_pgxp_store(&cpu, sw(9, 4), kWord + 8, sxy + 4);
  EXPECT_EQ(gpu_hook_precise_vertex(kWord + 8, sxy + 4, 191, 102, &x, &y, &z), 0);
  EXPECT_EQ(x, 191 * kOne);
}

TEST_F(Pgxp, RewrittenPartialAndStaleWordsFallBack) {
  const u32 sxy = project();
  struct Case {
    const char *name;
    void (*change)(CPUState *cpu, u32 sxy);
    u32 word;  // what the GPU is handed
    int source;
    u64 mismatches;
  } cases[] = {
      {"untouched", [](CPUState *, u32) {}, sxy, 2, 0},
      {"SH of an unrelated low half",
       [](CPUState *c, u32 v) { psx_pgxp_store(c, sh(0, 4), kWord, 0x1234); (void)v; },
       (sxy & 0xFFFF0000u) | 0x1234, 0, 1},
      {"SWL into the word", [](CPUState *c, u32 v) { psx_pgxp_store(c, 0xA8000000u, kWord, v); }, sxy, 0, 0},
      {"a new generation", [](CPUState *, u32) { pgxp_invalidate_all(); }, sxy, 0, 0},
  };
  for (const Case &c : cases) {
    pgxp_invalidate_all();
    project();
    gte_precision_store_word(kWord, 14);
    PgxpStats before{};
    pgxp_get_stats(&before);
    c.change(&cpu, sxy);
    int x = 0, y = 0;
    s16 z = 0;
    const s32 ix = s16(c.word & 0xFFFF), iy = s16(c.word >> 16);
    const u32 got = u32(pgxp_get_precise_vertex(kWord, c.word, ix, iy, &x, &y, nullptr));
    (void)z;
    EXPECT_EQ(got, u32(c.source)) << c.name;
    PgxpStats after{};
    pgxp_get_stats(&after);
    EXPECT_EQ(after.value_mismatch - before.value_mismatch, c.mismatches) << c.name;
    if (c.source == 0) {
      EXPECT_EQ(x, ix * kOne) << c.name;
    }
  }
}

TEST_F(Pgxp, TheToleranceBoundsTheFraction) {
  // A fraction of 0.75 is more than the default half pixel; -1 takes any.
  pgxp_gte_push_sxy(10 * kOne + 3 * kOne / 4, 20 * kOne, 100, 20u << 16 | 10u);
  gte_precision_store_word(kWord, 14);
  s32 x = 0;
  EXPECT_EQ(pgxp_get_precise_vertex(kWord, 20u << 16 | 10u, 10, 20, &x, nullptr, nullptr), 0);
  pgxp_set_tolerance(-1.0f);
  EXPECT_EQ(pgxp_get_precise_vertex(kWord, 20u << 16 | 10u, 10, 20, &x, nullptr, nullptr), 2);
  EXPECT_EQ(x, 10 * kOne + 3 * kOne / 4);
  // The integer part must agree whatever the tolerance.
  EXPECT_EQ(pgxp_get_precise_vertex(kWord, 20u << 16 | 10u, 11, 20, &x, nullptr, nullptr), 0);
}

TEST_F(Pgxp, AVertexWithoutDepthGivesItsPositionButNoDepth) {
  pgxp_gte_push_sxy(5 * kOne, 6 * kOne, 0, 6u << 16 | 5u);
  gte_precision_store_word(kWord, 14);
  s32 x = 0, y = 0;
  u16 z = 7;
  EXPECT_EQ(pgxp_load_precise_word(kWord, 6u << 16 | 5u, &x, &y, &z), 0);
  EXPECT_EQ(x, 5 * kOne);
  EXPECT_EQ(y, 6 * kOne);
  EXPECT_EQ(z, 0);
}

TEST_F(Pgxp, LhOfTheHighHalfTakesTheShadowsY) {
  pgxp_gte_push_sxy(5 * kOne, 6 * kOne + kOne / 4, 0, 6u << 16 | 5u);
  gte_precision_store_word(kWord, 14);
  psx_pgxp_load(&cpu, lh(8, 4), kWord + 2, 6);
  PGXPValue r{};
  ASSERT_EQ(pgxp_test_gpr(8, &r), 1);
  EXPECT_EQ(r.flags & (PGXP_X_VALID | PGXP_Y_VALID), PGXP_X_VALID | PGXP_Y_VALID);
  EXPECT_EQ(r.x, 6 * kOne + kOne / 4);
  EXPECT_EQ(r.y, 0);  // the sign extension of a positive half
}

TEST_F(Pgxp, SuppressionDefersTheSwitchAndTheInvalidation) {
  const u32 gen = pgxp_test_generation();
  pgxp_suppress_begin();
  EXPECT_EQ(pgxp_test_active(), 0);
  pgxp_set_enabled(0);
  EXPECT_EQ(pgxp_test_generation(), gen);
  pgxp_suppress_end();
  EXPECT_EQ(pgxp_test_suppress_depth(), 0);
  EXPECT_EQ(pgxp_test_active(), 0);
  EXPECT_EQ(pgxp_test_generation(), gen + 1);  // once, at the end
}

TEST_F(Pgxp, TheGeometryCacheAnswersWordsWithoutShadowsUnlessAmbiguous) {
  gte_geometry_correction_set(1);
  const u32 sxy = project();
  int x = 0, y = 0;
  s16 z = 0;
  // A word the game built itself (no shadow at its address) with the same value.
  EXPECT_EQ(gpu_hook_precise_vertex(0xFFFFFFFFu, sxy, 187, 102, &x, &y, &z), 1);
  expect_near_16(x, 187.25);
  PgxpStats st{};
  pgxp_get_stats(&st);
  EXPECT_EQ(st.fallback_hit, 1u);
  // A second projection to the same pixel at another fraction: ambiguous.
  gte_write_data(&cpu, 0, 0xFFCD0062u);  // x 98: SX 187.0
  gte_execute(&cpu, 0x0180001);
  EXPECT_EQ(cpu.gte_data[14], sxy);
  s32 cx = 0;
  EXPECT_EQ(gte_geometry_correction_lookup(sxy, &cx, nullptr), 0);
  u32 lookups = 0, hits = 0, unrec = 0, ambig = 0;
  gte_geometry_correction_stats(&lookups, &hits, &unrec, &ambig);
  EXPECT_EQ(ambig, 1u);
  // The next generation records it again.
  gte_precision_timeline_invalidate();
  gte_execute(&cpu, 0x0180001);
  EXPECT_EQ(gte_geometry_correction_lookup(sxy, &cx, nullptr), 1);
  EXPECT_EQ(cx, 187 * kOne);
  // Saturated positions are never recorded.
  EXPECT_EQ(gte_geometry_correction_lookup(0x03FFu, &cx, nullptr), 0);
}

// A call run again for comparison (the replay sandbox) projects the same
// position but leaves no shadow and no cache entry behind; after the replay
// projections record again.
TEST_F(Pgxp, AReplayedProjectionLeavesNoShadowAndNoCacheEntry) {
  gte_geometry_correction_set(1);
  gte_precision_timeline_invalidate();
  ASSERT_EQ(gte_replay_side_effects_begin(), 1);
  const u32 sxy = project();
  EXPECT_EQ(sxy, 102u << 16 | 187u);
  gte_precision_store_word(kWord, 14);
  gte_replay_side_effects_end();
  int x = 0, y = 0;
  s16 z = 0;
  EXPECT_EQ(gpu_hook_precise_vertex(kWord, sxy, 187, 102, &x, &y, &z), 0);
  EXPECT_EQ(x, 187 * kOne);
  EXPECT_EQ(gte_geometry_correction_lookup(sxy, nullptr, nullptr), 0);

  project();
  gte_precision_store_word(kWord, 14);
  EXPECT_EQ(gpu_hook_precise_vertex(kWord, sxy, 187, 102, &x, &y, &z), 1);
  expect_near_16(x, 187.25);
  EXPECT_EQ(gte_geometry_correction_lookup(sxy, nullptr, nullptr), 1);
}

// While a speculative run lasts nothing precise is recorded or trusted; an
// invalidation asked for meanwhile makes the cache stale when the last
// (nested) run ends.
TEST_F(Pgxp, ASpeculativeRunRecordsAndTrustsNothing) {
  gte_geometry_correction_set(1);
  const u32 sxy = project();
  ASSERT_EQ(gte_geometry_correction_lookup(sxy, nullptr, nullptr), 1);
  gte_precision_store_word(kWord, 14);
  gte_precision_speculative_begin();
  gte_precision_speculative_begin();
  int x = 0, y = 0;
  u16 z = 0;
  EXPECT_EQ(gte_geometry_correction_lookup(sxy, nullptr, nullptr), 0);
  EXPECT_EQ(gte_precision_load_word(kWord, sxy, &x, &y, &z), 0);
  gte_precision_timeline_invalidate();
  gte_precision_speculative_end();
  gte_write_data(&cpu, 0, 0xFFCD0073u);  // x 115: SX 191.25, not recorded
  gte_execute(&cpu, 0x0180001);
  const u32 other = cpu.gte_data[14];
  gte_precision_speculative_end();
  EXPECT_EQ(gte_geometry_correction_lookup(other, nullptr, nullptr), 0);
  EXPECT_EQ(gte_geometry_correction_lookup(sxy, nullptr, nullptr), 0);  // stale: the invalidation took effect
  gte_precision_speculative_end();                                      // no run open: nothing
  project();
  EXPECT_EQ(gte_geometry_correction_lookup(sxy, nullptr, nullptr), 1);
}

// NCLIP of (0, 0), (10, 0), (20, 0): collinear, MAC0 0; their shadows put the
// middle end half a pixel low, (10, 0.5), so the precise area (10 x 0 -
// 0.5 x 20) is negative: a BLTZ of that MAC0 takes the precise sign.
TEST_F(Pgxp, ThePreciseNormalClipSignAnswersTheBranchOfItsMac0) {
  GteHooks h{};
  gte_get_hooks(&h);
  h.ws_precise_nclip_enabled = [] { return 1; };
  gte_set_hooks(&h);
  std::memset(&cpu, 0, sizeof cpu);
  const u32 words[3] = {0, 10, 20};
  for (int i = 0; i < 3; ++i) gte_write_data(&cpu, u32(12 + i), words[i]);
  pgxp_gte_push_sxy(0, 0, 100, words[0]);
  pgxp_gte_push_sxy(10 * kOne, kOne / 2, 100, words[1]);
  pgxp_gte_push_sxy(20 * kOne, 0, 100, words[2]);
  EXPECT_EQ(gte_nclip_precise_bltz(0), 0);  // no NCLIP yet: the plain test
  u64 hits = 0, fallbacks = 0, disagreements = 0;
  gte_nclip_precise_stats(&hits, &fallbacks, &disagreements);
  gte_execute(&cpu, 0x1400006);
  EXPECT_EQ(cpu.gte_data[24], 0u);
  EXPECT_EQ(gte_nclip_precise_bltz(0), 1);
  EXPECT_EQ(gte_nclip_precise_bltz(5), 0);
  EXPECT_EQ(gte_nclip_precise_bltz(-5), 1);
  u64 hits2 = 0, fallbacks2 = 0, disagreements2 = 0;
  gte_nclip_precise_stats(&hits2, &fallbacks2, &disagreements2);
  EXPECT_EQ(hits2 - hits, 1u);
  EXPECT_EQ(disagreements2 - disagreements, 1u);
}

TEST(PgxpMemory, TheRamShadowIsAtMost64MiB) {
  EXPECT_EQ(sizeof(PGXPValue), 20u);
  EXPECT_EQ(pgxp_ram_shadow_bytes(), 2097152u * 20u);  // 40 MiB, one shadow per word of 8 MiB
  EXPECT_LE(pgxp_ram_shadow_bytes(), 64u << 20);
}

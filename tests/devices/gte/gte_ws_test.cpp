// The GTE's widescreen squash of projected X: the aspect's fraction, the
// widened view only, call sites that keep their X, the far-scenery dome and
// the depth statistics.
#include "devices/gte_ws.h"

#include <gtest/gtest.h>

#include <cstring>

#include "devices/gte.h"
#include "devices/gte_hooks.h"
#include "gpu/gpu.h"
#include "gpu/gpu_ws.h"
#include "gpu/gpu_ws_hooks.h"
#include "machine/machine.h"

namespace {

constexpr u32 kDomeCall = 0x80031000u;

// RTPS of (100, -50, 1000) through an identity rotation, translation
// (10, -20, 1000), H = 1000, offset (160, 120): IR1 = 110, q = 1/2, SX 215.
void load_rtps(CPUState *cpu) {
  std::memset(cpu, 0, sizeof *cpu);
  const u32 ctrl[][2] = {{0, 0x1000}, {2, 0x1000},      {4, 0x1000},      {5, 0xA},   {6, 0xFFFFFFEC},
                         {7, 0x3E8},  {24, 0x00A00000}, {25, 0x00780000}, {26, 0x3E8}};
  for (const auto &c : ctrl) gte_write_ctrl(cpu, c[0], c[1]);
  gte_write_data(cpu, 0, 0xFFCE0064);
  gte_write_data(cpu, 1, 0x3E8);
}

s32 projected_sx(u32 ra) {
  CPUState cpu;
  load_rtps(&cpu);
  cpu.gpr[31] = ra;
  gte_execute(&cpu, 0x4A180001u);  // RTPS
  return s16(gte_read_data(&cpu, 14) & 0xFFFF);
}

struct GteWidescreen : ::testing::Test {
  void SetUp() override {
    psx_machine_set_frame_count(100);
    gpu_init();
    gpu_ws_install_hooks();
    gpu_ws_configure(16, 9, 0, 0, WS_MODE_SQUASH);
    gpu_ws_set_full_2d(1);  // every frame widened
    gte_set_display_aspect(16, 9);
  }
  void TearDown() override {
    gpu_ws_configure(4, 3, 0, 0, WS_MODE_OFF);
    gpu_ws_set_full_2d(0);
    gte_set_display_aspect(4, 3);
    gte_ws_configure_dome_sites(nullptr, 0);
    gte_ws_set_dome_expand(0, 1, 1);
    gte_ws_set_suppress(0);
    gte_ws_note_caller(0);
    gte_set_hooks(nullptr);
    gpu_ws_set_hooks(nullptr);
  }
};

}  // namespace

TEST_F(GteWidescreen, SquashFractionOfTheAspect) {
  struct Case {
    int num, den, xnum, xden;
  } cases[] = {{16, 9, 3, 4}, {21, 9, 4, 7}, {4, 3, 1, 1}, {0, 9, 1, 1}, {-16, 9, 1, 1}};
  for (const Case &c : cases) {
    gte_set_display_aspect(c.num, c.den);
    int n = 0, d = 0;
    gte_ws_squash(&n, &d);
    EXPECT_EQ(n, c.xnum) << c.num << ":" << c.den;
    EXPECT_EQ(d, c.xden) << c.num << ":" << c.den;
  }
}

TEST_F(GteWidescreen, OnlyTheWidenedViewIsSquashed) {
  EXPECT_EQ(gte_ws_project_x(0x640000, 1000), 0x4B0000);  // 100.0 -> 75.0
  gpu_ws_set_full_2d(0);                                  // native 4:3 presented
  EXPECT_EQ(gte_ws_project_x(0x640000, 1000), 0x640000);
}

TEST_F(GteWidescreen, ProjectionsCalledFromADomeSiteKeepTheirX) {
  gte_ws_configure_dome_sites(&kDomeCall, 1);
  EXPECT_EQ(projected_sx(0x80020008u), 160 + 41);     // 55 x 3/4
  EXPECT_EQ(projected_sx(kDomeCall + 8), 160 + 55);   // the JAL at the site returns to site + 8
  EXPECT_EQ(projected_sx(0xA0031008u), 160 + 55);     // any segment of the site
  gte_ws_configure_dome_sites(&kDomeCall, 0);
  EXPECT_EQ(projected_sx(kDomeCall + 8), 160 + 41);
}

TEST_F(GteWidescreen, FarSceneryIsExemptOrExpanded) {
  gte_ws_set_suppress(1);
  gte_ws_get_sz_stats(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(gte_ws_project_x(0x640000, 899), 0x4B0000);
  EXPECT_EQ(gte_ws_project_x(0x640000, 900), 0x640000);  // at the far threshold: unsquashed
  gte_ws_set_dome_expand(1, 16, 9);                      // 48/36
  EXPECT_EQ(gte_ws_project_x(36 << 16, 2000), 48 << 16);
  int mn = -1, mx = -1;
  u32 n = 0, far = 0;
  gte_ws_get_sz_stats(&mn, &mx, &n, &far);
  EXPECT_EQ(mn, 899);
  EXPECT_EQ(mx, 2000);
  EXPECT_EQ(n, 4u);  // the expanded vertex is counted by the squash and the dome steps
  EXPECT_EQ(far, 3u);
  gte_ws_get_sz_stats(&mn, &mx, &n, &far);
  EXPECT_EQ(mn, 0);
  EXPECT_EQ(mx, 0);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(far, 0u);
}

TEST_F(GteWidescreen, DomeFractionNeedsAWiderAspect) {
  gpu_ws_configure(4, 3, 0, 0, WS_MODE_OFF);
  gte_set_display_aspect(4, 3);
  for (auto [num, den] : {std::pair{4, 3}, std::pair{3, 4}}) {
    gte_ws_set_dome_expand(1, num, den);
    EXPECT_EQ(gte_ws_project_x(36 << 16, 2000), 36 << 16) << num << ":" << den;
  }
}

// The probe counts far projections per caller: the first free entry takes a
// new caller, the largest depth is kept, and a full table records no more.
TEST_F(GteWidescreen, DomeProbeCountsFarProjectionsPerCaller) {
  gte_dome_probe(1, 3000);
  const struct {
    u32 ra;
    u16 sz;
  } calls[] = {{0x80010008u, 2999}, {0x80010008u, 3000}, {0x80020010u, 5000}, {0x80010008u, 4000}};
  for (const auto &c : calls) {
    gte_ws_note_caller(c.ra);
    gte_ws_project_x(0x640000, c.sz);
  }
  u32 ra[48], n[48];
  s32 sz[48];
  ASSERT_EQ(gte_dome_probe_dump(ra, n, sz, 48), 2);
  EXPECT_EQ(ra[0], 0x80010008u);
  EXPECT_EQ(n[0], 2u);  // 2999 lies below the threshold
  EXPECT_EQ(sz[0], 4000);
  EXPECT_EQ(ra[1], 0x80020010u);
  EXPECT_EQ(n[1], 1u);
  EXPECT_EQ(sz[1], 5000);
  EXPECT_EQ(gte_dome_probe_dump(ra, n, sz, 1), 1);
  EXPECT_EQ(gte_dome_probe_dump(ra, n, sz, 0), 0);

  gte_dome_probe(0, -1);  // disarmed: entries stay, nothing more counted
  gte_ws_project_x(0x640000, 6000);
  EXPECT_EQ(gte_dome_probe_dump(ra, n, sz, 48), 2);
  EXPECT_EQ(n[0], 2u);

  gte_dome_probe(1, -1);  // arming clears; the threshold stays 3000
  for (u32 i = 0; i < 50; ++i) {
    gte_ws_note_caller(0x80030000u + 8 * i);
    gte_ws_project_x(0x640000, 3000);
  }
  EXPECT_EQ(gte_dome_probe_dump(ra, n, sz, 48), 48);
  EXPECT_EQ(ra[47], 0x80030000u + 8 * 47);  // callers 48 and 49 found no entry
  gte_dome_probe(0, 4000);
}

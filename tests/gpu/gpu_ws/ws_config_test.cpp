// Widescreen configuration: the squash ratio, the sorted site tables (cap,
// physical addresses, duplicates) and the clamped settings.
#include <string>
#include <vector>

#include "tests/gpu/gpu_ws/ws_fixture.h"

using namespace wstest;

// Checks that the widescreen settings read back as they were given, clamped, reduced or cut to a
// table's cap. Each test writes through a setter and reads through the matching query, so control
// passes only through state held in the widescreen module. That state outlives a test: the
// fixture's reset does not touch the site tables or the compare immediates, so tests that fill
// them empty or restore them before they end.
TEST_F(Widescreen, SquashRatioFollowsModeAndAspect) {
  struct Case {
    // The x scale is 4:3 divided by the target aspect, in lowest terms: 16:9 gives 36/48 = 3/4 and
    // 21:9 gives 36/63 = 4/7. Native-wide keeps its 16:9 aspect but scales nothing, and 0:0 reads
    // back as 4:3.
    int num, den, mode, xnum, xden, anum, aden;
  } cases[] = {
      {16, 9, WS_MODE_SQUASH, 3, 4, 16, 9},     {21, 9, WS_MODE_SQUASH, 4, 7, 21, 9},
      {16, 9, WS_MODE_NATIVE_WIDE, 1, 1, 16, 9}, {4, 3, WS_MODE_SQUASH, 1, 1, 4, 3},
      {0, 0, WS_MODE_SQUASH, 1, 1, 4, 3},         {16, 9, WS_MODE_OFF, 1, 1, 16, 9},
  };
  for (const Case &c : cases) {
    gpu_ws_configure(c.num, c.den, 0, 0, c.mode);
    int xn = 0, xd = 0, an = 0, ad = 0;
    gpu_ws_squash_ratio(&xn, &xd);
    gpu_ws_aspect(&an, &ad);
    EXPECT_EQ(xn, c.xnum) << c.num << ":" << c.den << " mode " << c.mode;
    EXPECT_EQ(xd, c.xden) << c.num << ":" << c.den << " mode " << c.mode;
    EXPECT_EQ(an, c.anum);
    EXPECT_EQ(ad, c.aden);
    EXPECT_EQ(gpu_ws_mode(), c.mode);
  }
}

TEST_F(Widescreen, OversizedTableWarnsAndKeepsTheDistinctFirst256) {
  std::vector<u32> sites;
  for (u32 i = 0; i < 300; ++i) sites.push_back(0x80010000u + (i % 200) * 4);  // 200 distinct among the first 256
  // The warning is written during the setter call, so the capture has to start before it.
  testing::internal::CaptureStderr();
  gpu_ws_set_negsub_cull_sites(sites.data(), int(sites.size()));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "[widescreen] negsub_sites: 300 sites exceed the interpreter cap of 256; sites past the cap stay vanilla "
            "in interpreted code\n");
  // The warning counts the 300 entries as given, yet nothing is lost here: indexes 200 to 255 only
  // repeat earlier addresses, so all 200 distinct sites lie within the cap.
  for (u32 i = 0; i < 200; ++i) EXPECT_EQ(psx_ws_is_cull_negsub_site(0x80010000u + i * 4), 1) << i;
  EXPECT_EQ(psx_ws_is_cull_negsub_site(0x80010000u + 200 * 4), 0);

  std::vector<u32> past_cap;
  // With no repeats the cap does cut the list: index 255 is the last site kept and index 256 the
  // first one dropped.
  for (u32 i = 0; i < 300; ++i) past_cap.push_back(0x80020000u + i * 4);
  testing::internal::CaptureStderr();
  gpu_ws_set_depth_cull_sites(past_cap.data(), 300);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("depth_sites: 300"), std::string::npos);
  EXPECT_EQ(psx_ws_is_cull_depth_site(0x80020000u + 255 * 4), 1);
  EXPECT_EQ(psx_ws_is_cull_depth_site(0x80020000u + 256 * 4), 0);
  gpu_ws_set_negsub_cull_sites(nullptr, 0);
  gpu_ws_set_depth_cull_sites(nullptr, 0);
}

TEST_F(Widescreen, SegmentFormsOfOneSiteAreOneEntryFoundFromEverySegment) {
  const u32 sites[] = {0x80012340u, 0xA0012340u, 0x00030000u, 0x80001000u};  // unsorted, one duplicate
  gpu_ws_set_bias_lower_cull_sites(sites, 4);
  // Lookups ignore the segment bits, so 0x00030000 in the list is also found as 0x80030000, and
  // 0x80001000 as 0x00001000.
  for (u32 a : {0x00012340u, 0x80012340u, 0xA0012340u, 0x80030000u, 0x00001000u})
    EXPECT_EQ(psx_ws_is_cull_bias_lower_site(a), 1) << std::hex << a;
  EXPECT_EQ(psx_ws_is_cull_bias_lower_site(0x80012344u), 0);
  EXPECT_EQ(psx_ws_is_cull_bias_site(0x80012340u), 0);  // other tables stay empty
  // A negative count empties the table even though the pointer is valid.
  gpu_ws_set_bias_lower_cull_sites(sites, -1);
  EXPECT_EQ(psx_ws_is_cull_bias_lower_site(0x80012340u), 0);
}

TEST_F(Widescreen, EachSetterFillsItsOwnTable) {
  const u32 a[] = {0x80040000u}, b[] = {0x80040004u}, c[] = {0x80040008u};
  gpu_ws_set_explicit_cull_sites(a, 1, b, 1, c, 1);
  // The same three addresses go in rotated order, so a setter that mixed up two of its lists would
  // fail the checks below.
  gpu_ws_set_branch_cull_sites(c, 1, a, 1, b, 1);
  gpu_ws_set_clip_edge_x_load_sites(a, 1, 0);
  EXPECT_TRUE(psx_ws_is_cull_bias_site(a[0]) && psx_ws_is_cull_slti_site(b[0]) && psx_ws_is_cull_range_site(c[0]));
  EXPECT_TRUE(psx_ws_is_cull_bltz_site(c[0]) && psx_ws_is_cull_bgez_site(a[0]) &&
              psx_ws_is_cull_branch_keep_site(b[0]));
  EXPECT_FALSE(psx_ws_is_cull_bias_site(b[0]) || psx_ws_is_cull_bltz_site(a[0]));
  EXPECT_EQ(psx_ws_is_cull_clip_edge_x_load_site(a[0]), 1);
  EXPECT_EQ(psx_ws_clip_edge_width(), 320);  // 0 gives the screen width
  gpu_ws_set_clip_edge_x_load_sites(a, 1, 256);
  EXPECT_EQ(psx_ws_clip_edge_width(), 256);
  gpu_ws_set_explicit_cull_sites(nullptr, 0, nullptr, 0, nullptr, 0);
  gpu_ws_set_branch_cull_sites(nullptr, 0, nullptr, 0, nullptr, 0);
  gpu_ws_set_clip_edge_x_load_sites(nullptr, 0, 0);
}

TEST_F(Widescreen, KeyedSitesMatchAddressAndExactInstruction) {
  const u32 addr[] = {0x80050000u}, word[] = {0x24020140u};  // ADDIU v0, zero, 320
  gpu_ws_set_signed_x_bound_sites(addr, word, 1);
  // The address matches from any segment, but the instruction word must be equal in every bit:
  // 0x24020141 loads 321 instead of 320 and is refused.
  EXPECT_EQ(psx_ws_is_signed_x_bound_site(0xA0050000u, 0x24020140u), 1);
  EXPECT_EQ(psx_ws_is_signed_x_bound_site(0x80050000u, 0x24020141u), 0);
  gpu_ws_set_signed_x_bound_sites(addr, word, 0);
  EXPECT_EQ(psx_ws_is_signed_x_bound_site(0x80050000u, 0x24020140u), 0);

  const u32 backdrop[] = {0x80060000u, 0xA0060010u};
  psx_ws_set_backdrop_sites(backdrop, 2);
  EXPECT_EQ(psx_ws_is_backdrop_site(0x00060010u), 1);
  // A null list gives an empty table whatever the count says.
  psx_ws_set_backdrop_sites(nullptr, 2);
  EXPECT_EQ(psx_ws_is_backdrop_site(0x80060000u), 0);
}

TEST_F(Widescreen, GuardPixelsClampAndImmediatesNeedAList) {
  squash_16_9_widened();
  struct Case {
    int given, stored;
  } cases[] = {{-5, 0}, {1000, 256}, {7, 7}};
  for (const Case &c : cases) {
    gpu_ws_set_cull_guard_pixels(c.given);
    // The margin is the 53 columns of 16:9 plus the stored guard, so 1000 gives 53 + 256 = 309. In
    // the last case the activation guard still holds 256 from the case before, and the expected 60
    // shows that it does not leak into this margin.
    EXPECT_EQ(psx_ws_x_margin(), 53 + c.stored) << c.given;
    gpu_ws_set_activation_guard_pixels(c.given);
    // Clearing the cull guard first leaves the activation guard as the only one that can add to
    // the next margin.
    gpu_ws_set_cull_guard_pixels(0);
    EXPECT_EQ(psx_ws_activation_margin(), 53 + c.stored) << c.given;
  }
  const u32 heights[] = {200};
  // A null width list leaves 320 and 321 matching, although its count is 3 and the height list is
  // valid.
  gpu_ws_set_cull_imms(nullptr, 3, heights, 1);
  EXPECT_EQ(psx_ws_is_cull_w_imm(320), 1);
  EXPECT_EQ(psx_ws_is_cull_w_imm(321), 1);
  const u32 widths[] = {256, 1, 2, 3, 4, 5, 6, 7, 512};
  gpu_ws_set_cull_imms(widths, 9, nullptr, 0);
  EXPECT_EQ(psx_ws_is_cull_w_imm(256), 1);
  EXPECT_EQ(psx_ws_is_cull_w_imm(320), 0);
  EXPECT_EQ(psx_ws_is_cull_w_imm(512), 0);  // past the eighth value
  // Put back by hand because the fixture does not reset these lists, and the first checks of this
  // test rely on 320 and 321 being present.
  const u32 defaults_w[] = {320, 321}, defaults_h[] = {224, 241};
  gpu_ws_set_cull_imms(defaults_w, 2, defaults_h, 2);
}

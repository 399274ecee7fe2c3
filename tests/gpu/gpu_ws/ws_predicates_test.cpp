// Widened results of the guest's screen-edge tests: the margin family at
// 16:9, identity at native 4:3, automatic screen-x cull detection and the
// backdrop hooks with their ring.
#include <string>
#include <vector>

#include "tests/gpu/gpu_ws/ws_fixture.h"

using namespace wstest;

namespace {

struct Results {
  s32 slti_360, bltz_40, bltz_60, bgez_60, screen_x_m16, player_320, edge_320, edge_0, depth_3000, plane_m4096,
      sltiu_m32, vxrange_m32, xclip_5, slti_lower;
};

Results results() {
  return {psx_ws_cull_slti(360, 320),
          psx_ws_cull_bltz(-40),
          psx_ws_cull_bltz(-60),
          psx_ws_cull_bgez(-50),
          psx_ws_screen_x_bound(-16),
          psx_ws_player_x_bound(320),
          psx_ws_clip_edge_x(320, 320),
          psx_ws_clip_edge_x(0, 320),
          psx_ws_depth_bound(3000),
          psx_ws_plane_nx(-4096),
          psx_ws_cull_sltiu(s32(0xFFFFFFE0u), 320),
          psx_ws_cull_vxrange(s32(0xFFFFFFE0u), 320),
          psx_ws_xclip_bound(5),
          psx_ws_cull_slti_lower(-40, 0)};
}

// ADDU v0, a0, a1 / BLTZ v0 / SUBU v1, a0, a1 / SLTI v1, v1, imm
constexpr u32 kAddu = 0x00851021u, kBltz = 0x04400010u, kSubu = 0x00851823u;
constexpr u32 slti(u32 imm) {
  return 0x28630000u | imm;
}

}  // namespace

TEST_F(Widescreen, MarginFamilyAtSixteenByNine) {
  squash_16_9_widened();
  ASSERT_EQ(psx_ws_x_margin(), 53);
  const Results r = results();
  EXPECT_EQ(r.slti_360, 1);  // 360 < 373
  EXPECT_EQ(r.bltz_40, 0);
  EXPECT_EQ(r.bltz_60, 1);
  EXPECT_EQ(r.bgez_60, 1);
  EXPECT_EQ(r.screen_x_m16, -69);
  EXPECT_EQ(r.player_320, 426);
  EXPECT_EQ(r.edge_320, 373);
  EXPECT_EQ(r.edge_0, -53);
  EXPECT_EQ(r.depth_3000, 4000);
  EXPECT_EQ(r.plane_m4096, -3072);
  EXPECT_EQ(r.sltiu_m32, 1);  // -32 + 53 = 21 < 426
  EXPECT_EQ(r.vxrange_m32, 1);
  EXPECT_EQ(r.xclip_5, 0x7FFFFFFF);
  EXPECT_EQ(r.slti_lower, 0);  // -40 < -53 fails
  EXPECT_EQ(psx_ws_screen_x_bound(0), 0);
  EXPECT_EQ(psx_ws_screen_x_bound(16), 69);
  EXPECT_EQ(psx_ws_depth_bound(-3000), -4000);
}

TEST_F(Widescreen, NativeFourByThreeGivesThePlainTests) {
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_SQUASH);  // no game scene: native 4:3
  ASSERT_EQ(psx_ws_x_margin(), 0);
  const Results r = results();
  EXPECT_EQ(r.slti_360, 0);
  EXPECT_EQ(r.bltz_40, 1);
  EXPECT_EQ(r.bltz_60, 1);
  EXPECT_EQ(r.bgez_60, 0);
  EXPECT_EQ(r.screen_x_m16, -16);
  EXPECT_EQ(r.player_320, 320);
  EXPECT_EQ(r.edge_320, 320);
  EXPECT_EQ(r.edge_0, 0);
  EXPECT_EQ(r.depth_3000, 3000);
  EXPECT_EQ(r.plane_m4096, -4096);
  EXPECT_EQ(r.sltiu_m32, 0);  // 0xFFFFFFE0 is not below 320 unsigned
  EXPECT_EQ(r.vxrange_m32, 0);
  EXPECT_EQ(r.xclip_5, 5);
  EXPECT_EQ(r.slti_lower, 1);
  EXPECT_EQ(psx_ws_activation_margin(), 0);
}

TEST_F(Widescreen, CullKeepSitesKeepOnlyWhileWidened) {
  const u32 addr[] = {0x80070000u}, word[] = {0x0085102Au};  // SLT v0, a0, a1
  const int keep[] = {1};
  gpu_ws_set_cull_keep_sites(addr, word, keep, 1);
  int out = -1;
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_SQUASH);
  EXPECT_EQ(psx_ws_cull_keep_site(0xA0070000u, word[0], 0, &out), 1);
  EXPECT_EQ(out, 0);  // M is 0: the vanilla result
  gpu_ws_set_full_2d(1);
  EXPECT_EQ(psx_ws_cull_keep_site(0x80070000u, word[0], 0, &out), 1);
  EXPECT_EQ(out, 1);
  EXPECT_EQ(psx_ws_cull_keep_site(0x80070000u, word[0] + 1, 0, &out), 0);
  EXPECT_EQ(psx_ws_cull_keep_result(0, 1), 1);
  EXPECT_EQ(psx_ws_cull_keep_result(1, 0), 0);
  gpu_ws_set_cull_keep_sites(nullptr, nullptr, nullptr, 0);
}

TEST_F(Widescreen, ScreenCullNeedsWidthAndHeightCompares) {
  const u32 both[] = {slti(320), 0, 0x2C6300E0u /* SLTIU v1, v1, 224 */};
  const u32 width_only[] = {slti(320), slti(100)};
  EXPECT_EQ(psx_ws_func_has_screen_cull(both, 3), 1);
  EXPECT_EQ(psx_ws_func_has_screen_cull(width_only, 2), 0);
  EXPECT_EQ(psx_ws_func_has_screen_cull(both, 0), 0);
}

TEST_F(Widescreen, BltzOfALeftEdgeCullIsRecognised) {
  struct Case {
    std::vector<u32> words;
    int index, expected;
  } cases[] = {
      {{kBltz, slti(320)}, 0, 1},                        // width compare in the delay slot
      {{kAddu, kBltz, 0, kSubu, slti(321)}, 1, 1},        // x + w, then x - w against the width
      {{kAddu, kBltz, 0, 0, 0, kSubu, slti(320)}, 1, 1},     // SUBU fourth after the branch
      {{kAddu, kBltz, 0, 0, 0, 0, kSubu, slti(320)}, 1, 0},  // SUBU beyond four instructions
      {{kAddu, kBltz, kSubu, 0, 0, slti(320)}, 1, 0},     // compare too far after the SUBU
      {{0, kBltz, kSubu, slti(320)}, 1, 0},               // no ADDU before the branch
      {{kAddu, kBltz, kSubu, slti(200)}, 1, 0},           // not the screen width
      {{kAddu, 0x04410010u /* BGEZ */, kSubu, slti(320)}, 1, 0},
      {{kBltz}, 1, 0},                                    // index outside
  };
  for (const Case &c : cases)
    EXPECT_EQ(psx_ws_cull_bltz_at(c.words.data(), int(c.words.size()), c.index), c.expected)
        << "case of " << c.words.size() << " words at " << c.index;
}

TEST_F(Widescreen, BackdropXMovesOutFromTheCentre) {
  squash_16_9_widened();
  EXPECT_EQ(psx_ws_backdrop_x(160), 160);
  EXPECT_EQ(psx_ws_backdrop_x(320), 280);  // 160 + 3/4 x 160
  EXPECT_EQ(psx_ws_backdrop_x(0), 40);
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_NATIVE_WIDE);
  EXPECT_EQ(psx_ws_backdrop_x(320), 373);  // 160 + 426/320 x 160
  EXPECT_EQ(psx_ws_backdrop_x(0), -53);
}

TEST_F(Widescreen, AdaptiveBackdropValueGrowsWithTheLayerWidth) {
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_NATIVE_WIDE);
  gpu_ws_set_full_2d(1);
  EXPECT_EQ(psx_ws_backdrop_value(1000, 1, 640), 1000);  // automatic backdrop widening off
  gpu_ws_set_auto_hooks(0, 1);
  EXPECT_EQ(psx_ws_backdrop_preload(), 1);
  EXPECT_EQ(psx_ws_backdrop_value(1000, 1, 640), 1000);  // margin mode 0
  gpu_ws_set_adaptive_backdrop_preload(1);
  EXPECT_EQ(psx_ws_backdrop_value(1000, 1, 640), 1106);
  EXPECT_EQ(psx_ws_backdrop_value(1000, 0, -640), 894);
  EXPECT_EQ(psx_ws_backdrop_value(50, 0, 640), 0);  // clamped
  g_ws_bd_margin = -1;
  EXPECT_EQ(psx_ws_backdrop_value(1000, 1, 640), 0x7FFF);
  g_ws_bd_margin = 12;
  EXPECT_EQ(psx_ws_backdrop_value(1000, 0, 640), 988);
}

TEST_F(Widescreen, BackdropRingKeepsThe512Newest) {
  char head[64];
  ASSERT_GT(psx_ws_backdrop_ring_json(head, sizeof head), 0);
  const u32 seq0 = u32(std::stoul(std::string(head).substr(6)));  // notes of earlier tests in this process
  for (u32 i = 0; i < 600; ++i) psx_ws_backdrop_ring_note(i, 1, 2, -1, 0x12345, 0, 0, 0, 0, 0);
  std::string text(512 * 220, '\0');
  text.resize(size_t(psx_ws_backdrop_ring_json(text.data(), int(text.size()))));
  EXPECT_EQ(text.rfind("\"seq\":" + std::to_string(seq0 + 600) + ",\"n\":512,\"ents\":[{", 0), 0u);
  EXPECT_EQ(text.find("\"pc\""), text.find("\"pc\":\"00000058\""));  // note 88 comes first
  EXPECT_NE(text.find("\"o\":-1,\"fin\":9029"), std::string::npos);    // low 16 bits, signed
  EXPECT_EQ(text.back(), ']');
  std::string small(1000, '\0');
  const int m = psx_ws_backdrop_ring_json(small.data(), int(small.size()));
  EXPECT_LT(m, 1000);
  EXPECT_EQ(small[size_t(m) - 1], ']');  // stops early, still a closed list
}

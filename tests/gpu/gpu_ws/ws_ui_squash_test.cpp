// HUD squash of fixed-size sprites: the tag's anchor or the screen third,
// the squash ratio's rounding, and a sprite drawn through the GPU keeping its
// shape once the presenter stretches the frame.
#include "core/memory.h"
#include "devices/gte_hooks.h"
#include "gpu/gpu_ws_hooks.h"
#include "tests/gpu/gpu_ws/ws_fixture.h"

using namespace wstest;

namespace {

constexpr u32 kAnchor = 0x800C0000u;

struct HudSquash : Widescreen {
  void SetUp() override {
    Widescreen::SetUp();
    gpu_ws_reset_tags();
  }
  void TearDown() override {
    gpu_ws_reset_tags();
    gpu_ws_set_hooks(nullptr);
    gte_set_hooks(nullptr);
    Widescreen::TearDown();
  }
};

}  // namespace

TEST_F(HudSquash, TaggedSpriteSquashesAboutItsAnchor) {
  gpu_ws_configure(16, 9, kAnchor, 0, WS_MODE_SQUASH);
  gpu_ws_set_full_2d(1);
  psx_write_word_raw(kAnchor, 320);
  CPUState cpu{};
  cpu.gpr[4] = 0x80104000u;
  cpu.read_word = psx_read_word_raw;
  psx_ws_sprite_tag(&cpu);
  gpu_set_gp0_source(0x80104004u);
  gpu_write_gp0(0xE1000000u);
  s32 x = 300;
  EXPECT_EQ(ws_sprt_fixed_transform(&x, 0, 16), 12);
  EXPECT_EQ(x, 305);
}

TEST_F(HudSquash, UntaggedSpritesAnchorByScreenThird) {
  gpu_ws_configure(16, 9, 0, 1, WS_MODE_SQUASH);
  gpu_ws_set_full_2d(1);
  struct Case {
    s32 x, squashed_x;
  } cases[] = {{10, 8}, {150, 152}, {300, 305}, {0, 0}};
  for (const Case &c : cases) {
    s32 x = c.x;
    EXPECT_EQ(ws_sprt_fixed_transform(&x, 0, 16), 12) << c.x;
    EXPECT_EQ(x, c.squashed_x) << c.x;
  }
  s32 x = 100;
  EXPECT_EQ(ws_sprt_fixed_transform(&x, 0, 1), 1);  // never narrower than a pixel
}

TEST_F(HudSquash, NothingIsSquashedUnwidenedOrWithoutHudSpriteSquash) {
  s32 x = 300;
  gpu_ws_configure(16, 9, 0, 1, WS_MODE_SQUASH);  // native 4:3 frame
  EXPECT_EQ(ws_sprt_fixed_transform(&x, 0, 16), 0);
  gpu_ws_set_full_2d(1);
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_SQUASH);
  EXPECT_EQ(ws_sprt_fixed_transform(&x, 0, 16), 0);
  gpu_ws_configure(16, 9, 0, 1, WS_MODE_NATIVE_WIDE);
  EXPECT_EQ(ws_sprt_fixed_transform(&x, 0, 16), 0);
  EXPECT_EQ(x, 300);
}

TEST_F(HudSquash, ADrawnSpriteKeepsItsShapeOnTheStretchedFrame) {
  gpu_ws_install_hooks();
  gpu_ws_configure(16, 9, 0, 1, WS_MODE_SQUASH);
  gpu_ws_set_full_2d(1);
  gputest::gp0({gputest::cmd(0x78, gputest::rgb5(31, 0, 0)), gputest::xy(300, 10)});  // 16 x 16
  int first = -1, last = -1;
  for (int x = 280; x < 340; ++x)
    if (gputest::px(x, 12) == gputest::c15(31, 0, 0)) {
      if (first < 0) first = x;
      last = x;
    }
  EXPECT_EQ(first, 305);
  EXPECT_EQ(last, 316);  // 12 columns: times 4/3 on the 16:9 picture, 16 again
  EXPECT_EQ(gputest::px(310, 25), gputest::c15(31, 0, 0));  // the height is unchanged
  EXPECT_EQ(gputest::px(310, 26), 0);
}

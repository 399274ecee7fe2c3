// The frame blend and the flash guard on small frames, with expected bytes
// worked out from the byte-wise average and the guard's easing step
// h + (((c - h) * k) >> 8), k = limit * 256 / change.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "launcher/flash_guard.h"
#include "launcher/frame_blend.h"

namespace {

constexpr int kW = 8, kH = 4;

/* A frame of one colour with a pitch two pixels wider than its rows. */
struct Frame {
  static constexpr size_t kPitchPixels = kW + 2;
  std::vector<uint32_t> px = std::vector<uint32_t>(kPitchPixels * kH, 0xDEADBEEFu);
  explicit Frame(uint32_t colour) {
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) px[y * kPitchPixels + x] = colour;
  }
  uint32_t at(int x, int y) const { return px[y * kPitchPixels + x]; }
  size_t pitch() const { return kPitchPixels * 4; }
};

TEST(FrameBlend, TheSecondFrameIsTheByteWiseAverageOfTheTwo) {
  PelmoraFrameBlend *fb = pelmora_frame_blend_create();
  ASSERT_NE(fb, nullptr);
  Frame holding(0x10203040u);
  EXPECT_EQ(pelmora_frame_blend_apply_holding(fb, holding.px.data(), kW, kH, holding.pitch()), 0);
  EXPECT_EQ(holding.at(3, 2), 0x10203040u) << "holding before any frame leaves it alone";
  Frame first(0xFF000000u), second(0x01FF7F03u);
  EXPECT_EQ(pelmora_frame_blend_apply(fb, first.px.data(), kW, kH, first.pitch()), 0);
  EXPECT_EQ(first.at(0, 0), 0xFF000000u);
  EXPECT_EQ(pelmora_frame_blend_apply(fb, second.px.data(), kW, kH, second.pitch()), 1);
  /* Bytes: (FF+01)/2 = 80, (00+FF)/2 = 7F, (00+7F)/2 = 3F, (00+03)/2 = 01. */
  EXPECT_EQ(second.at(7, 3), 0x807F3F01u);
  EXPECT_EQ(second.at(kW, 0), 0xDEADBEEFu) << "the pitch's padding is not touched";
  Frame held(0x00000000u);
  EXPECT_EQ(pelmora_frame_blend_apply_holding(fb, held.px.data(), kW, kH, held.pitch()), 1);
  EXPECT_EQ(held.at(1, 1), 0x007F3F01u) << "blended with the unblended second frame";
  Frame again(0x00000000u);
  EXPECT_EQ(pelmora_frame_blend_apply_holding(fb, again.px.data(), kW, kH, again.pitch()), 1);
  EXPECT_EQ(again.at(1, 1), 0x007F3F01u) << "the kept frame stays";
  Frame other(0x00FFFFFFu);
  EXPECT_EQ(pelmora_frame_blend_apply(fb, other.px.data(), kW - 1, kH, other.pitch()), 0) << "a new size restarts";
  EXPECT_EQ(pelmora_frame_blend_apply(fb, nullptr, kW, kH, other.pitch()), 0);
  EXPECT_EQ(pelmora_frame_blend_apply(fb, other.px.data(), kW, kH, kW * 4 - 1), 0);
  pelmora_frame_blend_destroy(fb);
}

struct Step {
  uint32_t colour;
  int changed;
  uint32_t shown;
};

void run_steps(PelmoraFlashGuard *g, const std::vector<Step> &steps) {
  for (size_t i = 0; i < steps.size(); i++) {
    Frame f(steps[i].colour);
    EXPECT_EQ(pelmora_flash_guard_apply(g, f.px.data(), kW, kH, f.pitch()), steps[i].changed) << "frame " << i;
    EXPECT_EQ(f.at(5, 3), steps[i].shown) << "frame " << i;
  }
}

/* Limit 12. Black to white: 255 away, k = 3072 / 255 = 12, bytes
   255 * 12 >> 8 = 11; again 244 away, k = 12, 11 + (244 * 12 >> 8) = 22;
   the third white frame is shown whole (two eased frames and no hold). */
TEST(FlashGuard, ASceneCutIsEasedOverTwoFramesThenShown) {
  PelmoraFlashGuard *g = pelmora_flash_guard_create();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(pelmora_flash_guard_get_limit(g), 12);
  run_steps(g, {{0xFF000000u, 0, 0xFF000000u},
                {0x80FFFFFFu, 1, 0x800B0B0Bu},
                {0x80FFFFFFu, 1, 0x80161616u},
                {0x80FFFFFFu, 0, 0x80FFFFFFu}});
  PelmoraFlashGuardStats s;
  pelmora_flash_guard_get_stats(g, &s);
  EXPECT_EQ(s.frames, 4u);
  EXPECT_EQ(s.limited_frames, 2u);
  EXPECT_EQ(s.flashes, 0u);
  EXPECT_EQ(s.peak_delta, 255u);
  EXPECT_EQ(s.hold_active, 0u);
  EXPECT_EQ(g->limited_run, 0);
  pelmora_flash_guard_destroy(g);
}

/* Black, white, black: the return to black reverses the change to white, a
   flash, and starts a 44-frame hold; that black frame is only 11 from the
   last output and is shown as it is. White again is then eased on every
   frame of the hold: 0 + (255 * 12 >> 8) = 11 (k = 3072 / 255), then 244
   away: 22, then 233 away (k = 13): 22 + (233 * 13 >> 8) = 33. */
TEST(FlashGuard, AReversalIsAFlashAndHoldsTheEasing) {
  PelmoraFlashGuard *g = pelmora_flash_guard_create();
  run_steps(g, {{0xFF000000u, 0, 0xFF000000u},
                {0xFFFFFFFFu, 1, 0xFF0B0B0Bu},
                {0xFF000000u, 0, 0xFF000000u},
                {0xFFFFFFFFu, 1, 0xFF0B0B0Bu},
                {0xFFFFFFFFu, 1, 0xFF161616u},
                {0xFFFFFFFFu, 1, 0xFF212121u}});
  PelmoraFlashGuardStats s;
  pelmora_flash_guard_get_stats(g, &s);
  EXPECT_EQ(s.flashes, 1u) << "the reversal back to white falls in the hold: not counted again";
  EXPECT_EQ(s.hold_active, 1u);
  pelmora_flash_guard_destroy(g);
}

TEST(FlashGuard, LimitsAreClampedAndZeroSwitchesItOff) {
  PelmoraFlashGuard *g = pelmora_flash_guard_create();
  pelmora_flash_guard_set_limit(g, 300);
  EXPECT_EQ(pelmora_flash_guard_get_limit(g), 255);
  pelmora_flash_guard_set_limit(g, -5);
  EXPECT_EQ(pelmora_flash_guard_get_limit(g), 0);
  run_steps(g, {{0xFF000000u, 0, 0xFF000000u}, {0xFFFFFFFFu, 0, 0xFFFFFFFFu}});
  PelmoraFlashGuardStats s;
  pelmora_flash_guard_get_stats(g, &s);
  EXPECT_EQ(s.frames, 0u) << "nothing is counted while off";
  EXPECT_EQ(pelmora_flash_guard_get_limit(nullptr), 0);
  pelmora_flash_guard_destroy(g);
}

/* A reset between the two frames of a cut: the second is a first frame. */
TEST(FlashGuard, AResetMakesTheNextFrameAFreshStart) {
  PelmoraFlashGuard *g = pelmora_flash_guard_create();
  run_steps(g, {{0xFF000000u, 0, 0xFF000000u}});
  pelmora_flash_guard_reset(g);
  run_steps(g, {{0xFFFFFFFFu, 0, 0xFFFFFFFFu}});
  PelmoraFlashGuardStats s;
  pelmora_flash_guard_get_stats(g, &s);
  EXPECT_EQ(s.frames, 2u);
  EXPECT_EQ(s.limited_frames, 0u);
  EXPECT_EQ(s.peak_delta, 0u);
  pelmora_flash_guard_destroy(g);
}

/* Layouts that take the filters' eight- and four-pixel steps, their tails
   (a width past a multiple of eight or four) and pitches wider than a row
   or not. */
struct Layout {
  int width, height, pitch_pixels;
};
const Layout kLayouts[] = {{8, 4, 8}, {9, 3, 12},  {9, 3, 9},   {8, 5, 10},
                           {3, 2, 3}, {13, 3, 16}, {28, 2, 28}, {12, 4, 13}};

/* A frame of a layout: `sample` on the guard's sample grid (every fourth
   pixel of every second row), `other` elsewhere, 0xDEADBEEF past the rows. */
struct Picture {
  Layout l;
  std::vector<uint32_t> px;
  Picture(const Layout &layout, uint32_t sample, uint32_t other)
      : l(layout), px(size_t(layout.pitch_pixels) * layout.height + 4, 0xDEADBEEFu) {
    for (int y = 0; y < l.height; y++)
      for (int x = 0; x < l.width; x++) px[size_t(y) * l.pitch_pixels + x] = is_sample(x, y) ? sample : other;
  }
  static bool is_sample(int x, int y) { return y % 2 == 0 && x % 4 == 0; }
  uint32_t at(int x, int y) const { return px[size_t(y) * l.pitch_pixels + x]; }
  size_t pitch() const { return size_t(l.pitch_pixels) * 4; }
  /* Every pixel as a Picture(l, sample, other), the pitch's padding untouched. */
  void expect(uint32_t sample, uint32_t other) const {
    for (int y = 0; y < l.height; y++)
      for (int x = 0; x < l.pitch_pixels; x++)
        EXPECT_EQ(at(x, y), x >= l.width      ? 0xDEADBEEFu
                            : is_sample(x, y) ? sample
                                              : other)
            << l.width << "x" << l.height << " pitch " << l.pitch_pixels << " at " << x << "," << y;
  }
};

/* Pixels that differ in each byte; (a + b) / 2 byte by byte:
   0x10F08001 and 0x33207F02 give 0x21887F01, alpha included. */
TEST(FrameBlend, EveryPixelOfEveryLayoutIsTheByteWiseAverage) {
  for (const Layout &l : kLayouts) {
    PelmoraFrameBlend *fb = pelmora_frame_blend_create();
    Picture a(l, 0x10F08001u, 0xFFFFFFFFu), b(l, 0x33207F02u, 0x00000000u);
    EXPECT_EQ(pelmora_frame_blend_apply(fb, a.px.data(), l.width, l.height, a.pitch()), 0);
    EXPECT_EQ(pelmora_frame_blend_apply(fb, b.px.data(), l.width, l.height, b.pitch()), 1);
    b.expect(0x21887F01u, 0x7F7F7F7Fu);
    /* The history took b unblended: b again blends to itself. */
    Picture again(l, 0x33207F02u, 0x00000000u);
    EXPECT_EQ(pelmora_frame_blend_apply_holding(fb, again.px.data(), l.width, l.height, again.pitch()), 1);
    again.expect(0x33207F02u, 0x00000000u);
    pelmora_frame_blend_destroy(fb);
  }
}

struct GuardFrame {
  uint32_t sample, other;
  int changed;
  uint32_t shown_sample, shown_other;
};

/* Each case's frames through one guard on every layout. Near-black kept
   (samples 5 away: under the limit), then white: 250 away, k = 3072 / 250
   = 12, eased from the kept frame, not the black one: samples
   5 + (250 * 12 >> 8) = 16; elsewhere from 0x11C08020 red
   192 + (63 * 12 >> 8) = 194, green 128 + (127 * 12 >> 8) = 133, blue
   32 + (223 * 12 >> 8) = 42, the alpha the white frame's. White, then black
   samples (alpha 0x80) among 0x40C08020: 255 away, k = 12, steps rounded
   down: samples 255 + (-255 * 12 >> 8) = 243; elsewhere red
   255 + (-63 * 12 >> 8) = 252, green 255 - 6 = 249, blue
   255 + (-223 * 12 >> 8) = 244. */
TEST(FlashGuard, EveryPixelOfEveryLayoutIsEasedFromTheFrameShownLast) {
  const std::vector<std::vector<GuardFrame>> cases = {
      {{0xFF000000u, 0xFF000000u, 0, 0xFF000000u, 0xFF000000u},
       {0x00050505u, 0x11C08020u, 0, 0x00050505u, 0x11C08020u},
       {0xFFFFFFFFu, 0xFFFFFFFFu, 1, 0xFF101010u, 0xFFC2852Au}},
      {{0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0xFFFFFFFFu},
       {0x80000000u, 0x40C08020u, 1, 0x80F3F3F3u, 0x40FCF9F4u}},
  };
  for (const auto &frames : cases)
    for (const Layout &l : kLayouts) {
      PelmoraFlashGuard *g = pelmora_flash_guard_create();
      for (const GuardFrame &f : frames) {
        Picture p(l, f.sample, f.other);
        EXPECT_EQ(pelmora_flash_guard_apply(g, p.px.data(), l.width, l.height, p.pitch()), f.changed);
        p.expect(f.shown_sample, f.shown_other);
      }
      pelmora_flash_guard_destroy(g);
    }
}

}  // namespace

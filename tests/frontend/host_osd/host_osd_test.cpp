// Toasts, the status line and the volume bar: their images, when they
// expire (a fake millisecond clock) and where a presenter places them.
#include <gtest/gtest.h>

#include <string>

#include "frontend/host_osd.h"
#include "snapshots/psx_rewind.h"

namespace {

uint32_t s_now;
uint32_t fake_now() {
  return s_now;
}

struct Osd : ::testing::Test {
  void SetUp() override {
    s_now = 1000;
    host_osd_set_clock(fake_now);
    host_osd_reset();
  }
  void TearDown() override {
    host_osd_reset();
    host_osd_set_clock(nullptr);
  }
  static int overlays(int w, int h, HostOverlay *out) { return host_osd_overlays(w, h, out); }
};

constexpr uint32_t kBg = 0xFF202020u, kWhite = 0xFFFFFFFFu, kFrame = 0xFFE0E0E0u;

TEST_F(Osd, AToastIsTheDoubledFontOnItsBackgroundInTheTopRightScaledByTheOutputsHeight) {
  host_osd_push("Windowed", 1500);
  uint32_t *px = nullptr;
  int w = 0, h = 0;
  ASSERT_EQ(host_osd_image(&px, &w, &h), 1);
  EXPECT_EQ(w, 136);
  EXPECT_EQ(h, 24);
  // "W" (0x63 top row: bits 0, 1, 5, 6) doubled from (4, 4); the margin stays background.
  EXPECT_EQ(px[4 * w + 4], kWhite);
  EXPECT_EQ(px[5 * w + 5], kWhite);
  EXPECT_EQ(px[4 * w + 8], kBg);
  EXPECT_EQ(px[4 * w + 14], kWhite);
  EXPECT_EQ(px[0], kBg);
  EXPECT_EQ(px[3 * w + 4], kBg);
  HostOverlay o[HOST_OSD_OVERLAYS];
  ASSERT_EQ(overlays(640, 480, o), 1);  // the top right corner
  EXPECT_EQ(o[0].dst.x, 640 - 8 - 136);
  EXPECT_EQ(o[0].dst.y, 8);
  EXPECT_EQ(o[0].dst.w, 136);
  ASSERT_EQ(overlays(1920, 1080, o), 1);
  EXPECT_EQ(o[0].dst.x, 1920 - 16 - 272);
  EXPECT_EQ(o[0].dst.w, 272);
  EXPECT_EQ(o[0].dst.h, 48);
  host_osd_push("", 100);  // an empty push leaves the toast alone
  host_osd_push(nullptr, 100);
  EXPECT_EQ(host_osd_image(&px, &w, &h), 1);
  EXPECT_EQ(w, 136);
}

TEST_F(Osd, AMessageWithAnEmDashShowsTheDashAsOneCharacter) {
  const char *msg = "Rewind is off \xE2\x80\x94 enable it in Settings";
  host_osd_push(msg, 1800);
  uint32_t *px = nullptr;
  int w = 0, h = 0;
  ASSERT_EQ(host_osd_image(&px, &w, &h), 1);
  EXPECT_EQ(w, 16 * 37 + 8);  // 37 characters, the dash one of them
  // Character 14 is the dash: its middle row (3, doubled to rows 10 and 11)
  // lit across all sixteen columns, every other row dark.
  const int x0 = 4 + 16 * 14;
  for (int y = 4; y < 20; ++y)
    for (int x = x0; x < x0 + 16; ++x)
      EXPECT_EQ(px[y * w + x], y == 10 || y == 11 ? kWhite : kBg) << x << "," << y;
  // " enable" follows right after it: "e" starts at character 16.
  EXPECT_EQ(px[(4 + 2 * 3) * w + 4 + 16 * 16 + 2 * 1], kWhite);  // "e" row 3 (0x33): bit 1
}

TEST_F(Osd, TheRewindStripSlidesUpFromTheBottomAcrossTheOutput) {
  psx_rewind_reset_settings();
  psx_rewind_set_enabled(1);
  psx_rewind_configure(1, 2);
  HostOverlay o[HOST_OSD_OVERLAYS];
  ASSERT_EQ(psx_rewind_toggle(), 1);
  EXPECT_EQ(host_osd_needs_present(), 1);
  psx_rewind_present_tick(1000);
  psx_rewind_present_tick(1090);  // three quarters in
  ASSERT_EQ(overlays(1280, 960, o), 1);
  EXPECT_EQ(o[0].w, 640);
  EXPECT_EQ(o[0].h, 176);
  EXPECT_EQ(o[0].dst.x, 0);
  EXPECT_EQ(o[0].dst.w, 1280);
  EXPECT_EQ(o[0].dst.h, 352);
  EXPECT_EQ(o[0].dst.y, 960 - 264);
  psx_rewind_present_tick(1200);
  ASSERT_EQ(overlays(640, 480, o), 1);
  EXPECT_EQ(o[0].dst.y, 480 - 176);
  EXPECT_EQ(o[0].dst.h, 176);
  psx_rewind_shutdown();
  psx_rewind_reset_settings();
  EXPECT_EQ(overlays(640, 480, o), 0);
}

TEST_F(Osd, ExpiryOwesOneCleanPresentAndTheStatusShowsOnceTheToastIsGone) {
  host_osd_push("Saved slot 1", 2000);
  host_osd_set_status("60 FPS");
  EXPECT_EQ(host_osd_needs_present(), 1);
  s_now += 1999;
  int w = 0;
  host_osd_image(nullptr, &w, nullptr);
  EXPECT_EQ(w, 16 * 12 + 8);
  s_now += 1;  // expired: the status line is drawn now
  host_osd_image(nullptr, &w, nullptr);
  EXPECT_EQ(w, 16 * 6 + 8);
  host_osd_set_status(nullptr);
  EXPECT_EQ(host_osd_image(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(host_osd_needs_present(), 1);  // the clearing present is owed
  EXPECT_EQ(host_osd_needs_present(), 1);
  EXPECT_EQ(host_osd_present_done(), 0);
  EXPECT_EQ(host_osd_needs_present(), 0);
}

TEST_F(Osd, TheClockMayWrap) {
  s_now = 0xFFFFFF00u;
  host_osd_push("x", 0x200);
  s_now = 0x50;  // wrapped, not yet expired
  EXPECT_EQ(host_osd_image(nullptr, nullptr, nullptr), 1);
  s_now = 0x100;
  EXPECT_EQ(host_osd_image(nullptr, nullptr, nullptr), 0);
}

TEST_F(Osd, LongTextIsCutAndCharactersOutsideTheFontDrawAsQuestionMarks) {
  host_osd_set_status(std::string(100, 'A').c_str());
  int w = 0;
  host_osd_image(nullptr, &w, nullptr);
  EXPECT_EQ(w, 1016);  // 63 characters
  // The cut never splits a character: 62 letters and a three-byte dash
  // keep the letters only.
  host_osd_set_status((std::string(62, 'A') + "\xE2\x80\x94").c_str());
  host_osd_image(nullptr, &w, nullptr);
  EXPECT_EQ(w, 16 * 62 + 8);
  struct Case {
    const char *text, *same_as;
    int chars;
  };
  const Case cases[] = {
      {"\xC3\xA9", "?", 1},      // e acute: one character the font lacks
      {"\xFF\xFE", "??", 2},     // not UTF-8: each byte a "?"
      {"\xE2\x80?", "???", 3},   // a cut sequence (a "?" a byte), then a real "?"
  };
  for (const Case &c : cases) {
    host_osd_push(c.text, 1000);
    uint32_t *a = nullptr;
    host_osd_image(&a, &w, nullptr);
    ASSERT_EQ(w, 16 * c.chars + 8) << c.same_as;
    const std::vector<uint32_t> shown(a, a + (size_t)w * 24);
    host_osd_push(c.same_as, 1000);
    uint32_t *b = nullptr;
    host_osd_image(&b, &w, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(b, b + (size_t)w * 24), shown) << c.same_as;
  }
}

TEST_F(Osd, TheVolumeBarAndMasterVolume) {
  EXPECT_EQ(host_volume_get(), 100);
  EXPECT_EQ(host_volume_adjust(5), 100);
  uint32_t *px = nullptr;
  int w = 0, h = 0;
  ASSERT_EQ(host_osd_volume_image(&px, &w, &h), 1);
  ASSERT_EQ(w, 32);
  ASSERT_EQ(h, 240);
  EXPECT_EQ(px[4 * 32 + 4], kWhite);  // full
  EXPECT_EQ(px[0], kFrame);
  host_osd_show_volume(50, 1000);
  host_osd_volume_image(&px, &w, &h);
  EXPECT_EQ(px[119 * 32 + 10], kBg);  // 116 rows: 120 to 235
  EXPECT_EQ(px[120 * 32 + 10], kWhite);
  EXPECT_EQ(px[235 * 32 + 27], kWhite);
  EXPECT_EQ(px[236 * 32 + 10], kFrame);
  host_volume_set(-7);
  EXPECT_EQ(host_volume_get(), 0);
  EXPECT_EQ(host_volume_adjust(-5), 0);
  host_osd_volume_image(&px, &w, &h);
  EXPECT_EQ(px[235 * 32 + 10], kBg);  // empty at 0
  HostOverlay o[HOST_OSD_OVERLAYS];
  ASSERT_EQ(overlays(3840, 2160, o), 1);  // s = 4
  EXPECT_EQ(o[0].dst.w, 128);
  EXPECT_EQ(o[0].dst.h, 960);
  EXPECT_EQ(o[0].dst.x, 3840 - 160);
  EXPECT_EQ(o[0].dst.y, (2160 - 960) / 2);
  s_now += 2000;
  EXPECT_EQ(host_osd_needs_present(), 1);  // the call that notices the expiry
  EXPECT_EQ(host_osd_volume_image(nullptr, nullptr, nullptr), 0);
}

/* The bar says its value at the top: 8 px digits from row 8, centred in the
   24 px inside, light over the background and dark over the fill. */
TEST_F(Osd, TheVolumeBarShowsItsPercentage) {
  uint32_t *px = nullptr;
  int w = 0, h = 0;
  host_osd_show_volume(50, 1000);
  ASSERT_EQ(host_osd_volume_image(&px, &w, &h), 1);
  // "5" from x 8: its top row 0x3F lights columns 0 to 5.
  EXPECT_EQ(px[8 * 32 + 8], kWhite);
  EXPECT_EQ(px[8 * 32 + 13], kWhite);
  EXPECT_EQ(px[8 * 32 + 14], kBg);
  // "0" from x 16: top row 0x3E, columns 1 to 5.
  EXPECT_EQ(px[8 * 32 + 16], kBg);
  EXPECT_EQ(px[8 * 32 + 17], kWhite);
  host_osd_show_volume(100, 1000);
  host_osd_volume_image(&px, &w, &h);
  // "1" from x 4 over the full fill: top row 0x0C darkens columns 2 and 3.
  EXPECT_EQ(px[8 * 32 + 4], kWhite);
  EXPECT_EQ(px[8 * 32 + 6], kBg);
  EXPECT_EQ(px[8 * 32 + 7], kBg);
  EXPECT_EQ(px[8 * 32 + 8], kWhite);
}

/* A toast pushed again with the same text only lasts longer. */
TEST_F(Osd, TheSameToastAgainLastsLonger) {
  host_osd_push("Fast forward: 4x", 400);
  ASSERT_EQ(host_osd_image(nullptr, nullptr, nullptr), 1);
  for (int i = 0; i < 10; i++) {
    s_now += 300;
    host_osd_push("Fast forward: 4x", 400);
    EXPECT_EQ(host_osd_image(nullptr, nullptr, nullptr), 1) << "after " << (i + 1) * 300 << " ms";
  }
  s_now += 400;
  EXPECT_EQ(host_osd_image(nullptr, nullptr, nullptr), 0);
}

}  // namespace

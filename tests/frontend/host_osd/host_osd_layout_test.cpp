// Where the on-screen display's parts go: clear of the demo's HUD bar, of
// each other and of the output's edges at the sizes people play at.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "frontend/host_osd_layout.h"

namespace {

bool overlap(const HostRect &a, const HostRect &b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool inside(const HostRect &r, int W, int H) {
  return r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= W && r.y + r.h <= H;
}

// The demo's amber HUD bar, 64 x 6 at (8, 8) of its 320 x 240 picture, in
// output pixels: the picture at 4:3 centred, or stretched over the output.
HostRect hud_bar(int W, int H, bool stretched) {
  const int pw = stretched ? W : std::min(W, H * 4 / 3), ph = stretched ? H : pw * 3 / 4;
  const int x0 = (W - pw) / 2, y0 = (H - ph) / 2;
  return HostRect{x0 + 8 * pw / 320, y0 + 8 * ph / 240, 64 * pw / 320 + 1, 6 * ph / 240 + 1};
}

// "Game 59.9 FPS  1.00x": 20 characters of 16 px and 8 px of margin.
constexpr int kFpsW = 16 * 20 + 8, kTextH = 24;
constexpr int kBarW = 32, kBarH = 240, kStripW = 640, kStripH = 176;

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{1100, 880}, {1920, 1080}, {1280, 720}, {640, 480}, {1600, 1200}, {3840, 2160}, {2560, 1080}};

TEST(OsdLayout, TheFpsLineKeepsClearOfTheDemosHudBar) {
  const HostOsdShown shown{kFpsW, kTextH, 0, 0, 0, 0, 0.0f, 0};
  for (const Size s : kSizes) {
    HostOsdLayout at;
    host_osd_layout(s.w, s.h, &shown, &at);
    EXPECT_TRUE(inside(at.text, s.w, s.h)) << s.w << "x" << s.h;
    for (const bool stretched : {false, true})
      EXPECT_FALSE(overlap(at.text, hud_bar(s.w, s.h, stretched))) << s.w << "x" << s.h << " stretched " << stretched;
  }
}

// The rewind strip fully in with a record selected, the status line and
// the volume bar showing: the preview sits between the text and the strip,
// the volume bar beside them, nothing covers another or leaves the output.
TEST(OsdLayout, TheRewindPreviewAndTheVolumeBarLeaveTheTextAndTheStripWhole) {
  for (const int text_w : {kFpsW, 16 * 40 + 8, 16 * 63 + 8}) {
    const HostOsdShown shown{text_w, kTextH, kBarW, kBarH, kStripW, kStripH, 1.0f, 1};
    for (const Size s : kSizes) {
      HostOsdLayout at;
      host_osd_layout(s.w, s.h, &shown, &at);
      const std::string where = std::to_string(s.w) + "x" + std::to_string(s.h) + " text " + std::to_string(text_w);
      EXPECT_TRUE(inside(at.text, s.w, s.h)) << where;
      EXPECT_TRUE(inside(at.bar, s.w, s.h)) << where;
      EXPECT_TRUE(inside(at.preview, s.w, s.h)) << where;
      EXPECT_TRUE(inside(at.strip, s.w, s.h)) << where;
      EXPECT_EQ(at.strip.y + at.strip.h, s.h) << where;
      EXPECT_FALSE(overlap(at.preview, at.text)) << where;
      EXPECT_FALSE(overlap(at.preview, at.strip)) << where;
      EXPECT_FALSE(overlap(at.bar, at.text)) << where;
      EXPECT_FALSE(overlap(at.bar, at.strip)) << where;
      // The bar keeps its shape when it is shrunk.
      EXPECT_NEAR((double)at.bar.h / at.bar.w, (double)kBarH / kBarW, 0.5) << where;
    }
  }
}

// The numbers at the launcher's window size and at 1080p: scale 1 and 2
// (8 and 16 px margins); the strip 640 x 176 widened to the output; the
// preview 4:3 in the room left; at 1080p the bar (480 high at scale 2) does
// not fit the 456 rows between text and strip and is shrunk to them.
TEST(OsdLayout, TheRectanglesAtTheLaunchersSizeAndAt1080p) {
  const HostOsdShown shown{kFpsW, kTextH, kBarW, kBarH, kStripW, kStripH, 1.0f, 1};
  struct Case {
    Size size;
    HostRect text, bar, strip, preview;
  };
  const Case cases[] = {
      {{1100, 880}, {764, 8, 328, 24}, {1060, 320, 32, 240}, {0, 578, 1100, 302}, {191, 40, 717, 538}},
      {{1920, 1080}, {1248, 16, 656, 48}, {1844, 80, 60, 456}, {0, 552, 1920, 528}, {645, 80, 629, 472}},
  };
  for (const Case &c : cases) {
    HostOsdLayout at;
    host_osd_layout(c.size.w, c.size.h, &shown, &at);
    const auto same = [](const HostRect &a, const HostRect &b) {
      return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
    };
    const auto print = [](const HostRect &r) {
      return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
    };
    EXPECT_TRUE(same(at.text, c.text)) << c.size.w << " text " << print(at.text);
    EXPECT_TRUE(same(at.bar, c.bar)) << c.size.w << " bar " << print(at.bar);
    EXPECT_TRUE(same(at.strip, c.strip)) << c.size.w << " strip " << print(at.strip);
    EXPECT_TRUE(same(at.preview, c.preview)) << c.size.w << " preview " << print(at.preview);
  }
}

// Parts not showing get no rectangle; without the strip the volume bar is
// centred at the right edge as before.
TEST(OsdLayout, OnlyWhatShowsIsPlaced) {
  const HostOsdShown bar_only{0, 0, kBarW, kBarH, 0, 0, 0.0f, 0};
  HostOsdLayout at;
  host_osd_layout(3840, 2160, &bar_only, &at);
  EXPECT_EQ(at.text.w, 0);
  EXPECT_EQ(at.strip.w, 0);
  EXPECT_EQ(at.preview.w, 0);
  EXPECT_EQ(at.bar.x, 3840 - 128 - 32);
  EXPECT_EQ(at.bar.y, (2160 - 960) / 2);
  EXPECT_EQ(at.bar.h, 960);
}

}  // namespace

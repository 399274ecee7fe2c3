// The rewind browser's picture: where each record's tile and frame land for
// a selection (the selected one large and centred, older to the left, newer
// to the right, clipped at the edges), how a thumbnail is sampled into its
// tile, the header for a history and for none, and no picture while the
// strip is hidden.
#include <gtest/gtest.h>

#include <vector>

#include "snapshots/psx_rewind.h"
#include "snapshots/psx_rewind_image.h"

namespace {

constexpr u32 kBackground = 0xE0101218u, kGold = 0xFFFFD24Du, kFrame = 0xFF3A3A3Au;
constexpr u32 kCounter = 0xFFE8E8E8u, kNone = 0xFF888888u, kHotkey = 0xFFAAAAAAu;
constexpr int W = REWIND_IMAGE_W, H = REWIND_IMAGE_H;

/* Record r's thumbnail: pixel (x, y) holds r in the top byte's place of
   alpha and its own index below, so a sample names where it came from. */
std::vector<u32> thumbnail(int r) {
  std::vector<u32> t(128 * 96);
  for (int i = 0; i < 128 * 96; ++i) t[(size_t)i] = (u32)(0x10 + r) << 24 | (u32)i;
  return t;
}

struct History {
  std::vector<std::vector<u32>> pixels;
  std::vector<const u32 *> thumbs;
  std::vector<u32> ticks;
  explicit History(int n) {
    for (int r = 0; r < n; ++r) {
      pixels.push_back(thumbnail(r));
      ticks.push_back(1 + 15 * (u32)r);
    }
    for (auto &p : pixels) thumbs.push_back(p.data());
  }
  std::vector<u32> draw(int selected, const char *label = "") const {
    std::vector<u32> out((size_t)W * H, 0x12345678u);
    const RewindStripView v = {(int)ticks.size(), selected, ticks.data(), thumbs.data(), label};
    psx_rewind_draw_strip(&v, out.data());
    return out;
  }
};

u32 at(const std::vector<u32> &px, int x, int y) {
  return px[(size_t)y * W + (size_t)x];
}

bool any_in(const std::vector<u32> &px, int x0, int y0, int x1, int y1, u32 colour) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (at(px, x, y) == colour) return true;
  return false;
}

/* The thumbnail pixel a tile pixel (dx, dy) of a w x h tile shows. */
u32 sample(int r, int dx, int dy, int w, int h) {
  return (u32)(0x10 + r) << 24 | (u32)((dy * 96 / h) * 128 + dx * 128 / w);
}

TEST(RewindImage, TilesSitAtTheirColumnsAroundTheCentredSelection) {
  struct Case {
    int count, selected;
    int record;    // a record to look at
    int left;      // its tile's first column (may be off the picture)
    bool visible;  // whether any of it shows
  };
  const Case cases[] = {
      {5, 4, 4, 260, true}, {5, 4, 3, 154, true},  {5, 4, 1, -58, true}, {5, 4, 0, -164, false}, {5, 0, 1, 390, true},
      {5, 0, 3, 602, true}, {5, 0, 4, 708, false}, {5, 2, 1, 154, true}, {5, 2, 3, 390, true},   {1, 0, 0, 260, true},
  };
  for (const Case &c : cases) {
    const History hist(c.count);
    const std::vector<u32> px = hist.draw(c.selected);
    const bool sel = c.record == c.selected;
    const int tw = sel ? 120 : 96, th = sel ? 90 : 72, top = sel ? 20 : 28;
    const int f = sel ? 3 : 1;
    const u32 frame = sel ? kGold : kFrame;
    int seen = 0;
    for (int dy = 0; dy < th; dy += 7)
      for (int dx = 0; dx < tw; dx += 5) {
        const int x = c.left + dx;
        if (x < 0 || x >= W) continue;
        ++seen;
        ASSERT_EQ(at(px, x, top + dy), sample(c.record, dx, dy, tw, th))
            << c.count << "/" << c.selected << " record " << c.record << " at " << dx << "," << dy;
      }
    EXPECT_EQ(seen > 0, c.visible) << c.record;
    // The frame: every ring column and row around the tile, where on the picture.
    for (int k = 1; k <= f; ++k) {
      const int fl = c.left - k, fr = c.left + tw - 1 + k, ft = top - k, fb = top + th - 1 + k;
      for (int x : {fl, fr})
        if (x >= 0 && x < W) {
          EXPECT_EQ(at(px, x, ft), frame) << c.record << " ring " << k;
          EXPECT_EQ(at(px, x, fb), frame) << c.record << " ring " << k;
          EXPECT_EQ(at(px, x, (ft + fb) / 2), frame) << c.record << " ring " << k;
        }
    }
    EXPECT_EQ(at(px, 253, 60), kBackground);  // the gap left of the selection's frame
  }
}

TEST(RewindImage, TheSelectionIsAlwaysTheCentredLargeTileWithAGoldFrame) {
  const History hist(4);
  for (int s = 0; s < 4; ++s) {
    const std::vector<u32> px = hist.draw(s);
    EXPECT_EQ(at(px, 257, 17), kGold) << s;
    EXPECT_EQ(at(px, 382, 112), kGold) << s;
    EXPECT_EQ(at(px, 260, 20), sample(s, 0, 0, 120, 90)) << s;
    EXPECT_EQ(at(px, 379, 109), sample(s, 119, 89, 120, 90)) << s;
    EXPECT_EQ(at(px, 383, 60), kBackground) << s;
    EXPECT_FALSE(any_in(px, 0, 113, W - 1, 150, kGold)) << s;  // nothing gold below the strip
  }
}

TEST(RewindImage, HeaderAndHelpForAHistoryAndForNone) {
  const History hist(3);
  std::vector<u32> px = hist.draw(1, "F9");
  EXPECT_EQ(at(px, 0, 0), kBackground);
  EXPECT_TRUE(any_in(px, 12, 8, 12 + 6 * 8 - 1, 15, kGold));        // "REWIND"
  EXPECT_TRUE(any_in(px, 120, 8, 120 + 12 * 8 - 1, 15, kCounter));  // "2 / 3   F16"
  EXPECT_FALSE(any_in(px, 0, 0, W - 1, H - 1, kNone));
  EXPECT_TRUE(any_in(px, 512, 159, 512 + 7 * 8 - 1, 166, kHotkey));  // "F9 MENU"
  EXPECT_FALSE(any_in(px, 512 + 7 * 8, 159, W - 1, 166, kHotkey));
  // The circle glyph's inner disc takes the background colour.
  EXPECT_EQ(at(px, 225, 163), kBackground);
  EXPECT_EQ(at(px, 225 + 7, 163), 0xFFFF6B6Bu);

  const History empty(0);
  px = empty.draw(0);
  EXPECT_TRUE(any_in(px, 120, 8, 120 + 16 * 8 - 1, 15, kNone));  // "NO SNAPSHOTS YET"
  EXPECT_FALSE(any_in(px, 0, 0, W - 1, H - 1, kCounter));
  EXPECT_FALSE(any_in(px, 0, 17, W - 1, 112, kGold));
  EXPECT_FALSE(any_in(px, 0, 17, W - 1, 112, kFrame));
  EXPECT_TRUE(any_in(px, 512, 159, 512 + 7 * 8 - 1, 166, kHotkey));  // "F8 MENU" by default
}

TEST(RewindImage, ATransparentThumbnailStaysTransparent) {
  std::vector<u32> blank(128 * 96, 0);
  const u32 *thumbs[] = {blank.data()};
  const u32 ticks[] = {1};
  std::vector<u32> px((size_t)W * H);
  const RewindStripView v = {1, 0, ticks, thumbs, nullptr};
  psx_rewind_draw_strip(&v, px.data());
  EXPECT_EQ(at(px, 260, 20), 0u);
  EXPECT_EQ(at(px, 320, 64), 0u);
  EXPECT_EQ(at(px, 259, 20), kGold);
}

TEST(RewindImage, NoPictureWhileTheStripIsHidden) {
  psx_rewind_reset_settings();
  const u32 *px = reinterpret_cast<const u32 *>(1);
  int w = -1, h = -1;
  EXPECT_EQ(psx_rewind_overlay_image(&px, &w, &h), 0);
  EXPECT_EQ(px, nullptr);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  psx_rewind_set_enabled(1);
  psx_rewind_configure(1, 2);
  ASSERT_EQ(psx_rewind_toggle(), 1);
  psx_rewind_present_tick(1000);
  psx_rewind_present_tick(1200);  // fully in
  ASSERT_EQ(psx_rewind_overlay_image(&px, &w, &h), 1);
  ASSERT_EQ(w, W);
  ASSERT_EQ(h, H);
  EXPECT_TRUE(any_in(std::vector<u32>(px, px + W * H), 120, 8, 120 + 16 * 8 - 1, 15, kNone));
  ASSERT_EQ(psx_rewind_toggle(), 1);
  psx_rewind_present_tick(2000);
  psx_rewind_present_tick(2181);  // fully out
  EXPECT_EQ(psx_rewind_overlay_image(&px, &w, &h), 0);
  psx_rewind_shutdown();
  psx_rewind_reset_settings();
}

}  // namespace

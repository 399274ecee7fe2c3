// The save-state menu's picture: which three cards show around the
// selection, the selected card's gold border, a slot's thumbnail scaled into
// its box with alpha forced opaque, the empty box of a slot without a file,
// and no picture while the menu is closed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "snapshots/psx_savestate_menu.h"
#include "snapshots/psx_savestate_menu_image.h"
#include "snapshots/savestate_slots.h"
#include "snapshots/snap_cursor.h"

namespace fs = std::filesystem;

namespace {

constexpr u32 kGold = 0xFFFFD24Du, kCardBorder = 0xFF303746u, kEmptyFill = 0xFF242A35u, kBand = 0xFF171B25u;

void spit(const char *path, const std::vector<u8> &bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
}

struct MenuImage : ::testing::Test {
  fs::path root = fs::temp_directory_path() / ("morv_menu_image_" + std::to_string(getpid()));
  void SetUp() override {
    fs::remove_all(root);
    ASSERT_EQ(savestate_configure(root.c_str(), 1, 0x80010000u, "scph1001", 0), 1);
    char path[600];
    ASSERT_EQ(savestate_slot_path(1, path, sizeof path), 1);
    spit(path, std::vector<u8>(64, 1));
    ASSERT_EQ(savestate_thumb_path(1, path, sizeof path), 1);
    std::vector<u8> f(SAVESTATE_THUMB_BYTES);
    SnapWriter wr = snap_writer(f.data(), f.size());
    snap_put_u32(&wr, SAVESTATE_THUMB_MAGIC);
    snap_put_u32(&wr, SAVESTATE_THUMB_W);
    snap_put_u32(&wr, SAVESTATE_THUMB_H);
    for (u32 i = 0; i < SAVESTATE_THUMB_PIXELS; i++) snap_put_u32(&wr, i);  // alpha 0
    spit(path, f);
    psx_savestate_menu_note_slots_changed();
  }
  void TearDown() override {
    psx_savestate_menu_close();
    psx_savestate_menu_move(-psx_savestate_menu_selected());
    savestate_slots_reset();
    fs::remove_all(root);
  }
  static u32 at(const u32 *px, int x, int y) { return px[y * SAVESTATE_MENU_IMAGE_W + x]; }
};

TEST_F(MenuImage, CardsAroundTheSelectionWithThumbnailAndEmptyBox) {
  const u32 *px = nullptr;
  int w = -1, h = -1;
  EXPECT_EQ(psx_savestate_menu_overlay_image(&px, &w, &h), 0);
  EXPECT_EQ(px, nullptr);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(psx_savestate_menu_needs_present(), 0);

  psx_savestate_menu_open();
  psx_savestate_menu_move(1);  // slot index 1: the middle card of slots 1 to 3
  ASSERT_EQ(psx_savestate_menu_overlay_image(&px, &w, &h), 1);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  EXPECT_EQ(psx_savestate_menu_needs_present(), 1);
  EXPECT_EQ(at(px, 5, 5), kBand);
  EXPECT_EQ(at(px, 28, 58), kCardBorder);
  EXPECT_EQ(at(px, 28, 58 + 114), kGold);
  EXPECT_EQ(at(px, 611, 165 + 114), kGold);
  EXPECT_EQ(at(px, 150, 65), kEmptyFill);  // slot index 0 has no file
  for (int dy : {0, 50, 101})
    for (int dx : {0, 67, 135})
      EXPECT_EQ(at(px, 146 + dx, 61 + 114 + dy), 0xFF000000u | (u32)((dy * 96 / 102) * 128 + dx * 128 / 136))
          << dx << "," << dy;

  psx_savestate_menu_move(-2);  // wraps to index 11: slots 10 to 12, the third card
  ASSERT_EQ(psx_savestate_menu_overlay_image(&px, &w, &h), 1);
  EXPECT_EQ(at(px, 28, 58 + 228), kGold);
  EXPECT_EQ(at(px, 28, 58 + 114), kCardBorder);
}

}  // namespace

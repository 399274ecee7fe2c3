/*
 * Paints the save-state menu into one static panel and hands out a pointer to it while the menu is
 * open. An image request takes the selection and rows from the menu model, compares them and the
 * hotkey label with what was last drawn, and repaints the whole panel only on a difference.
 * Callers get the panel itself, so the next repaint changes its pixels in place.
 */
#include "snapshots/psx_savestate_menu_image.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "snapshots/overlay_paint.h"
#include "snapshots/psx_savestate_menu.h"

namespace {

constexpr int W = SAVESTATE_MENU_IMAGE_W, H = SAVESTATE_MENU_IMAGE_H;
constexpr u32 kBackground = 0xFF0F1118u, kBand = 0xFF171B25u, kGold = 0xFFFFD24Du, kHotkey = 0xFFB8BDC8u;
constexpr u32 kPage = 0xFF7F8796u, kCardSelected = 0xFF2B2830u, kCard = 0xFF191D27u, kCardBorder = 0xFF303746u;
constexpr u32 kLabel = 0xFFE2E5EBu, kDateSelected = 0xFFFFFFFFu, kDate = 0xFFB2B8C2u;
constexpr u32 kEmptyFill = 0xFF242A35u, kEmptyBorder = 0xFF3A4352u, kEmptyText = 0xFF707887u;

u32 s_panel[W * H];
char s_label[32];
// What the last image showed; a difference redraws it.
struct Shown {
  // Zero in the static record and 1 in a fresh one, so the first comparison differs and the panel
  // gets its first painting.
  int valid;
  int selected;
  char label[32];
  long long mtime[SAVESTATE_SLOT_COUNT];
  int exists[SAVESTATE_SLOT_COUNT], has_thumb[SAVESTATE_SLOT_COUNT];
} s_shown;

const OverlayCanvas kCanvas = {s_panel, W, H};

void put(int x, int y, u32 c) {
  overlay_put(&kCanvas, x, y, c);
}

void fill(int x0, int y0, int x1, int y1, u32 c) {
  overlay_fill(&kCanvas, x0, y0, x1, y1, c);
}

void border(int x0, int y0, int x1, int y1, u32 c) {
  overlay_border(&kCanvas, x0, y0, x1, y1, c);
}

void text(int x, int y, const char *s, u32 c, int scale = 1) {
  overlay_text(&kCanvas, x, y, s, c, scale);
}

// `k` is the card's place on screen, 0 to 2, each 114 pixels lower: the last runs from y 286 to
// 393, above the band at 410.
void card(int k, int slot, bool selected, const PsxSavestateMenuSlot &row) {
  const int o = 114 * k;
  fill(28, 58 + o, 611, 165 + o, selected ? kCardSelected : kCard);
  border(28, 58 + o, 611, 165 + o, selected ? kGold : kCardBorder);
  char buf[32];
  std::snprintf(buf, sizeof buf, "SLOT %02d", slot + 1);
  text(46, 76 + o, buf, selected ? kGold : kLabel);
  if (row.has_thumb) {
    // Nearest-pixel enlargement from 128 x 96 to 136 x 102: the last column reads 135 * 128 / 136
    // = 127 and the last row 101 * 96 / 102 = 95, so no index leaves the source. The alpha bits
    // are forced on to keep the picture opaque.
    for (int dy = 0; dy < 102; ++dy)
      for (int dx = 0; dx < 136; ++dx)
        put(146 + dx, 61 + o + dy, row.thumb[(dy * 96 / 102) * 128 + dx * 128 / 136] | 0xFF000000u);
  } else {
    fill(146, 61 + o, 281, 162 + o, kEmptyFill);
    border(146, 61 + o, 281, 162 + o, kEmptyBorder);
    text(197, 104 + o, "NEW", kEmptyText);
  }
  if (row.exists) {
    const std::time_t t = (std::time_t)row.mtime;
    std::tm tm{};
    // When the conversion fails, `buf` may still hold the SLOT text, so it is emptied and no date
    // is drawn.
    if (!localtime_r(&t, &tm) || !std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm)) buf[0] = 0;
  } else {
    std::snprintf(buf, sizeof buf, "NEW SLOT");
  }
  text(306, 100 + o, buf, selected ? kDateSelected : kDate);
  if (selected) text(524, 140 + o, "SELECT", kGold);
}

void redraw(int selected) {
  fill(0, 0, W - 1, H - 1, kBackground);
  fill(0, 0, W - 1, 45, kBand);
  text(24, 14, "SAVE STATES", kGold, 2);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s MENU", s_label[0] ? s_label : "F7");
  text(432, 18, buf, kHotkey);
  int first = selected - 1;
  // Keeps three cards on screen with the selection in the middle where possible: 0 shows 0 to 2, 5
  // shows 4 to 6, 11 shows 9 to 11. The 9 is twelve slots less three.
  first = first < 0 ? 0 : first > 9 ? 9 : first;
  std::snprintf(buf, sizeof buf, "%02d-%02d / %02d", first + 1, first + 3, SAVESTATE_SLOT_COUNT);
  text(24, 42, buf, kPage);
  for (int k = 0; k < 3; ++k) {
    const PsxSavestateMenuSlot *row = psx_savestate_menu_slot(first + k);
    if (row) card(k, first + k, first + k == selected, *row);
  }
  fill(0, 410, W - 1, H - 1, kBand);
  overlay_glyph_dpad(&kCanvas, 41, 433);
  overlay_glyph_cross(&kCanvas, 141, 433);
  overlay_glyph_square(&kCanvas, 239, 433);
  overlay_glyph_circle(&kCanvas, 337, 433, kBand);
  text(56, 428, "SLOT", kLabel);
  text(156, 428, "LOAD", kLabel);
  text(254, 428, "SAVE", kLabel);
  text(352, 428, "BACK", kLabel);
  text(32, 454, "KEYS: ARROWS SLOT  ENTER/L LOAD  SHIFT+ENTER/S SAVE  ESC BACK", kHotkey);
}

/* What the image would show now; true when it differs from the last one. */
bool changed(int selected) {
  Shown now{};
  now.valid = 1;
  now.selected = selected;
  std::memcpy(now.label, s_label, sizeof now.label);
  for (int i = 0; i < SAVESTATE_SLOT_COUNT; ++i) {
    const PsxSavestateMenuSlot *row = psx_savestate_menu_slot(i);
    now.exists[i] = row->exists;
    now.mtime[i] = row->mtime;
    now.has_thumb[i] = row->has_thumb;
  }
  // With a 4-byte int the members leave no padding (4 + 4 + 32 = 40 bytes before the 8-byte
  // times), so memcmp sees values only.
  if (std::memcmp(&now, &s_shown, sizeof now) == 0) return false;
  // Recorded before the painting, so a true result must be followed by redraw.
  s_shown = now;
  return true;
}

}  // namespace

extern "C" {

void psx_savestate_menu_set_hotkey_label(const char *label) {
  std::snprintf(s_label, sizeof s_label, "%s", label ? label : "");
}

int psx_savestate_menu_needs_present(void) {
  return psx_savestate_menu_is_open();
}

int psx_savestate_menu_overlay_image(const u32 **pixels, int *w, int *h) {
  const int open = psx_savestate_menu_is_open();
  if (open) {
    const int selected = psx_savestate_menu_selected();
    if (changed(selected)) redraw(selected);
  }
  if (pixels) *pixels = open ? s_panel : nullptr;
  if (w) *w = open ? W : 0;
  if (h) *h = open ? H : 0;
  return open;
}

}  // extern "C"

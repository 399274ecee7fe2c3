/*
 * Turns the browser state of psx_rewind into a picture kept in one static panel. The overlay call
 * compares the revision and hotkey label with those last drawn, and on a difference gathers the
 * ticks and thumbnail pointers into a view and has the drawing routine repaint everything. The
 * drawing routine works from the view alone and so can fill any buffer of the right size. The
 * pixels handed out belong to the panel or to the thumbnail store, so they change with later
 * captures and redraws.
 */
#include "snapshots/psx_rewind_image.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "snapshots/overlay_paint.h"
#include "snapshots/psx_rewind.h"
#include "snapshots/savestate_slots.h"

namespace {

constexpr int W = REWIND_IMAGE_W, H = REWIND_IMAGE_H;
constexpr u32 kBackground = 0xE0101218u, kGold = 0xFFFFD24Du, kCounter = 0xFFE8E8E8u, kNone = 0xFF888888u;
constexpr u32 kCaption = 0xFFE2E5EBu, kHotkey = 0xFFAAAAAAu, kFrame = 0xFF3A3A3Au;
// The selected tile is 120 wide, so a left edge of 260 centres it in 640.
constexpr int kSelectedLeft = 260, kPitch = 106, kGap = 24;

u32 s_panel[W * H];
char s_label[32];
struct Shown {
  bool valid;
  u32 revision;
  char label[32];
} s_shown;

/* A w x h tile at (x, y) sampling the thumbnail as stored. */
void tile(const OverlayCanvas &c, int x, int y, int w, int h, const u32 *thumb) {
  // Takes the nearest stored pixel by integer scaling: in a 72-row tile, row 36 reads thumbnail
  // row 36 * 96 / 72 = 48. A null thumbnail is drawn as zeros.
  for (int dy = 0; dy < h; ++dy)
    for (int dx = 0; dx < w; ++dx)
      overlay_put(
          &c, x + dx, y + dy,
          thumb ? thumb[(dy * (int)SAVESTATE_THUMB_H / h) * (int)SAVESTATE_THUMB_W + dx * (int)SAVESTATE_THUMB_W / w]
                : 0u);
}

void strip(const OverlayCanvas &c, const RewindStripView &v) {
  const int s = v.selected;
  for (int i = 0; i < v.count; ++i) {
    // The gap makes up for the selected tile being 24 wider than the others. With record 3
    // selected, record 2 covers 154 to 249 and record 4 starts at 390, which leaves 10 pixels on
    // either side of 260 to 379.
    const int x = kSelectedLeft + kPitch * (i - s) + (i > s ? kGap : 0);
    const bool selected = i == s;
    const int left = selected ? x - 3 : x - 1, right = selected ? x + 122 : x + 96;
    // Skips tiles wholly outside the picture, with their borders counted in.
    if (right < 0 || left >= W) continue;
    if (selected) {
      // Three one-pixel borders, each one further out, make a thick frame.
      for (int k = 1; k <= 3; ++k) overlay_border(&c, x - k, 20 - k, x + 119 + k, 109 + k, kGold);
      tile(c, x, 20, 120, 90, v.thumbs[i]);
    } else {
      overlay_border(&c, x - 1, 27, x + 96, 100, kFrame);
      tile(c, x, 28, 96, 72, v.thumbs[i]);
    }
  }
}

}  // namespace

extern "C" {

void psx_rewind_draw_strip(const RewindStripView *v, u32 *out) {
  const OverlayCanvas c = {out, W, H};
  overlay_fill(&c, 0, 0, W - 1, H - 1, kBackground);
  overlay_text(&c, 12, 8, "REWIND", kGold, 1);
  char buf[64];
  // With no records neither the ticks nor the selection may be read; the strip loop then draws
  // nothing either.
  if (v->count > 0) {
    std::snprintf(buf, sizeof buf, "%d / %u   F%u", v->selected + 1, (unsigned)v->count, v->ticks[v->selected]);
    overlay_text(&c, 120, 8, buf, kCounter, 1);
  } else {
    overlay_text(&c, 120, 8, "NO SNAPSHOTS YET", kNone, 1);
  }
  overlay_glyph_dpad(&c, 21, 163);
  overlay_glyph_cross(&c, 125, 163);
  overlay_glyph_circle(&c, 225, 163, kBackground);
  overlay_text(&c, 36, 159, "SEEK", kCaption, 1);
  overlay_text(&c, 140, 159, "LOAD", kCaption, 1);
  overlay_text(&c, 240, 159, "CLOSE", kCaption, 1);
  const char *label = v->hotkey_label && v->hotkey_label[0] ? v->hotkey_label : "F8";
  std::snprintf(buf, sizeof buf, "%s MENU", label);
  overlay_text(&c, 512, 159, buf, kHotkey, 1);
  strip(c, *v);
}

void psx_rewind_set_hotkey_label(const char *label) {
  std::snprintf(s_label, sizeof s_label, "%s", label ? label : "");
}

int psx_rewind_preview_image(const u32 **pixels, int *w, int *h) {
  const int n = psx_rewind_count(), s = psx_rewind_selected();
  const u32 *thumb = psx_rewind_slide() > 0.01f && s >= 0 && s < n - 1 ? psx_rewind_thumb_at(s) : nullptr;
  if (pixels) *pixels = thumb;
  if (w) *w = thumb ? (int)SAVESTATE_THUMB_W : 0;
  if (h) *h = thumb ? (int)SAVESTATE_THUMB_H : 0;
  return thumb != nullptr;
}

int psx_rewind_overlay_image(const u32 **pixels, int *w, int *h) {
  const int shown = psx_rewind_slide() > 0.01f;
  if (shown &&
      (!s_shown.valid || s_shown.revision != psx_rewind_revision() || std::strcmp(s_shown.label, s_label) != 0)) {
    const int n = psx_rewind_count();
    // Needed only during the draw, as the panel keeps copies of the pixels.
    std::vector<u32> ticks((size_t)n);
    std::vector<const u32 *> thumbs((size_t)n);
    for (int i = 0; i < n; ++i) {
      ticks[(size_t)i] = psx_rewind_tick_at(i);
      thumbs[(size_t)i] = psx_rewind_thumb_at(i);
    }
    const RewindStripView view = {n, psx_rewind_selected(), ticks.data(), thumbs.data(), s_label};
    psx_rewind_draw_strip(&view, s_panel);
    s_shown.valid = true;
    // Remembered after drawing, so the next call with the same revision and label returns the
    // panel untouched.
    s_shown.revision = psx_rewind_revision();
    std::memcpy(s_shown.label, s_label, sizeof s_label);
  }
  if (pixels) *pixels = shown ? s_panel : nullptr;
  if (w) *w = shown ? W : 0;
  if (h) *h = shown ? H : 0;
  return shown;
}

}  // extern "C"

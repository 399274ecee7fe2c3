/*
 * Keeps the toast, the status line and the volume bar as state, and redraws their CPU images only
 * when a dirty flag says the old pixels are stale. After a setter, host_osd_needs_present asks for
 * a present, host_osd_overlays collects the images with their places, and host_osd_present_done
 * closes the round. Toast and status share one text image, in which the toast goes first. When
 * something vanishes, needs_clear keeps asking for presents until one is done with nothing
 * showing, so no old pixels stay on screen. The state is one static object without a lock.
 */
#include "frontend/host_osd.h"

#include <cstdio>
#include <cstring>

#include "frontend/host_osd_layout.h"
#include "snapshots/font8x8.h"
#include "snapshots/psx_rewind.h"
#include "snapshots/psx_rewind_image.h"
#include "snapshots/psx_savestate_menu_image.h"

namespace {

constexpr uint32_t kBackground = 0xFF202020u, kWhite = 0xFFFFFFFFu, kFrame = 0xFFE0E0E0u;
// Each character is 8 pixels doubled to 16, plus a 4-pixel margin on both sides: 64 characters
// make 1032 x 24. HOST_OSD_TEXT_MAX is 63 bytes, so a stored text stays within kTextChars.
constexpr int kTextChars = 64, kTextW = 16 * kTextChars + 8, kTextH = 24;
constexpr int kBarW = 32, kBarH = 240, kBarDigitsY = 8;

uint32_t host_clock() {
  return (uint32_t)host_ticks_ms();
}

struct Osd {
  uint32_t (*now)() = host_clock;
  char toast[HOST_OSD_TEXT_MAX + 1] = {};
  bool toast_active = false;
  uint32_t toast_expiry = 0;
  char status[HOST_OSD_TEXT_MAX + 1] = {};
  bool status_active = false, status_dirty = true;
  uint32_t text[kTextW * kTextH];
  int text_w = 0, text_h = 0;
  bool text_dirty = true;
  bool needs_clear = false;
  int volume = 100;
  int bar_percent = 100;
  bool bar_active = false, bar_dirty = true;
  uint32_t bar_expiry = 0;
  uint32_t bar[kBarW * kBarH];
};
Osd s;

// The signed difference keeps this right when the 32-bit clock wraps: with expiry 0x10 and now
// 0xFFFFFFF0 it is -32, so not yet expired.
bool expired(uint32_t expiry) {
  return (int32_t)(s.now() - expiry) >= 0;
}

int clamp_percent(int v) {
  return v < 0 ? 0 : v > 100 ? 100 : v;
}

/* At most HOST_OSD_TEXT_MAX bytes, cut before a UTF-8 character that would
   not fit whole. */
void store(char *dst, const char *text) {
  size_t len = std::strlen(text);
  if (len > HOST_OSD_TEXT_MAX) {
    // With 62 ASCII bytes and then a 3-byte character, text[63] is a continuation byte, so len
    // falls to 62 and that whole character is dropped.
    len = HOST_OSD_TEXT_MAX;
    while (len > 0 && ((unsigned char)text[len] & 0xC0) == 0x80) --len;
  }
  std::memcpy(dst, text, len);
  dst[len] = 0;
}

/* Notices an expired toast; true when it did. */
bool expire_toast() {
  if (!s.toast_active || !expired(s.toast_expiry)) return false;
  s.toast[0] = 0;
  s.toast_active = false;
  // The text image has to be redrawn too, since a status line hidden by the toast may now take its
  // place.
  s.needs_clear = s.text_dirty = true;
  return true;
}

bool expire_bar() {
  if (!s.bar_active || !expired(s.bar_expiry)) return false;
  s.bar_active = false;
  s.needs_clear = s.bar_dirty = true;
  return true;
}

void render_text(const char *text) {
  uint32_t chars[kTextChars];
  int n = 0;
  while (*text && n < kTextChars) chars[n++] = psx_font8x8_next(&text);
  // The image is packed to the text's own width, so rows lie text_w apart, not kTextW: 3
  // characters give 56 x 24.
  s.text_w = 16 * n + 8;
  s.text_h = kTextH;
  for (int i = 0; i < s.text_w * s.text_h; ++i) s.text[i] = kBackground;
  for (int i = 0; i < n; ++i) {
    const uint8_t *g = psx_font8x8_glyph(chars[i]);
    for (int r = 0; r < 8; ++r)
      for (int k = 0; k < 8; ++k) {
        if (!(g[r] >> k & 1)) continue;
        const int x = 4 + 16 * i + 2 * k, y = 4 + 2 * r;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) s.text[(y + dy) * s.text_w + x + dx] = kWhite;
      }
  }
  s.text_dirty = false;
}

void render_bar() {
  for (int y = 0; y < kBarH; ++y)
    for (int x = 0; x < kBarW; ++x)
      s.bar[y * kBarW + x] = x < 4 || x >= 28 || y < 4 || y >= 236 ? kFrame : kBackground;
  // The inside of the frame is 232 rows high, and adding 50 rounds to the nearest: 50 percent
  // gives 116, filling rows 120 to 235.
  const int f = (clamp_percent(s.bar_percent) * 232 + 50) / 100;
  for (int y = 236 - f; y < 236; ++y)
    for (int x = 4; x < 28; ++x) s.bar[y * kBarW + x] = kWhite;
  /* The percentage at the top, centred, in the colour that stands out from
     what lies under each pixel (the fill or the background). */
  char digits[4];
  const int n = std::snprintf(digits, sizeof digits, "%d", clamp_percent(s.bar_percent));
  // Two digits start at column 8; "100" starts at column 4 and takes all 24 inner columns.
  const int left = 4 + (24 - 8 * n) / 2;
  for (int i = 0; i < n; ++i) {
    const uint8_t *g = psx_font8x8_glyph((uint32_t)(unsigned char)digits[i]);
    for (int r = 0; r < 8; ++r)
      for (int k = 0; k < 8; ++k) {
        if (!(g[r] >> k & 1)) continue;
        uint32_t &px = s.bar[(kBarDigitsY + r) * kBarW + left + 8 * i + k];
        px = px == kWhite ? kBackground : kWhite;
      }
  }
  s.bar_dirty = false;
}

bool anything_showing() {
  return s.toast_active || s.status_active || s.bar_active;
}

}  // namespace

extern "C" {

void host_osd_push(const char *text, int duration_ms) {
  if (!text || !*text) return;
  char next[HOST_OSD_TEXT_MAX + 1];
  store(next, text);
  /* The same toast again only lasts longer: nothing to draw anew. */
  if (!s.toast_active || std::strcmp(next, s.toast) != 0) s.text_dirty = true;
  std::memcpy(s.toast, next, sizeof next);
  s.toast_active = true;
  s.toast_expiry = s.now() + (uint32_t)(duration_ms < 1 ? HOST_OSD_DEFAULT_MS : duration_ms);
}

void host_osd_set_status(const char *text) {
  if (!text || !*text) {
    if (s.status_active) s.needs_clear = true;
    s.status[0] = 0;
    s.status_active = false;
  } else {
    store(s.status, text);
    s.status_active = true;
  }
  s.status_dirty = s.text_dirty = true;
}

void host_osd_show_volume(int percent, int duration_ms) {
  s.bar_percent = clamp_percent(percent);
  s.bar_active = true;
  s.bar_expiry = s.now() + (uint32_t)(duration_ms < 1 ? HOST_OSD_DEFAULT_MS : duration_ms);
  s.bar_dirty = true;
}

int host_volume_get(void) {
  return s.volume;
}

void host_volume_set(int percent) {
  s.volume = clamp_percent(percent);
}

int host_volume_adjust(int delta) {
  s.volume = clamp_percent(s.volume + delta);
  host_osd_show_volume(s.volume, HOST_OSD_DEFAULT_MS);
  return s.volume;
}

int host_osd_needs_present(void) {
  // The result is not needed here: an expiry leaves needs_clear set, which the last line reports.
  expire_toast();
  if (s.toast_active || s.status_active) return 1;
  if (expire_bar()) return 1;
  if (s.bar_active) return 1;
  if (psx_savestate_menu_needs_present() || psx_rewind_needs_present()) return 1;
  return s.needs_clear ? 1 : 0;
}

int host_osd_image(uint32_t **pixels, int *w, int *h) {
  expire_toast();
  const char *text = s.toast_active ? s.toast : s.status_active ? s.status : nullptr;
  if (text) {
    if (s.toast_active ? s.text_dirty : s.text_dirty || s.status_dirty) render_text(text);
    if (!s.toast_active) s.status_dirty = false;
  }
  // Callers get this module's own buffer, whose contents the next render replaces.
  if (pixels) *pixels = text ? s.text : nullptr;
  if (w) *w = text ? s.text_w : 0;
  if (h) *h = text ? s.text_h : 0;
  return text ? 1 : 0;
}

int host_osd_volume_image(uint32_t **pixels, int *w, int *h) {
  expire_bar();
  if (s.bar_active && s.bar_dirty) render_bar();
  if (pixels) *pixels = s.bar_active ? s.bar : nullptr;
  if (w) *w = s.bar_active ? kBarW : 0;
  if (h) *h = s.bar_active ? kBarH : 0;
  return s.bar_active ? 1 : 0;
}

int host_osd_present_done(void) {
  // needs_clear survives while anything shows, so only a present without these overlays settles
  // it. Expiry is not checked here: an overlay counts until one of the queries notices its end.
  if (anything_showing()) return 1;
  s.needs_clear = false;
  return 0;
}

int host_osd_overlays(int W, int H, HostOverlay *out) {
  uint32_t *text = nullptr, *bar = nullptr;
  const u32 *strip = nullptr, *preview = nullptr, *menu = nullptr;
  HostOsdShown shown{};
  host_osd_image(&text, &shown.text_w, &shown.text_h);
  host_osd_volume_image(&bar, &shown.bar_w, &shown.bar_h);
  int pw = 0, ph = 0;
  if (psx_rewind_overlay_image(&strip, &shown.strip_w, &shown.strip_h)) {
    shown.slide = psx_rewind_slide();
    shown.preview = psx_rewind_preview_image(&preview, &pw, &ph);
  }
  HostOsdLayout at;
  host_osd_layout(W, H, &shown, &at);
  int n = 0;
  if (text) out[n++] = HostOverlay{text, shown.text_w, shown.text_h, at.text, 0};
  if (bar) out[n++] = HostOverlay{bar, shown.bar_w, shown.bar_h, at.bar, 1};
  if (strip) {
    // The layout leaves the preview at width 0 when no room is left between the text and the
    // strip.
    if (preview && at.preview.w > 0) out[n++] = HostOverlay{preview, pw, ph, at.preview, 4};
    out[n++] = HostOverlay{strip, shown.strip_w, shown.strip_h, at.strip, 2};
  }
  int w = 0, h = 0;
  if (psx_savestate_menu_overlay_image(&menu, &w, &h)) out[n++] = HostOverlay{menu, w, h, HostRect{0, 0, W, H}, 3};
  return n;
}

void host_osd_set_clock(uint32_t (*now_ms)(void)) {
  s.now = now_ms ? now_ms : host_clock;
}

void host_osd_reset(void) {
  // The clock outlives the reset, so one set by a test stays in force.
  uint32_t (*now)() = s.now;
  s = Osd{};
  s.now = now;
}

}  // extern "C"

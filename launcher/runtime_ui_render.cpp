/*
 * Paints the settings menu and its toast into a 32-bit frame owned by the caller, using nothing
 * but filled rectangles. The exported function at the end works out the whole layout on each call
 * from the menu's current state, so no layout is kept between frames. Text goes through draw_text,
 * which looks up each glyph and paints its dots with rect, and rect is the one place where drawing
 * is clipped to the frame. Item values are fetched again for each visible row through value_text.
 * The status countdown is the one piece of menu state changed here.
 */
#include "launcher/runtime_ui_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/screens/launcher_theme.h"

namespace {

/* Rows of the glyphs for 32 (space) to 95 (underscore), top row first, bit
   4 the leftmost column; F marks the fallback question mark. */
constexpr uint8_t F = 0xFF;
const uint8_t kGlyphs[64][7] = {
    {0, 0, 0, 0, 0, 0, 0},        {4, 4, 4, 4, 4, 0, 4},        {F},
    {10, 31, 10, 10, 31, 10, 0},  {F},                          {17, 2, 4, 4, 8, 16, 17},
    {F},                          {4, 4, 2, 0, 0, 0, 0},        {2, 4, 8, 8, 8, 4, 2},
    {8, 4, 2, 2, 2, 4, 8},        {F},                          {0, 4, 4, 31, 4, 4, 0},
    {0, 0, 0, 0, 6, 6, 4},        {0, 0, 0, 31, 0, 0, 0},       {0, 0, 0, 0, 0, 6, 6},
    {1, 2, 2, 4, 8, 8, 16},       {14, 17, 19, 21, 25, 17, 14}, {4, 12, 4, 4, 4, 4, 14},
    {14, 17, 1, 2, 4, 8, 31},     {30, 1, 1, 14, 1, 1, 30},     {2, 6, 10, 18, 31, 2, 2},
    {31, 16, 16, 30, 1, 1, 30},   {14, 16, 16, 30, 17, 17, 14}, {31, 1, 2, 4, 8, 8, 8},
    {14, 17, 17, 14, 17, 17, 14}, {14, 17, 17, 15, 1, 1, 14},   {0, 4, 4, 0, 4, 4, 0},
    {F},                          {2, 4, 8, 16, 8, 4, 2},       {0, 0, 31, 0, 31, 0, 0},
    {8, 4, 2, 1, 2, 4, 8},        {14, 17, 1, 2, 4, 0, 4},      {F},
    {14, 17, 17, 31, 17, 17, 17}, {30, 17, 17, 30, 17, 17, 30}, {14, 17, 16, 16, 16, 17, 14},
    {30, 17, 17, 17, 17, 17, 30}, {31, 16, 16, 30, 16, 16, 31}, {31, 16, 16, 30, 16, 16, 16},
    {14, 17, 16, 23, 17, 17, 15}, {17, 17, 17, 31, 17, 17, 17}, {14, 4, 4, 4, 4, 4, 14},
    {7, 2, 2, 2, 18, 18, 12},     {17, 18, 20, 24, 20, 18, 17}, {16, 16, 16, 16, 16, 16, 31},
    {17, 27, 21, 21, 17, 17, 17}, {17, 25, 21, 19, 17, 17, 17}, {14, 17, 17, 17, 17, 17, 14},
    {30, 17, 17, 30, 16, 16, 16}, {14, 17, 17, 17, 21, 18, 13}, {30, 17, 17, 30, 20, 18, 17},
    {15, 16, 16, 14, 1, 1, 30},   {31, 4, 4, 4, 4, 4, 4},       {17, 17, 17, 17, 17, 17, 14},
    {17, 17, 17, 17, 17, 10, 4},  {17, 17, 17, 21, 21, 21, 10}, {17, 17, 10, 4, 10, 17, 17},
    {17, 17, 10, 4, 4, 4, 4},     {31, 1, 2, 4, 8, 16, 31},     {14, 8, 8, 8, 8, 8, 14},
    {F},                          {14, 2, 2, 2, 2, 2, 14},      {F},
    {0, 0, 0, 0, 0, 0, 31},
};
// Drawn for characters outside the table and for entries whose first row is F. No real row can be
// mistaken for F, since a row uses five bits and so ends at 31.
const uint8_t kFallback[7] = {14, 17, 2, 4, 4, 0, 4};

// The caller's frame, borrowed for one call. The pitch is in bytes and may exceed w * 4, so row
// steps through a byte pointer; stepping in pixels would move four times too far.
struct Target {
  uint32_t *pixels;
  int w, h, pitch;
  uint32_t *row(int y) const { return (uint32_t *)((uint8_t *)pixels + (size_t)y * (size_t)pitch); }
};

// Theme colours as 0xRRGGBB without alpha; rect adds the opaque top byte.
struct Colours {
  uint32_t panel, highlight, text, text_dim, border, frame_hover;
};

// Channels from 0 to 1 are rounded down: 0.5 gives 127, 1.0 gives 255.
uint32_t rgb_of(const ImVec4 &c) {
  const auto ch = [](float v) { return (uint32_t)std::floor(v * 255.0f) & 0xFF; };
  return ch(c.x) << 16 | ch(c.y) << 8 | ch(c.z);
}

// The rectangle is cut to the frame first, so callers may pass coordinates beyond its edges, and
// an empty overlap draws nothing. An alpha of 255 or more overwrites; a lower one blends with the
// pixel already there.
void rect(const Target &t, int x, int y, int w, int h, uint32_t rgb, int alpha) {
  const int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
  const int x1 = x + w > t.w ? t.w : x + w, y1 = y + h > t.h ? t.h : y + h;
  for (int yy = y0; yy < y1; yy++) {
    uint32_t *r = t.row(yy);
    for (int xx = x0; xx < x1; xx++) {
      if (alpha >= 255) {
        r[xx] = 0xFF000000u | rgb;
        continue;
      }
      // Integer blend per channel: 200 over 100 at alpha 128 gives (200 * 128 + 100 * 127) / 255 =
      // 150.
      uint32_t out = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (rgb >> shift) & 0xFF, old = (r[xx] >> shift) & 0xFF;
        out |= ((c * (uint32_t)alpha + old * (uint32_t)(255 - alpha)) / 255) << shift;
      }
      r[xx] = out;
    }
  }
}

// The bars lie inside the box and overlap at its corners, which does not show because they are
// opaque.
void outline(const Target &t, int x, int y, int w, int h, int thickness, uint32_t rgb) {
  rect(t, x, y, w, thickness, rgb, 255);
  rect(t, x, y + h - thickness, w, thickness, rgb, 255);
  rect(t, x, y, thickness, h, rgb, 255);
  rect(t, x + w - thickness, y, thickness, h, rgb, 255);
}

// Lower-case letters borrow the capitals, as the table ends at 95. The range test has to come
// before the lookup to keep the index within the 64 entries.
const uint8_t *glyph(unsigned char c) {
  if (c >= 'a' && c <= 'z') c = (unsigned char)(c - 'a' + 'A');
  if (c < 32 || c > 95 || kGlyphs[c - 32][0] == F) return kFallback;
  return kGlyphs[c - 32];
}

// Counts the same bytes that draw_text draws, so right-aligned text lands where it was measured.
// Each takes five columns and a blank one: "On" at scale 2 is 2 * 6 * 2 = 24 pixels.
int text_width(const char *text, int scale) {
  int n = 0;
  for (const unsigned char *p = (const unsigned char *)text; *p; p++) n += *p < 0x80;
  return n * 6 * scale;
}

// Stops before the first glyph that would cross right_limit, so text is cut between characters,
// not through one. Bytes from 0x80 up take no room.
void draw_text(const Target &t, int x, int y, int scale, uint32_t rgb, const char *text, int right_limit) {
  int pen = x;
  for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
    if (*p >= 0x80) continue;
    if (pen + 5 * scale > right_limit) return;
    const uint8_t *g = glyph(*p);
    for (int row = 0; row < 7; row++)
      for (int col = 0; col < 5; col++)
        if (g[row] & (16 >> col)) rect(t, pen + col * scale, y + row * scale, scale, scale, rgb, 255);
    pen += 6 * scale;
  }
}

void render_toast_argb(const PelmoraRuntimeUi *ui, const Target &t, const Colours &c, int a) {
  // The copy is cut at its newlines to get terminated lines; the menu's own text must stay whole
  // for the next frame.
  char body[320];
  std::snprintf(body, sizeof body, "%s", ui->toast_body);
  const char *lines[8];
  int n = 0;
  // A title uses one of the eight lines, leaving seven for the body; later lines are dropped.
  if (ui->toast_title[0]) lines[n++] = ui->toast_title;
  for (char *p = body; *p && n < 8;) {
    lines[n++] = p;
    char *nl = std::strchr(p, '\n');
    if (!nl) break;
    *nl = '\0';
    p = nl + 1;
  }
  int widest = 0;
  for (int i = 0; i < n; i++) widest = std::max(widest, text_width(lines[i], a));
  // Leaves 4 * a of padding around the text. Three lines at scale 2 give a height of 9 * 2 * 3 + 6
  // * 2 = 66.
  const int bw = std::min(8 * a + widest, t.w - 2 * a), bx = (t.w - bw) / 2, by = 4 * a, bh = 9 * a * n + 6 * a;
  rect(t, bx, by, bw, bh, c.panel, (int)(230.0f * ui->panel_opacity));
  // At scale 1, a / 2 would be 0 and the border would vanish.
  outline(t, bx, by, bw, bh, a == 1 ? 1 : a / 2, c.highlight);
  const bool titled = ui->toast_title[0] != 0;
  for (int i = 0; i < n; i++)
    draw_text(t, bx + 4 * a, 8 * a + 9 * a * i, a, i == 0 && titled ? c.highlight : c.text, lines[i], bx + bw - 4 * a);
}

/* The shown value of an item: ">" for an action, "?" when unreadable. */
std::string value_text(const PelmoraRuntimeUi *ui, const PelmoraRuntimeUiItem &item) {
  if (item.kind == PelmoraRuntimeUiKind_Action) return ">";
  int v = 0;
  if (!pelmora_runtime_ui_current_value(ui, &item, &v)) return "?";
  if (item.kind == PelmoraRuntimeUiKind_Toggle) return v ? "On" : "Off";
  if (item.kind == PelmoraRuntimeUiKind_Choice) {
    if (!item.choice_count || !item.choice_labels) return "?";
    // Listed values may have gaps or any order, so the label is found by search.
    if (item.choice_values) {
      for (size_t k = 0; k < item.choice_count; k++)
        if (item.choice_values[k] == v) return item.choice_labels[k];
      return "?";
    }
    // Widened so that the subtraction cannot overflow. With min 1, value 3 picks label 2.
    const long long k = (long long)v - item.min;
    return k >= 0 && (size_t)k < item.choice_count ? item.choice_labels[k] : "?";
  }
  return std::to_string(v);
}

}  // namespace

extern "C" void pelmora_runtime_ui_render_argb8888(PelmoraRuntimeUi *ui, uint32_t *pixels, int width, int height,
                                                   int pitch_bytes) {
  if (!ui || !pixels || width <= 0 || height <= 0 || pitch_bytes < width * 4) return;
  LauncherTheme theme;
  launcher_theme_by_name(&theme, ui->desc.system_id);
  const Colours c = {rgb_of(theme.panel),  rgb_of(theme.accent_text), rgb_of(theme.text),
                     rgb_of(theme.text_dim), rgb_of(theme.border),    rgb_of(theme.control_hover)};
  const Target t = {pixels, width, height, pitch_bytes};
  // Whole steps keep the font's dots square: a height of 480 gives 2, and 1080 gives 4.
  const int s = std::max(1, height / 224);
  if (!ui->open) {
    if (pelmora_runtime_ui_toast_visible(ui)) render_toast_argb(ui, t, c, s);
    return;
  }
  rect(t, 0, 0, width, height, 0, std::min(255, (int)(130.0f * ui->backdrop_dim / 0.5882353f)));
  const int pw = std::min(244 * s, width - 12 * s), px = (width - pw) / 2;
  rect(t, px, 6 * s, pw, height - 12 * s, c.panel, (int)(238.0f * ui->panel_opacity));
  outline(t, px, 6 * s, pw, height - 12 * s, s, c.highlight);
  const int L = px + 8 * s, R = px + pw - 8 * s;
  const char *title = ui->desc.title ? ui->desc.title : "Settings";
  draw_text(t, L, 14 * s, s, c.highlight, title, R);
  int down = 0;
  if (ui->desc.subtitle && *ui->desc.subtitle) {
    const int sw = text_width(ui->desc.subtitle, s);
    // A subtitle that cannot share the title's line with a gap of 4 * s drops 10 * s lower, and
    // the rule and the rows below move with it.
    if (text_width(title, s) + sw + 4 * s > pw - 16 * s) down = 10 * s;
    draw_text(t, std::max(L, R - sw), 14 * s + down, s, c.text_dim, ui->desc.subtitle, R);
  }
  rect(t, L, 30 * s + down, pw - 16 * s, s, c.border, 255);
  // At height 224 without the shift this is (224 - 34 - 38) / 15 = 10 rows.
  const int first_y = 38 * s + down, rows = std::max(1, (height - 34 * s - first_y) / (15 * s));
  const bool items = ui->in_section != 0;
  const size_t count = items ? pelmora_runtime_ui_section_item_count(ui, ui->section_index) : ui->section_count;
  const size_t hl = items ? ui->item_index : ui->section_index;
  // Scrolls just far enough to keep the highlight on the last row: with 10 rows and highlight 12,
  // the list starts at 3. The comparison also keeps the unsigned subtraction from wrapping.
  const size_t first = hl < (size_t)rows ? 0 : hl - (size_t)rows + 1;
  for (size_t i = first; i < count && i < first + (size_t)rows; i++) {
    const int y = first_y + (int)(i - first) * 15 * s;
    const bool on = i == hl;
    if (on) rect(t, px + 4 * s, y - 3 * s, pw - 8 * s, 15 * s, c.frame_hover, 255);
    if (!items) {
      draw_text(t, L, y, s, on ? c.text : c.text_dim, ui->sections[i], R - 12 * s);
      draw_text(t, R - 5 * s, y, s, on ? c.highlight : c.text_dim, ">", R + 5 * s);
      continue;
    }
    const PelmoraRuntimeUiItem *item = pelmora_runtime_ui_section_item(ui, ui->section_index, i);
    // A disabled item keeps the selection bar but stays dim.
    const bool lit = on && pelmora_runtime_ui_item_enabled(ui, item);
    const std::string value = value_text(ui, *item);
    // The value is placed first because its left edge decides where the label is cut.
    const int vx = R - text_width(value.c_str(), s);
    draw_text(t, vx, y, s, lit ? c.highlight : c.text_dim, value.c_str(), R);
    draw_text(t, L, y, s, lit ? c.text : c.text_dim, item->label ? item->label : "", vx - 8 * s);
  }
  rect(t, L, height - 38 * s, pw - 16 * s, s, c.border, 255);
  const PelmoraRuntimeUiItem *current = items ? pelmora_runtime_ui_section_item(ui, ui->section_index, hl) : nullptr;
  const char *footer = current && current->help && *current->help ? current->help
                                                                     : "UP/DOWN SELECT  LEFT/RIGHT CHANGE  ENTER ACCEPT";
  draw_text(t, L, height - 31 * s, s, c.text_dim, footer, R);
  if (ui->status_frames > 0) {
    draw_text(t, R - text_width(ui->status_text, s), height - 18 * s, s, c.highlight, ui->status_text, R);
    // Counted after drawing, so a count of 1 still shows the text once more.
    ui->status_frames--;
  }
  if (pelmora_runtime_ui_toast_visible(ui)) render_toast_argb(ui, t, c, s);
}

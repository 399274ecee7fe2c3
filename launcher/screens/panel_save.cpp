/* The dashboard's save panel on memory-card profiles: per slot the card's
   picture, its switch, its file name, the blocks in use with a strip of the 15 blocks,
   and buttons to choose a card image or create a new, blank one. */
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/panel_registry.h"
#include "launcher/screens/pickers.h"
#include "launcher/screens/ui_marks.h"
#include "launcher/window/launcher_pictures.h"

namespace {

// Two cards go side by side only when each can be at least this wide; a single column is never
// wider than this.
constexpr float kCardW = 300.0f;

/* The file-name part of the slot's path, or "Memory Card N". */
void card_name(const LauncherModel *m, int slot, char *out, size_t size) {
  const char *path = m->settings.memcard_path[slot];
  // Both slash styles count as separators, so "C:\cards\a.mcd" gives "a.mcd". An empty path, or
  // one that ends in a separator, leaves nothing after it and falls back to the numbered name;
  // slot 0 reads "Memory Card 1".
  const char *base = path;
  for (const char *p = path; *p; p++)
    if (*p == '/' || *p == '\\') base = p + 1;
  if (*base)
    std::snprintf(out, size, "%s", base);
  else
    std::snprintf(out, size, "%s %d", "Memory Card", slot + 1);
}

// The fields that Browse and New share. Browse passes kind 0 and New kind 1, and each adds its own
// on_done before handing the request over.
PickRequest card_request(int kind, const char *title, const char *filter) {
  PickRequest r;
  r.kind = kind;
  r.title = title;
  r.patterns = {"*.mcd", "*.mcr", "*.mc"};
  r.filter_label = filter;
  return r;
}

void mark_slot(const char *what, int slot) {
  char mark[32];
  std::snprintf(mark, sizeof mark, "memcard_%s_%d", what, slot);
  ui_item_mark(mark);
}

/* One slot; with `fill` the picture grows with the card's height and the
   buttons sit at its bottom. */
void draw_memcard_slot(LauncherModel *m, const LauncherTheme &t, int slot, bool fill) {
  // Both slots use the same button captions, so the slot number keeps their IDs apart.
  ImGui::PushID(slot);
  const bool enabled = m->settings.memcard_enabled[slot] > 0;
  const float w = ImGui::GetContentRegionAvail().x;
  // A filling card takes the smaller of two heights: the one that makes a 37:41 picture half the
  // card's width, and the height left after 110 pixels for the rows below. With 300 pixels of
  // width and 400 of height these are about 166 and 290, so 166 is used. The clamp keeps the
  // result between 92 and 200.
  const float kPictureH =
      fill ? std::clamp(std::min(0.5f * w * 41.0f / 37.0f, ImGui::GetContentRegionAvail().y - 110.0f), 92.0f, 200.0f)
           : 108.0f;
  // The text beside the picture and the strip below it are both placed from this corner, so
  // neither depends on where the other ends.
  const ImVec2 top = ImGui::GetCursorPos();
  /* The card's picture at its own aspect, or its space when absent. */
  const bool picture = g_memcard.id && g_memcard.width > 0 && g_memcard.height > 0;
  // The width follows the loaded picture's proportions. Without a picture the same 37:41 shape is
  // kept free, about 97 pixels wide at a height of 108, so the text doesn't shift.
  const float pic_w = picture ? kPictureH * (float)g_memcard.width / (float)g_memcard.height : 37.0f / 41.0f * kPictureH;
  image_fit(g_memcard, pic_w, kPictureH);
  ImGui::SetCursorPos(ImVec2(top.x + pic_w + 14.0f, top.y));
  ImGui::BeginGroup();
  bool on = enabled;
  if (ImGui::Checkbox("Enabled", &on)) launcher_model_toggle_memcard(m, slot);
  mark_slot("enabled", slot);
  // ImGui adds its own item spacing around the dummy, so one share is taken off: with
  // ItemSpacing.y at 4 the dummy is 6 high.
  ImGui::Dummy(ImVec2(0.0f, 10.0f - ImGui::GetStyle().ItemSpacing.y));
  char name[160];
  card_name(m, slot, name, sizeof name);
  ImGui::TextColored(enabled ? t.accent : t.text_dim, "%s", name);
  const uint16_t mask = launcher_model_memcard_blocks_used(m, slot);
  ImGui::Dummy(ImVec2(0.0f, 6.0f - ImGui::GetStyle().ItemSpacing.y));
  // Each set bit is a block in use, so a mask of binary 10110 reads "3 / 15".
  ImGui::TextColored(t.text_dim, "%d / 15", __builtin_popcount(mask));
  ImGui::EndGroup();

  ImGui::SetCursorPos(ImVec2(top.x, top.y + kPictureH + 14.0f));
  // A switched-off slot is faded to 40 percent from here down, but its buttons still work.
  // Multiplying by the current alpha keeps a fade that is already in force.
  ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * (enabled ? 1.0f : 0.4f));
  // The 56 pixels are the 14 gaps of 4 between 15 squares. A width of 300 gives squares of about
  // 16.3 pixels; from 326 on they stay at 18.
  const float c = std::min(18.0f, (w - 56.0f) / 15.0f);
  const ImVec2 s = ImGui::GetCursorScreenPos();
  ImDrawList *dl = ImGui::GetWindowDrawList();
  for (int i = 0; i < 15; i++) {
    const ImVec2 a(s.x + (float)i * (c + 4.0f), s.y), b(a.x + c, a.y + c);
    dl->AddRectFilled(a, b, ImGui::GetColorU32(mask >> i & 1 ? t.accent : t.control), 3.0f);
    dl->AddRect(a, b, ImGui::GetColorU32(t.border), 3.0f, 0, 1.0f);
  }
  // Shapes added to the draw list don't move the cursor, so this reserves the strip's area for the
  // layout.
  ImGui::Dummy(ImVec2(15.0f * c + 56.0f, c));
  // When filling, the gap takes all the height left except the button's 32 pixels, which puts the
  // buttons at the bottom, but it is at least 16.
  ImGui::Dummy(ImVec2(0.0f, fill ? std::max(16.0f, ImGui::GetContentRegionAvail().y - 32.0f) : 16.0f));
  const float bw = (w - t.space_s) / 2.0f;
  if (ImGui::Button("Browse", ImVec2(bw, 32.0f))) {
    PickRequest r = card_request(0, "Select memory card image", "PS1 memory card (.mcd .mcr .mc)");
    // The slot is captured by value, as the callback can run after the loop that drew the slot has
    // ended.
    r.on_done = [m, slot](const char *path) {
      if (path) launcher_model_set_memcard_path(m, slot, path);
    };
    ui_pick(m, std::move(r));
  }
  mark_slot("browse", slot);
  ImGui::SameLine(0.0f, t.space_s);
  if (ImGui::Button("New", ImVec2(bw, 32.0f))) {
    PickRequest r = card_request(1, "Create new memory card", "PS1 memory card (.mcd)");
    r.on_done = [m, slot](const char *path) {
      if (path) launcher_model_new_memcard(m, slot, path);
    };
    ui_pick(m, std::move(r));
  }
  mark_slot("new", slot);
  ImGui::PopStyleVar();
  ImGui::PopID();
}

}  // namespace

void panel_save_draw(LauncherModel *m, const LauncherTheme *theme) {
  const LauncherTheme &t = *theme;
  if (!m->profile || m->profile->save_kind != 2) return;
  const int n = 2;
  const float g = t.space_s, avail = ImGui::GetContentRegionAvail().x;
  // The gap is added to the available width because n cards have only n - 1 gaps. With a gap of 8,
  // 620 pixels give 628 / 308, so 2 columns, while 600 give 1.
  const int cols = std::clamp((int)((avail + g) / (g + kCardW)), 1, n);
  /* Two cards share the row, as wide as the panels above them. */
  const float w = cols == 2 ? (avail - g) / 2.0f : std::min(avail, kCardW);
  // The request to fill holds only with more than 180 pixels left; otherwise the cards size
  // themselves to their content. The decision is made once, before the loop, so both slots use the
  // same layout.
  const bool fill = g_save_fill_h = g_save_fill_h && ImGui::GetContentRegionAvail().y > 180.0f;
  for (int slot = 0; slot < n; slot++) {
    char outer[16], name[16];
    std::snprintf(outer, sizeof outer, "mcc%d", slot);
    std::snprintf(name, sizeof name, "mcp%d", slot);
    if (fill) {
      const ImGuiWindowFlags still = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
      ImGui::BeginChild(outer, ImVec2(w, ImGui::GetContentRegionAvail().y), false, ImGuiWindowFlags_NoBackground);
      if (ImGui::BeginChild(name, ImVec2(w, 0.0f), true, still)) draw_memcard_slot(m, t, slot, true);
      // EndChild is due even when BeginChild returns false, so both calls stand outside the
      // condition.
      ImGui::EndChild();
      ImGui::EndChild();
    } else {
      const bool shown = ImGuiCompat::BeginChildAutoHeight(name, w, true, ImGuiWindowFlags_NoScrollWithMouse);
      draw_memcard_slot(m, t, slot, false);
      ImGuiCompat::EndChildAutoHeight(name, shown);
    }
    if (slot + 1 == n) break;
    // With two columns slot 0 is followed on the same line; with one column the remainder is 0 and
    // a gap starts a new row.
    if ((slot + 1) % cols)
      ImGui::SameLine(0.0f, g);
    else
      ImGui::Dummy(ImVec2(0.0f, g));
  }
  // The request lasts for one draw only.
  g_save_fill_h = false;
}

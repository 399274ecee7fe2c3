/* The dashboard's controller panel: one small panel per visible player with
   its pad picture and mode, input source, "Configure" (the controller view of that
   player) and whether a source is assigned. */
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/netplay_screens.h"
#include "launcher/screens/ui_marks.h"
#include "launcher/window/launcher_pictures.h"

namespace {

// Draws a dot and a word, centred in `width` and in a row 32 high, the height of the "Configure"
// button beside it. The 18 added to the text width is the dot's 10 plus the gap of 8 that follows
// it.
void draw_connection(const LauncherModel *m, const LauncherTheme &t, int index, float width) {
  const bool connected = m->settings.player_source[index] != 0;
  const char *text = connected ? "connected" : "not assigned";
  const float text_w = ImGui::CalcTextSize(text).x + 18.0f;
  const float y = ImGui::GetCursorPosY();
  ImGui::SetCursorPos(ImVec2(ImGui::GetCursorPosX() + std::max(0.0f, (width - text_w) / 2.0f),
                             y + (32.0f - ImGui::GetTextLineHeight()) / 2.0f));
  // The draw list takes screen coordinates, unlike the window-relative cursor set above. Drawing
  // there does not move the layout, so the Dummy below reserves the dot's width.
  const ImVec2 o = ImGui::GetCursorScreenPos();
  const ImVec2 c(o.x + 5.0f, o.y + ImGui::GetTextLineHeight() / 2.0f);
  ImDrawList *dl = ImGui::GetWindowDrawList();
  // Filled against outlined keeps the two states apart without relying on colour.
  if (connected)
    dl->AddCircleFilled(c, 5.0f, ImGui::GetColorU32(t.ok), 16);
  else
    dl->AddCircle(c, 5.0f, ImGui::GetColorU32(t.text_dim), 16, 1.5f);
  ImGui::Dummy(ImVec2(10.0f, 0.0f));
  ImGui::SameLine(0.0f, 8.0f);
  ImGui::TextColored(connected ? t.ok : t.text_dim, "%s", text);
}

// Used when the profile brings no modes. The ids matter beyond this list: 1 is the mode blocked
// for keyboards and 2 selects the digital picture.
const LauncherPadMode kDefaultModes[2] = {{1, "Analog", 0}, {2, "D-Pad", 0}};

/* One button per mode, the player's own filled in the accent colour; a
   keyboard player without the profile's modes has no analog mode. */
void draw_pad_modes(LauncherModel *m, const LauncherTheme &t, int index) {
  const LauncherSystemProfile *prof = m->profile;
  const bool own = prof && prof->pad_modes && prof->pad_mode_count > 0;
  const LauncherPadMode *modes = own ? prof->pad_modes : kDefaultModes;
  // At most eight of the profile's modes get a button.
  const int count = own ? std::min(prof->pad_mode_count, 8) : 2;
  // The first player has slot 0; players after the first read slot 1.
  const int current = m->settings.pad_mode[index > 0 ? 1 : 0];
  const bool keyboard = m->settings.player_source[index] == 1;
  // The gaps come off before the division: 208 of room with two modes gives (208 - 4) / 2 = 102
  // for each button.
  const float w = (ImGui::GetContentRegionAvail().x - (float)(count - 1) * 4.0f) / (float)count;
  for (int i = 0; i < count; i++) {
    if (i) ImGui::SameLine(0.0f, 4.0f);
    // Source 1 is the keyboard. The block applies only to the default modes, because a profile's
    // own id 1 need not be analog.
    const bool on = modes[i].id == current, blocked = !own && keyboard && modes[i].id == 1;
    // The current mode keeps its accent fill even when blocked, as `on` is tested first. The four
    // pushes match the PopStyleColor(4) at the end of the loop body.
    ImGui::PushStyleColor(ImGuiCol_Button, on ? t.accent : t.control);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, on ? t.accent : blocked ? t.control : t.control_hover);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, blocked ? t.control : t.accent);
    ImGui::PushStyleColor(ImGuiCol_Text, on ? t.on_accent : blocked ? t.text_dim : t.text);
    ImGui::BeginDisabled(blocked);
    char mark[32];
    std::snprintf(mark, sizeof mark, "pad_mode_%d_%d", index, modes[i].id);
    if (ImGui::Button(modes[i].label, ImVec2(w, 28.0f))) launcher_model_set_pad_mode(m, index, modes[i].id);
    ui_item_mark(mark);
    ImGui::EndDisabled();
    ImGui::PopStyleColor(4);
  }
  ImGui::Dummy(ImVec2(0.0f, 6.0f));
}

/* The pad picture of the player's source and mode, centred; a keyboard
   player without the profile's own modes sees the digital pad. */
/* The 1-based seat of the local player in the lobby: the member of the
   local name, 1 when none is. */
int netplay_seat(const LauncherModel *m) {
  // The table is used unchecked, so callers must have made sure that np_table is not null, as
  // player_panel_title does.
  const PelmoraLauncherCNetplayCallbacks *t = np_table(m);
  const char *name = np_effective_name(m);
  if (!t->member_count || !t->member_get || !name[0]) return 1;
  const int n = t->member_count(t->user);
  for (int i = 0; i < n; i++) {
    PelmoraLauncherCNetplayMember mb{};
    // Seats count from 0, so seat 2 is returned as 3. A member with a negative seat gets its place
    // in the list instead, and the first member with the name wins.
    if (t->member_get(t->user, i, &mb) && std::strcmp(mb.name, name) == 0) return mb.seat >= 0 ? mb.seat + 1 : i + 1;
  }
  return 1;
}

void draw_pad_picture(const LauncherModel *m, int index) {
  const LauncherSystemProfile *prof = m->profile;
  const bool analog_picture = prof && prof->pad_image_analog && *prof->pad_image_analog;
  const bool own_modes = prof && prof->pad_modes && prof->pad_mode_count > 0;
  const bool keyboard = m->settings.player_source[index] == 1;
  // The first match decides. Without an analog picture in the profile the general pad is shown; a
  // keyboard on the default modes gets the digital pad even if its stored mode is 1; otherwise
  // mode 2 is digital and other modes are analog.
  const LauncherTexture &pic = !analog_picture ? g_pad
                               : keyboard && !own_modes ? g_pad_digital
                               : m->settings.pad_mode[index > 0 ? 1 : 0] == 2 ? g_pad_digital
                                                                              : g_pad_analog;
  const bool present = pic.id && pic.width > 0 && pic.height > 0;
  // Worked out only to centre the picture, with the same 120 by 78 box that image_fit gets: a 240
  // by 100 picture scales by min(0.5, 0.78) = 0.5 and is 120 wide.
  const float scale = present ? std::min(120.0f / (float)pic.width, 78.0f / (float)pic.height) : 1.0f;
  const float w = present ? scale * (float)pic.width : 120.0f;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - w) / 2.0f));
  image_fit(pic, 120.0f, 78.0f);
  ImGui::Dummy(ImVec2(0.0f, 6.0f));
}

void draw_player_panel(LauncherModel *m, const LauncherTheme &t, int index, float width) {
  char name[24];
  std::snprintf(name, sizeof name, "player%d", index);
  const bool shown = ImGuiCompat::BeginChildAutoHeight(name, width, true, ImGuiWindowFlags_NoScrollWithMouse);
  // The panels repeat labels such as "Configure" and "##src"; the player index in the ID keeps
  // their widgets apart.
  ImGui::PushID(index);
  char title[48];
  player_panel_title(m, index, title, sizeof title);
  eyebrow_tracked(title);
  draw_pad_picture(m, index);
  if (m->game.pad_modes_offered && m->game.per_player_pad_modes) draw_pad_modes(m, t, index);
  draw_source_combo(m, index, "##src");
  ImGui::Dummy(ImVec2(0.0f, 4.0f));
  // The button and the connection state share the row, each with half of what the gap leaves.
  const float half = (ImGui::GetContentRegionAvail().x - t.space_s) / 2.0f;
  if (ImGui::Button("Configure", ImVec2(half, 32.0f))) launcher_model_open_config(m, index);
  char mark[24];
  std::snprintf(mark, sizeof mark, "configure_%d", index);
  ui_item_mark(mark);
  ImGui::SameLine(0.0f, t.space_s);
  draw_connection(m, t, index, half);
  if (index < launcher_model_pak_ports(m)) {
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    pak_kind_picker(m, index, ImGui::GetContentRegionAvail().x);
  }
  ImGui::PopID();
  ImGuiCompat::EndChildAutoHeight(name, shown);
}

}  // namespace

void player_panel_title(const LauncherModel *m, int index, char *buf, size_t size) {
  // With netplay offered, the first local player is titled by lobby seat, so seat index 2 reads
  // "PLAYER 3 / NETPLAY". The seat falls back to 1 when the name is not found. Other players keep
  // their local number.
  if (index == 0 && np_table(m))
    std::snprintf(buf, size, "%s %d / %s", "PLAYER", netplay_seat(m), "NETPLAY");
  else
    std::snprintf(buf, size, "%s %d", "PLAYER", index + 1);
}

void panel_controller_draw(LauncherModel *m, const LauncherTheme *theme) {
  const LauncherTheme &t = *theme;
  if (m->game.controller_panel_hidden) return;
  const int n = std::clamp(launcher_model_visible_player_count(m), 1, 8);
  const float g = t.space_m, avail = ImGui::GetContentRegionAvail().x;
  // Fits as many columns of at least 300 as possible, never more than there are players. The extra
  // gap in the sum makes up for the last column having none: with 1000 of room and a gap of 16,
  // 1016 / 316 gives 3 columns, each (1000 - 32) / 3 = 322.7 wide.
  const int cols = std::clamp((int)((avail + g) / (300.0f + g)), 1, n);
  float w = (avail - (float)(cols - 1) * g) / (float)cols;
  if (w < 1.0f) w = avail;
  for (int i = 0; i < n; i++) {
    draw_player_panel(m, t, i, w);
    // Leaves before the spacing, so no SameLine or gap trails the last panel.
    if (i + 1 == n) break;
    // With three columns, panels 1 and 2 keep the line open and panel 3 ends the row.
    if ((i + 1) % cols)
      ImGui::SameLine(0.0f, g);
    else
      ImGui::Dummy(ImVec2(0.0f, g));
  }
}

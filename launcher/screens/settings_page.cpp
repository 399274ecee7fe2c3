// The settings view: the panels the profile lists, the display panel on the
// left and the others stacked on the right, in one column when the window is
// too narrow. A panel is a one-cell bordered table as tall as its content.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/panel_registry.h"

bool settings_panel_begin(const char *id) {
  const float pad = g_th ? g_th->space_m : 12.0f;
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(pad, pad / 2.0f));
  if (!ImGui::BeginTable(id, 1, ImGuiTableFlags_BordersOuter | ImGuiTableFlags_PadOuterX)) {
    ImGui::PopStyleVar();
    return false;
  }
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  ImGui::Dummy(ImVec2(ImGui::GetContentRegionAvail().x, pad / 2.0f)); /* the panel spans its cell */
  return true;
}

void settings_panel_end(const LauncherTheme &t) {
  ImGui::Dummy(ImVec2(0.0f, t.space_s));
  ImGui::EndTable();
  ImGui::PopStyleVar();
}

namespace {

/* Any display choice beyond the basic ones: the display panel is then as tall as its content. */
bool display_rich(const LauncherModel *m) {
  const PelmoraLauncherCGameInfo &g = m->game;
  return g.window_size_offered || launcher_model_renderer_offered(m) || g.internal_resolution_offered ||
         g.antialiasing_offered || g.texture_filter_offered || g.screen_kind_offered || g.scanlines_offered ||
         g.fmv_filter_offered || g.frame_interpolation_offered || g.skip_fmv_offered || g.perspective_offered ||
         g.rewind_offered || g.aspect_count > 0 || g.aspect_row_offered || g.shader_offered ||
         g.scaling_filter_offered || g.affine_filter_offered || g.frame_blend_offered || g.vsync_offered ||
         g.run_ahead_offered || g.layout_count > 0 || g.integer_scale_offered || g.hdpack_offered;
}

bool audio_rich(const LauncherModel *m) {
  return m->game.spu_hq_offered || m->game.language_count > 0 || m->game.audio_device_count > 0;
}

/* The bottom edge of the last item in the window's content coordinates. */
float item_bottom() {
  return ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y + ImGui::GetScrollY();
}

/* The first Tab on the page since it was opened, when nothing has the
   keyboard focus yet: it goes to the page's first control (the columns are
   child windows, which the window's own tabbing does not enter). */
bool first_tab_on_page() {
  static int s_last_frame = -2;
  static bool s_waiting = false;
  const int frame = ImGui::GetFrameCount();
  if (frame != s_last_frame + 1) s_waiting = true; /* the page was not drawn last frame: just opened */
  s_last_frame = frame;
  if (ImGui::IsAnyItemFocused()) s_waiting = false; /* a click chose where Tab goes on from */
  if (!s_waiting || !ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Tab), false) || ImGui::GetIO().KeyShift)
    return false;
  s_waiting = false;
  return true;
}

/* A transparent column child `w` wide holding `panel`: 240 tall when `fixed`,
   else as tall as its content; with `focus` the panel's first control takes
   the keyboard focus. */
void column_child(const char *id, float w, bool fixed, const LauncherPanel *panel, LauncherModel *m,
                  const LauncherTheme &t, bool focus = false) {
  if (fixed) {
    ImGui::BeginChild(id, ImVec2(w, 240.0f), false, ImGuiWindowFlags_NoBackground);
    if (focus) ImGui::SetKeyboardFocusHere();
    panel_draw(panel, m, t);
    ImGui::EndChild();
    return;
  }
  const bool visible = ImGuiCompat::BeginChildAutoHeight(id, w, false, ImGuiWindowFlags_NoBackground);
  if (visible && focus) ImGui::SetKeyboardFocusHere();
  if (visible) panel_draw(panel, m, t);
  ImGuiCompat::EndChildAutoHeight(id, visible);
}

}  // namespace

void draw_settings(LauncherModel *m, const LauncherTheme &t) {
  const float gap = t.space_m, avail = ImGui::GetContentRegionAvail().x;
  const float min_col = ImGui::CalcTextSize("Affine background smoothing").x + 150.0f + 3.0f * gap;
  const float half = (avail - gap) / 2.0f;
  const bool two = half >= min_col;
  const float col_w = two ? half : avail;
  const char *const *list = m->profile ? m->profile->settings_panels : nullptr;
  const LauncherPanel *video = find_composed(list, "video", m), *audio = find_composed(list, "audio", m),
                      *hotkeys = find_composed(list, "hotkeys", m);
  const bool psx = m->profile && m->profile->id && std::strcmp(m->profile->id, "psx") == 0;
  const float x0 = ImGui::GetCursorPosX(), top = ImGui::GetCursorPosY();
  float left_bottom = top, right_x = x0, right_bottom = top;
  const bool tab = first_tab_on_page();
  if (video) {
    column_child("set_l", col_w, two && !display_rich(m), video, m, t, tab);
    left_bottom = item_bottom();
  }
  if (audio) {
    if (two && video)
      ImGui::SameLine(0.0f, gap);
    else
      ImGui::SetCursorPos(ImVec2(x0, two || !video ? top : left_bottom + gap));
    right_x = ImGui::GetCursorPosX();
    column_child("set_r", col_w, two && !audio_rich(m), audio, m, t);
    right_bottom = item_bottom();
  }
  bool placed = false;
  for (const char *const *n = list; n && *n; n++) {
    if (!**n || !std::strcmp(*n, "video") || !std::strcmp(*n, "audio")) continue;
    const bool is_hotkeys = std::strcmp(*n, "hotkeys") == 0;
    if (is_hotkeys && !psx) continue;
    const LauncherPanel *row = find_composed(list, *n, m);
    if (!row || (row->column != 1 && !is_hotkeys)) continue;
    if (!audio) {
      panel_draw(row, m, t);
      continue;
    }
    char id[48];
    std::snprintf(id, sizeof id, "set_r_%s", *n);
    ImGui::SetCursorPos(ImVec2(right_x, right_bottom + gap));
    column_child(id, col_w, false, row, m, t);
    right_bottom = item_bottom();
    placed = true;
  }
  if (audio && placed) ImGui::SetCursorPos(ImVec2(x0, std::max(left_bottom, right_bottom) + gap));
  if (hotkeys && !psx) panel_draw(hotkeys, m, t);
}

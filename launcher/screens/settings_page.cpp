// The settings view: the display panel on the left, audio, system and the
// hotkeys stacked on the right, in one column when the window is too narrow. A panel
// is a one-cell bordered table as tall as its content.
#include <imgui.h>

#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"

bool settings_panel_begin(const char *id) {
  const float pad = g_th ? g_th->space_m : 12.0f;
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(pad, pad / 2.0f));
  if (!ImGui::BeginTable(id, 1, ImGuiTableFlags_BordersOuter | ImGuiTableFlags_PadOuterX)) {
    ImGui::PopStyleVar();
    return false;
  }
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  ImGui::Dummy(ImVec2(0.0f, pad / 2.0f));
  return true;
}

void settings_panel_end(const LauncherTheme &t) {
  ImGui::Dummy(ImVec2(0.0f, t.space_s));
  ImGui::EndTable();
  ImGui::PopStyleVar();
}

void draw_settings(LauncherModel *m, const LauncherTheme &t) {
  const float gap = t.space_m, avail = ImGui::GetContentRegionAvail().x;
  const float min_col = ImGui::CalcTextSize("Affine background smoothing").x + 150.0f + 3.0f * gap;
  const float half = (avail - gap) / 2.0f;
  const bool two = half >= min_col;
  const float col_w = two ? half : avail;
  const float col_h = two ? ImGui::GetContentRegionAvail().y : 0.0f;
  ImGui::BeginChild("set_l", ImVec2(col_w, col_h), false, ImGuiWindowFlags_NoBackground);
  panel_video_draw(m, t);
  if (!two) {
    ImGui::Dummy(ImVec2(0.0f, gap));
    panel_audio_draw(m, t);
    if (launcher_model_bios_applies(m)) {
      ImGui::Dummy(ImVec2(0.0f, gap));
      panel_system_draw(m, t);
    }
  }
  if (!two) {
    ImGui::Dummy(ImVec2(0.0f, gap));
    panel_hotkeys_draw(m, t);
  }
  ImGui::EndChild();
  if (!two) return;
  ImGui::SameLine(0.0f, gap);
  ImGui::BeginChild("set_r", ImVec2(col_w, col_h), false, ImGuiWindowFlags_NoBackground);
  panel_audio_draw(m, t);
  if (launcher_model_bios_applies(m)) {
    ImGui::Dummy(ImVec2(0.0f, gap));
    panel_system_draw(m, t);
  }
  ImGui::Dummy(ImVec2(0.0f, gap));
  panel_hotkeys_draw(m, t);
  ImGui::EndChild();
}

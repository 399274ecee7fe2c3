#include <imgui.h>

#include "launcher/launcher_skip.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/ui_marks.h"
#include "launcher/screens/launcher_screens.h"

namespace {

/* Why PLAY is disabled, the first reason that applies. */
const char *play_blocked_reason(const LauncherModel *m) {
  if (launcher_model_bios_missing(m)) return "Select a valid BIOS first (or Use OpenBIOS when this build allows it).";
  if (!m->medium_selected) return "Select a valid Disc first";
  if (m->profile && m->profile->disc_media && m->disc_verdict_pending) return "Select a verified Disc first";
  if (m->job_running) return "Wait for the current setup job to finish";
  return "Select a valid Disc first";
}

/* The call-to-action button: accent filled, with an arrow. */
bool neon_cta(const char *id_label, const ImVec2 &size, bool enabled, const LauncherTheme &t) {
  ImGui::PushStyleColor(ImGuiCol_Button, t.accent);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, t.accent_text);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, t.accent_deep);
  ImGui::BeginDisabled(!enabled);
  const bool pressed = ImGui::Button(id_label, size);
  ImGui::EndDisabled();
  ImGui::PopStyleColor(3);
  return pressed && enabled;
}

}  // namespace

void draw_footer(LauncherModel *m, const LauncherTheme &t) {
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float x0 = ImGui::GetCursorPosX(), y = ImGui::GetCursorPosY();
  const float w = ImGui::GetContentRegionAvail().x;
  ImDrawList *dl = ImGui::GetWindowDrawList();
  const ImVec4 a(t.border.x, t.border.y, t.border.z, t.border.w * 0.2f);
  const ImVec4 b(t.accent_text.x, t.accent_text.y, t.accent_text.z, t.accent_text.w * 0.7f);
  dl->AddRectFilledMultiColor(start, ImVec2(start.x + w, start.y + 1.5f), ImGui::GetColorU32(a), ImGui::GetColorU32(b),
                              ImGui::GetColorU32(b), ImGui::GetColorU32(a));
  const float row_y = y + 1.5f + 22.25f;
  const float right = x0 + w;

  if (m->view == LAUNCHER_VIEW_DASHBOARD) {
    ImGui::SetCursorPos(ImVec2(x0, row_y + (46.0f - ImGui::GetFrameHeight()) / 2.0f));
    bool skip = m->settings.skip_launcher != 0;
    const bool clicked = ImGui::Checkbox("Skip launcher on boot", &skip);
    ui_item_mark("skip_launcher");
    if (clicked) launcher_model_request_skip_toggle(m);
  }
  ImGui::SetCursorPos(ImVec2(right - 210.0f - 12.0f - 170.0f, row_y));
  if (ImGui::Button("QUIT", ImVec2(170.0f, 46.0f))) m->action = 2;

  const bool enabled = launcher_model_can_launch(m) || launcher_model_bios_blocks_play(m);
  ImGui::SetCursorPos(ImVec2(right - 210.0f, row_y));
  if (neon_cta("PLAY  >##play", ImVec2(210.0f, 46.0f), enabled, t)) {
    if (launcher_model_bios_blocks_play(m))
      launcher_model_bios_play_prompt(m);
    else
      m->action = 1;
  }
  if (!enabled) ImGuiCompat::SetItemTooltip(play_blocked_reason(m));
  ImGui::SetItemDefaultFocus();
}

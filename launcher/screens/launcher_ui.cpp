#include <imgui.h>

#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/ui_marks.h"

namespace {

ImU32 col(const ImVec4 &c, float alpha_scale = 1.0f) {
  return ImGui::GetColorU32(ImVec4(c.x, c.y, c.z, c.w * alpha_scale));
}

void draw_background(const LauncherTheme &t) {
  const ImGuiViewport *vp = ImGui::GetMainViewport();
  ImDrawList *dl = ImGui::GetBackgroundDrawList();
  const ImVec2 p = vp->Pos, s = vp->Size;
  const float split = p.y + 0.42f * s.y;
  dl->AddRectFilledMultiColor(p, ImVec2(p.x + s.x, split), col(t.bg), col(t.bg), col(t.bg_alt), col(t.bg_alt));
  dl->AddRectFilledMultiColor(ImVec2(p.x, split), ImVec2(p.x + s.x, p.y + s.y), col(t.bg_alt), col(t.bg_alt), col(t.bg),
                              col(t.bg));
  dl->AddRectFilledMultiColor(p, ImVec2(p.x + s.x, p.y + 90.0f), col(t.accent, 0.1f), col(t.accent, 0.1f),
                              col(t.accent, 0.0f), col(t.accent, 0.0f));
}

void draw_header(LauncherModel *m, const LauncherTheme &t) {
  const float start_y = ImGui::GetCursorPosY();
  ImGui::BeginGroup();
  ImGui::SetWindowFontScale(1.55f);
  ImGui::TextUnformatted(m->game.title ? m->game.title : "(null)");
  ImGui::SetWindowFontScale(1.0f);
  if (m->game.system_name && *m->game.system_name) ImGui::TextColored(t.text_dim, "%s", m->game.system_name);
  ImGui::EndGroup();
  const float below = ImGui::GetCursorPosY();

  const float right = ImGui::GetWindowContentRegionMax().x;
  ImGui::SetCursorPosY(start_y + 6.0f);
  if (m->view == LAUNCHER_VIEW_DASHBOARD) {
    ImGui::SetCursorPosX(right - 110.0f);
    if (ImGui::Button("Settings", ImVec2(110.0f, 34.0f))) launcher_model_set_view(m, LAUNCHER_VIEW_SETTINGS);
    ui_item_mark("settings");
  } else if (m->view != LAUNCHER_VIEW_LOBBY) {
    ImGui::SetCursorPosX(right - 110.0f);
    if (ImGui::Button("< Back", ImVec2(110.0f, 34.0f))) {
      const bool netplay = m->view == LAUNCHER_VIEW_NETPLAY || m->view == LAUNCHER_VIEW_SIGN_IN;
      launcher_model_set_view(m, netplay ? LAUNCHER_VIEW_NETPLAY_MODE : LAUNCHER_VIEW_DASHBOARD);
    }
  }
  ImGui::SetCursorPosY(below);
  ImGui::Dummy(ImVec2(0.0f, 8.0f));

  /* The accent rule with a soft glow around its left half. */
  const ImVec2 q = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x;
  ImDrawList *dl = ImGui::GetWindowDrawList();
  for (int i = 3; i >= 1; i--) {
    const float g = 2.0f * (float)i;
    dl->AddRectFilled(ImVec2(q.x - g, q.y - g), ImVec2(q.x + w / 2.0f + g, q.y + 2.0f + g),
                      col(t.accent_text, (float)(4 - i) * 0.05f / 3.0f), g);
  }
  dl->AddRectFilledMultiColor(q, ImVec2(q.x + w, q.y + 2.0f), col(t.accent_text, 0.9f), col(t.accent_text, 0.15f),
                              col(t.accent_text, 0.15f), col(t.accent_text, 0.9f));
  ImGui::Dummy(ImVec2(w, 2.0f));
  ImGui::Dummy(ImVec2(0.0f, 12.0f));
}

}  // namespace

void draw_dashboard(LauncherModel *m, const LauncherTheme &t, int window_width) {
  if (window_width <= 819) {
    draw_game_panel(m, t, false);
    return;
  }
  ImGui::BeginChild("dash_l", ImVec2(400.0f, 0.0f), false, ImGuiWindowFlags_NoBackground);
  draw_game_panel(m, t, true);
  ImGui::EndChild();
  ImGui::SameLine(0.0f, t.space_m);
  ImGui::BeginChild("dash_r", ImVec2(0.0f, 0.0f), false, ImGuiWindowFlags_NoBackground);
  if (!m->game.controller_panel_hidden) {
    eyebrow_tracked("CONTROLLERS");
    panel_controller_draw(m, t);
    ImGui::Dummy(ImVec2(0.0f, t.space_m));
  }
  if (m->profile && m->profile->save_kind == 2) {
    eyebrow_tracked("MEMORY CARDS");
    panel_save_draw(m, t);
  }
  ImGui::EndChild();
}

void draw_ui(LauncherModel *m, const LauncherTheme &t, int window_width) {
  draw_background(t);
  const ImGuiViewport *vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoTitleBar |
                                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_NoBringToFrontOnFocus;
  ImGui::Begin("##launcher", nullptr, flags);
  draw_header(m, t);
  const float body_h = ImGui::GetContentRegionAvail().y - 92.0f;
  ImGui::BeginChild("body", ImVec2(0.0f, body_h > 80.0f ? body_h : 80.0f), false, ImGuiWindowFlags_NoBackground);
  if (m->view == LAUNCHER_VIEW_DASHBOARD) draw_dashboard(m, t, window_width);
  if (m->view == LAUNCHER_VIEW_CONTROLLER) draw_controller_config(m, t);
  if (m->view == LAUNCHER_VIEW_SETTINGS) panel_hotkeys_draw(m, t);
  ImGui::EndChild();
  draw_footer(m, t);
  ImGui::End();
}

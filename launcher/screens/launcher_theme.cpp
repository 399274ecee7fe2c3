#include "launcher/screens/launcher_theme.h"

const LauncherTheme &launcher_theme_default() {
  static const LauncherTheme theme = {
      {0.055f, 0.063f, 0.086f, 1.0f}, {0.086f, 0.098f, 0.137f, 1.0f}, {0.098f, 0.110f, 0.149f, 0.92f},
      {0.137f, 0.153f, 0.204f, 1.0f}, {0.235f, 0.259f, 0.333f, 1.0f}, {0.910f, 0.922f, 0.949f, 1.0f},
      {0.604f, 0.627f, 0.690f, 1.0f}, {0.310f, 0.533f, 0.957f, 1.0f}, {0.467f, 0.651f, 1.0f, 1.0f},
      {0.122f, 0.212f, 0.431f, 1.0f}, {0.341f, 0.820f, 0.510f, 1.0f}, {0.957f, 0.737f, 0.290f, 1.0f},
      {0.0f, 0.0f, 0.0f, 0.35f},      6.0f,                           14.0f,
  };
  return theme;
}

void launcher_theme_apply(const LauncherTheme &t) {
  ImGuiStyle &s = ImGui::GetStyle();
  s.WindowRounding = 0.0f;
  s.ChildRounding = 6.0f;
  s.FrameRounding = 4.0f;
  s.ChildBorderSize = 1.0f;
  s.WindowPadding = ImVec2(18.0f, 14.0f);
  ImVec4 *c = s.Colors;
  c[ImGuiCol_Text] = t.text;
  c[ImGuiCol_TextDisabled] = t.text_dim;
  c[ImGuiCol_WindowBg] = t.bg;
  c[ImGuiCol_ChildBg] = t.panel;
  c[ImGuiCol_PopupBg] = t.panel_raised;
  c[ImGuiCol_Border] = t.border;
  c[ImGuiCol_FrameBg] = t.panel_raised;
  c[ImGuiCol_Button] = t.panel_raised;
  c[ImGuiCol_ButtonHovered] = t.accent_deep;
  c[ImGuiCol_ButtonActive] = t.accent;
  c[ImGuiCol_CheckMark] = t.accent_text;
  c[ImGuiCol_Separator] = t.border;
  c[ImGuiCol_Header] = t.accent_deep;
  c[ImGuiCol_HeaderHovered] = t.accent;
}

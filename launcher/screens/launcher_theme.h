/* The launcher's colours and spacings. */
#ifndef MORV_LAUNCHER_SCREENS_LAUNCHER_THEME_H
#define MORV_LAUNCHER_SCREENS_LAUNCHER_THEME_H

#include <imgui.h>

struct LauncherTheme {
  ImVec4 bg, bg_alt, panel, panel_raised, border;
  ImVec4 text, text_dim, accent, accent_text, accent_deep;
  ImVec4 ok, warn, shadow;
  float space_xs, space_m;
};

/* The default palette. */
const LauncherTheme &launcher_theme_default();
/* The colours into ImGui's style. */
void launcher_theme_apply(const LauncherTheme &theme);

#endif

/* The launcher's palette and metrics, one theme per console family, chosen
   by the system id of the running game. Plain data. */
#ifndef MORV_LAUNCHER_SCREENS_LAUNCHER_THEME_H
#define MORV_LAUNCHER_SCREENS_LAUNCHER_THEME_H

#include <imgui.h>
#include <stdint.h>

struct LauncherTheme {
  ImVec4 bg, bg_alt, panel, panel_raised, control, control_hover, border;
  ImVec4 accent, accent_deep, on_accent, accent_text, text, text_dim;
  ImVec4 ok, warn, focus, shadow;
  float space_xs, space_s, space_m, space_l;
  float radius_s, radius_l;
  float row_h;
  float font_px;
  float bar_h, icon_px;
  float focus_width;
  int32_t scanlines; /* 1 px shadow lines every 3 px over the window */
};

/* Fills `out` for `system_id` (null or unknown: the default theme). */
LauncherTheme *launcher_theme_by_name(LauncherTheme *out, const char *system_id);
/* Spacing, rounding and colours into ImGui's style. */
void launcher_theme_apply(const LauncherTheme &theme);

#endif

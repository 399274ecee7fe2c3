/* The controller page's mouse settings of hosts that offer mouse input:
   its sensitivity, inverted axes and the controls its three buttons press;
   the gyroscope's gain of hosts that offer motion input; and the light gun
   the mouse stands in for on hosts that offer one. */
#include <algorithm>

#include "launcher/launcher_binds_other.h"
#include "launcher/launcher_model.h"

extern "C" {

void launcher_model_set_mouse_sensitivity(LauncherModel *m, float sensitivity) {
  if (m) m->settings.mouse_sensitivity = std::clamp(sensitivity, 0.01f, 0.5f);
}

void launcher_model_set_gyro_sensitivity(LauncherModel *m, float sensitivity) {
  if (m && m->game.gyro_offered) m->settings.gyro_sensitivity = std::clamp(sensitivity, 0.25f, 4.0f);
}

void launcher_model_toggle_mouse_invert_x(LauncherModel *m) {
  if (m) m->settings.mouse_invert_x = !m->settings.mouse_invert_x;
}

void launcher_model_toggle_mouse_invert_y(LauncherModel *m) {
  if (m) m->settings.mouse_invert_y = !m->settings.mouse_invert_y;
}

void launcher_model_set_mouse_bind(LauncherModel *m, int button, int control) {
  if (m && button >= 0 && button < 3) m->settings.mouse_bind[button] = control < 0 ? -1 : control;
}

void launcher_model_toggle_zapper_mouse(LauncherModel *m) {
  if (!m || !m->game.light_gun_offered) return;
  m->zapper_mouse = !m->zapper_mouse;
  launcher_binds_set_zapper(m, m->zapper_mouse, m->zapper_crosshair);
}

void launcher_model_toggle_zapper_crosshair(LauncherModel *m) {
  if (!m || !m->game.light_gun_offered) return;
  m->zapper_crosshair = !m->zapper_crosshair;
  launcher_binds_set_zapper(m, m->zapper_mouse, m->zapper_crosshair);
}

}  // extern "C"

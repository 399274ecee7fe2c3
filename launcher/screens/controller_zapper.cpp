/* The controller view's light-gun region, on hosts that offer a light gun:
   whether the mouse is the Zapper and whether a crosshair is drawn. */
#include <imgui.h>

#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/ui_marks.h"

void draw_zapper_region(LauncherModel *m, const LauncherTheme &t) {
  if (!m->game.light_gun_offered) return;
  ImGui::TextColored(t.accent, "ZAPPER (LIGHT GUN)");
  ImGui::Spacing();
  ImGui::TextColored(t.text_dim, "The mouse is the Zapper: move to aim, left-click to fire.");
  ImGui::Dummy(ImVec2(0.0f, 4.0f));
  bool mouse = m->zapper_mouse != 0, crosshair = m->zapper_crosshair != 0;
  if (ImGui::Checkbox("Mouse acts as the Zapper", &mouse)) launcher_model_toggle_zapper_mouse(m);
  ui_item_mark("zapper_mouse");
  if (ImGui::Checkbox("Show crosshair (hides the OS cursor)", &crosshair)) launcher_model_toggle_zapper_crosshair(m);
  ui_item_mark("zapper_crosshair");
}

/* The controller view's mouse region, for a keyboard player of a host that
   offers mouse input: sensitivity, inverted axes and what each mouse
   button presses. */
#include <imgui.h>

#include <cstdio>

#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/ui_marks.h"

namespace {

// The row number is also the index into the saved mouse bindings, so the order here must match
// theirs.
const char *const kMouseRows[3] = {"Left click", "Right click", "Middle click"};

/* The name of `control`, "None" outside the profile's controls. */
const char *control_name(const LauncherModel *m, int control) {
  // The range test covers -1, the value stored for an unbound button, and an index beyond the
  // current profile's controls. A missing profile gives "None" as well.
  return m->profile && control >= 0 && control < m->profile->pad_button_count ? m->profile->pad_buttons[control].label
                                                                              : "None";
}

void draw_button_row(LauncherModel *m, const LauncherTheme &t, int row) {
  char mark[32];
  // The three rows use the same combo id, "##mbtn"; the pushed row number keeps them apart. The
  // items inside are separated by control number in the same way, so equal labels do not clash.
  ImGui::PushID(row);
  row_label(kMouseRows[row], t, 0.0f);
  ImGui::SetNextItemWidth(200.0f);
  const int bound = m->settings.mouse_bind[row];
  const bool open = ImGui::BeginCombo("##mbtn", control_name(m, bound));
  std::snprintf(mark, sizeof mark, "mouse_bind_%d", row);
  ui_item_mark(mark);
  if (open) {
    if (ImGui::Selectable("None", bound < 0)) launcher_model_set_mouse_bind(m, row, -1);
    ui_item_mark("mouse_bind_none");
    // Without a profile the list offers "None" alone.
    const int count = m->profile ? m->profile->pad_button_count : 0;
    for (int c = 0; c < count; c++) {
      ImGui::PushID(c);
      if (ImGui::Selectable(m->profile->pad_buttons[c].label, bound == c)) launcher_model_set_mouse_bind(m, row, c);
      std::snprintf(mark, sizeof mark, "mouse_bind_item_%d", c);
      ui_item_mark(mark);
      ImGui::PopID();
    }
    // EndCombo belongs to an open combo only, so it stays inside this branch, while PopID below
    // runs in both cases.
    ImGui::EndCombo();
  }
  ImGui::PopID();
}

}  // namespace

void draw_mouse_region(LauncherModel *m, const LauncherTheme &t, int player) {
  // Source 1 is the keyboard player. The settings edited below are not indexed by player, so they
  // are shared by whichever players use the keyboard.
  if (!m->game.mouse_offered || m->settings.player_source[player] != 1) return;
  const bool visible = ImGuiCompat::BeginChildAutoHeight("cfg_mouse", 0.0f, true);
  eyebrow_tracked("MOUSE");
  row_label("Sensitivity", t, 0.0f);
  ImGui::SetNextItemWidth(200.0f);
  float sensitivity = m->settings.mouse_sensitivity;
  if (ImGui::SliderFloat("##msens", &sensitivity, 0.01f, 0.5f, "%.2f"))
    launcher_model_set_mouse_sensitivity(m, sensitivity);
  ui_item_mark("mouse_sensitivity");
  // The checkboxes work on copies read afresh each frame. A click calls the model's toggle, which
  // takes no value, so it must be called once per click.
  bool invert_x = m->settings.mouse_invert_x != 0, invert_y = m->settings.mouse_invert_y != 0;
  if (ImGui::Checkbox("Invert X", &invert_x)) launcher_model_toggle_mouse_invert_x(m);
  ui_item_mark("mouse_invert_x");
  if (ImGui::Checkbox("Invert Y", &invert_y)) launcher_model_toggle_mouse_invert_y(m);
  ui_item_mark("mouse_invert_y");
  for (int row = 0; row < 3; row++) draw_button_row(m, t, row);
  ImGuiCompat::EndChildAutoHeight("cfg_mouse", visible);
}

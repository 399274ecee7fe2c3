/* The controller view's 3D-camera region, for player 1 while an enabled
   mod feature takes camera input: each camera action's key (a click
   captures a new one) beside its gamepad default. */
#include <imgui.h>

#include <cstdio>

#include "launcher/launcher_binds_other.h"
#include "launcher/launcher_mods.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/ui_marks.h"

namespace {

// The position in this list is the action index used for the key labels and for captures. The four
// look actions must stay first, because their gamepad defaults are looked up by the same index.
const char *const kActionLabels[12] = {"Look up",         "Look down",      "Look left",  "Look right",
                                       "Roll left",       "Roll right",     "Zoom in",    "Zoom out",
                                       "Sprites smaller", "Sprites larger", "Reset view", "Toggle Voxel 3D"};
/* The gamepad defaults of the four look actions; the others have none. */
const char *const kLookDefaults[4] = {"Right stick up", "Right stick down", "Right stick left", "Right stick right"};

}  // namespace

// Draws nothing for other players or while the feature is off. Otherwise it refreshes the camera
// labels in each frame it is drawn, before the table reads them, so no refresh state is kept here.
void draw_camera_region(LauncherModel *m, const LauncherTheme &t, int player) {
  if (player != 0 || !launcher_mod_camera_feature_on(m->mod_provider)) return;
  launcher_binds_refresh_camera(m);
  const bool visible = ImGuiCompat::BeginChildAutoHeight("cfg_camera", 0.0f, true);
  eyebrow_tracked("3D CAMERA");
  ImGui::TextColored(t.text_dim,
                     "Active while the enabled Voxel mod is running. Right-stick look is the gamepad "
                     "default; keyboard actions use the numpad.");
  ImGui::Spacing();
  if (ImGui::BeginTable("camera_binds", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
    ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthStretch, 1.2f);
    ImGui::TableSetupColumn("Keyboard", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableSetupColumn("Gamepad default", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableHeadersRow();
    for (int row = 0; row < 12; row++) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(kActionLabels[row]);
      ImGui::TableNextColumn();
      // Read once before the button, so the colour push and pop stay paired even when the click
      // starts a capture.
      const bool listening = m->camera_capturing && m->camera_index == row;
      char text[64], mark[24];
      // The part after "##" is not displayed but gives each row its own id, so two actions with
      // the same key label remain separate buttons.
      std::snprintf(text, sizeof text, "%s##cam%d", listening ? "[ press a key... ]" : m->camera_key_label[row], row);
      if (listening) ImGui::PushStyleColor(ImGuiCol_Text, t.accent);
      // A width of -FLT_MIN stretches the button to the right edge of its column.
      if (ImGui::Button(text, ImVec2(-FLT_MIN, 0.0f))) launcher_model_begin_camera_capture(m, row);
      if (listening) ImGui::PopStyleColor();
      std::snprintf(mark, sizeof mark, "camera_key_%d", row);
      ui_item_mark(mark);
      ImGui::TableNextColumn();
      // The row test also keeps the lookup inside the four-entry defaults; rows 4 to 11 show a
      // dash.
      ImGui::TextColored(t.text_dim, "%s", row < 4 ? kLookDefaults[row] : "-");
    }
    ImGui::EndTable();
  }
  if (ImGui::Button("Reset Camera Bindings")) launcher_binds_reset_camera(m);
  ui_item_mark("camera_reset");
  if (m->camera_capturing) ImGui::TextColored(t.warn, "Listening... (Esc cancels, Backspace unbinds)");
  // The end call is made whatever `visible` holds and gets that result back, under the same name
  // as the begin call.
  ImGuiCompat::EndChildAutoHeight("cfg_camera", visible);
}

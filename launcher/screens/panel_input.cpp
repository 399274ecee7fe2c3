/* The settings page's input panel: the multitap switches and the virtual
   stylus, each shown only when the game offers it. */
#include <imgui.h>

#include "launcher/launcher_i18n.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/ui_marks.h"

namespace {

/* A wrapped tooltip after the normal hover delay. */
void delayed_tooltip(const char *text) {
  if (!ImGuiCompat::IsItemHoveredDelayed()) return;
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(320.0f);
  ImGui::TextUnformatted(launcher_i18n_text(text));
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

/* A check box showing `on`; true when a click changed it. */
bool switch_row(const char *label, bool on, const char *mark) {
  const bool was = on;
  ImGui::Checkbox(launcher_i18n_text(label), &on);
  ui_item_mark(mark);
  return on != was;
}

}  // namespace

void panel_input_draw(LauncherModel *m, const LauncherTheme *theme) {
  const LauncherTheme &t = *theme;
  if (!settings_panel_begin("input")) return;
  eyebrow_tracked("INPUT");
  bool above = false;
  if (launcher_model_multitap_available(m)) {
    if (switch_row("Multitap", launcher_model_multitap_enabled(m), "multitap")) launcher_model_toggle_multitap(m);
    delayed_tooltip("Enable SCPH-1070 multitap for 3+ player seats. Off limits Play Local to two native controller "
                    "ports. Netplay lobbies with 3 or more players always use multitap.");
    above = true;
  }
  if (launcher_model_multitap_analog_available(m)) {
    if (above) ImGui::Dummy(ImVec2(0.0f, t.space_s));
    if (switch_row("Multitap analog (hack)", launcher_model_multitap_analog_enabled(m), "multitap_analog"))
      launcher_model_toggle_multitap_analog(m);
    delayed_tooltip("Allow DualShock sticks on multitap tap seats (not faithful \xe2\x80\x94 many titles expect "
                    "digital taps). Saved to game.toml / settings. Netplay hosts can enforce this for the lobby.");
    above = true;
  }
  if (launcher_model_virtual_stylus_available(m)) {
    if (above) ImGui::Dummy(ImVec2(0.0f, t.space_s));
    if (switch_row("Virtual Stylus", launcher_model_virtual_stylus_enabled(m), "virtual_stylus"))
      launcher_model_toggle_virtual_stylus(m);
  }
  settings_panel_end(t);
}

/* The settings page's input panel: the multitap switches and the virtual
   stylus, each shown only when the game offers it. */
#include <imgui.h>

#include "launcher/launcher_i18n.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/ui_marks.h"

namespace {

// One row of the panel. The callbacks are asked again on each draw, so a row follows the model's
// state; the int results count as true when not zero.
struct Switch {
  const char *label, *mark;
  int (*available)(const LauncherModel *);
  int (*enabled)(const LauncherModel *);
  void (*toggle)(LauncherModel *);
  const char *tooltip; /* shown after the hover delay; null: none */
};

// Rows appear in this order. The registry's avail_input tests the same three availability
// functions: a switch added only here would stay hidden in a game that offers none of the others.
const Switch kSwitches[] = {
    {"Multitap", "multitap", launcher_model_multitap_available, launcher_model_multitap_enabled,
     launcher_model_toggle_multitap,
     "Enable SCPH-1070 multitap for 3+ player seats. Off limits Play Local to two native controller ports. Netplay "
     "lobbies with 3 or more players always use multitap."},
    {"Multitap analog (hack)", "multitap_analog", launcher_model_multitap_analog_available,
     launcher_model_multitap_analog_enabled, launcher_model_toggle_multitap_analog,
     "Allow DualShock sticks on multitap tap seats (not faithful \xe2\x80\x94 many titles expect digital taps). Saved "
     "to game.toml / settings. Netplay hosts can enforce this for the lobby."},
    {"Virtual Stylus", "virtual_stylus", launcher_model_virtual_stylus_available, launcher_model_virtual_stylus_enabled,
     launcher_model_toggle_virtual_stylus, nullptr},
};

}  // namespace

void panel_input_draw(LauncherModel *m, const LauncherTheme *theme) {
  if (!settings_panel_begin("input")) return;
  eyebrow_tracked("INPUT");
  bool above = false;
  for (const Switch &s : kSwitches) {
    if (!s.available(m)) continue;
    // The gap goes only before a row that already has one above it, so skipped switches leave no
    // hole. With multitap and the stylus offered but not the analog switch, one gap is drawn.
    if (above) ImGui::Dummy(ImVec2(0.0f, theme->space_s));
    // The checkbox flips only this local copy. The model changes through toggle, and the next
    // frame reads the state back from it.
    bool on = s.enabled(m) != 0;
    if (ImGui::Checkbox(launcher_i18n_text(s.label), &on)) s.toggle(m);
    ui_item_mark(s.mark);
    if (s.tooltip && ImGuiCompat::IsItemHoveredDelayed()) {
      // Built by hand so that the long texts wrap at 320 pixels.
      ImGui::BeginTooltip();
      ImGui::PushTextWrapPos(320.0f);
      ImGui::TextUnformatted(launcher_i18n_text(s.tooltip));
      ImGui::PopTextWrapPos();
      ImGui::EndTooltip();
    }
    above = true;
  }
  settings_panel_end(*theme);
}

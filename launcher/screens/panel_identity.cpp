/* The dashboard's identity panel: the name other players see online. */
#include <imgui.h>

#include "launcher/launcher_i18n.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/ui_marks.h"

// The text field edits the name in the settings directly, with no setter call in between. The
// array's size is passed along, so longer input is cut to fit with its terminator. The hint shows
// only while the name is empty.
void panel_identity_draw(LauncherModel *m, const LauncherTheme *theme) {
  const LauncherTheme &t = *theme;
  if (!settings_panel_begin("identity")) return;
  eyebrow_tracked("ONLINE");
  ImGui::TextUnformatted(launcher_i18n_text("Player name"));
  // A negative width stretches the field to just short of the right edge.
  ImGui::SetNextItemWidth(-1.0f);
  ImGui::InputTextWithHint("##identity_name", launcher_i18n_text("console default"), m->settings.identity_name,
                           sizeof m->settings.identity_name);
  ui_item_mark("identity_name");
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", launcher_i18n_text("The name other players see online (the console nickname). Leave "
                                               "empty for the default."));
  settings_panel_end(t);
}

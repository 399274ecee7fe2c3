/*
 * Draws the right-click menu for a player's name, to be called straight after the item it belongs
 * to. Ignore and block are one moderation level per account: 0 none, 1 ignored, 2 blocked.
 * Reporting and the moderation list only set fields in the model that open their dialogs.
 */
#include <imgui.h>

#include <cstdio>

#include "launcher/launcher_moderation.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/netplay_screens.h"
#include "launcher/screens/ui_marks.h"

void np_player_menu(LauncherModel *m, const LauncherTheme &t, const char *account, const char *name,
                    const char *message_id) {
  if (m->np.netplay_mode != 2) return;
  // The popup id comes from the current id stack, so callers drawing several players must push a
  // different id for each. EndPopup is due only once this returns true, hence the one before the
  // early return below.
  if (!ImGui::BeginPopupContextItem("##player_menu")) return;
  ImGui::TextColored(t.text_dim, "%s", name && *name ? name : "Player");
  ImGui::Separator();
  if (!account || !*account) {
    ImGui::TextDisabled("Signed-out players cannot be ignored:");
    ImGui::TextDisabled("there is no account to remember.");
    ImGui::EndPopup();
    return;
  }
  const int level = pelmora_moderation_level(account);
  // Toggles between 0 and 1; at level 2 it is ticked but disabled.
  if (ImGui::MenuItem("Ignore Player", nullptr, level >= 1, level != 2)) {
    if (level == 0)
      pelmora_moderation_set(account, name, 1);
    else if (level == 1)
      pelmora_moderation_set(account, name, 0);
  }
  ui_item_mark("menu_ignore");
  ImGuiCompat::SetItemTooltip(level == 2 ? "Already blocked, which includes this"
                                         : "Hide their chat. They can still be in your lobby.");
  // Unblocking goes to 0, so an ignore set before the block does not return.
  if (ImGui::MenuItem("Block Player", nullptr, level == 2)) pelmora_moderation_set(account, name, level == 2 ? 0 : 2);
  ui_item_mark("menu_block");
  ImGuiCompat::SetItemTooltip("Hide their chat, hide them from the lists, and ask the matchmaker not to pair you.");
  const PelmoraLauncherCNetplayCallbacks *tb = np_table(m);
  if (tb && tb->chat_report && message_id && *message_id) {
    ImGui::Separator();
    if (ImGui::MenuItem("Report Message...")) {
      // Copies the id and name into the model, since the dialog outlives the caller's strings, and
      // clears what an earlier report left.
      std::snprintf(m->np.report_message_id, sizeof m->np.report_message_id, "%s", message_id);
      std::snprintf(m->np.report_name, sizeof m->np.report_name, "%s", name && *name ? name : "Player");
      m->np.report_note[0] = 0;
      m->np.report_reason = 0;
      m->np.report_error[0] = 0;
      m->np.report_modal_open = 1;
    }
    ui_item_mark("menu_report");
    ImGuiCompat::SetItemTooltip(
        "Send this line to the server's moderation queue. The server records what IT relayed, not text from here.");
  }
  ImGui::Separator();
  if (ImGui::MenuItem("Moderation list...")) m->np.moderation_modal_open = 1;
  ImGui::EndPopup();
}

#include <imgui.h>

#include "launcher/launcher_i18n.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/netplay_frame.h"
#include "launcher/screens/ui_marks.h"

void np_chat_panel(LauncherModel *m, const PelmoraLauncherCNetplayCallbacks *t, const LauncherTheme &th) {
  eyebrow_tracked("CHAT");
  if (!t->chat_send || !t->chat_count || !t->chat_get) {
    ImGui::TextColored(th.text_dim, "%s", launcher_i18n_text("This build does not have lobby chat."));
    return;
  }
  const float input_h = ImGui::GetFrameHeightWithSpacing() + 8.0f;
  ImGui::BeginChild("lobby_chat", ImVec2(0.0f, -input_h), true);
  const int n = t->chat_count(t->user);
  static int last_seq = -1;
  int newest = -1;
  for (int i = 0; i < n; i++) {
    PelmoraLauncherCNetplayChatMessage line{};
    if (!t->chat_get(t->user, i, &line)) continue;
    newest = line.seq;
    if (line.system)
      ImGui::TextColored(th.text_dim, "%s", line.text);
    else
      ImGui::TextWrapped("%s: %s", line.from, line.text);
  }
  if (!n)
    ImGui::TextColored(th.text_dim, "%s", launcher_i18n_text("Say hello \xE2\x80\x94 everyone in the room sees this."));
  if (newest != last_seq) {
    ImGui::SetScrollHereY(1.0f);
    last_seq = newest;
  }
  ImGui::EndChild();
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 90.0f);
  const bool enter =
      ImGui::InputTextWithHint("##chat_input", launcher_i18n_text("Message the lobby\xE2\x80\xA6"), m->chat_input,
                               sizeof m->chat_input, ImGuiInputTextFlags_EnterReturnsTrue);
  ui_item_mark("chat_input");
  ImGui::SameLine();
  const bool send = ImGui::Button(launcher_i18n_text("Send"), ImVec2(80.0f, 0.0f));
  ui_item_mark("chat_send");
  if ((enter || send) && m->chat_input[0]) {
    if (t->chat_send(t->user, m->chat_input) != 0) np_status(m, "Chat is not available in this room.");
    m->chat_input[0] = '\0';
  }
}

/*
 * Draws a chat panel, a scrolling log above an input row, for whichever chat the ChatPanelIo
 * callbacks serve. Messages are fetched again each frame by index, and the state that lasts
 * between frames, namely typed text, last seen sequence number and refocus request, lives in the
 * caller's LauncherChatInput. Enter and the Send button take the same path, which restores emoji,
 * trims blanks and sends.
 */
#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "launcher/launcher_emoji_text.h"
#include "launcher/launcher_i18n.h"
#include "launcher/launcher_moderation.h"
#include "launcher/screens/emoji_widgets.h"
#include "launcher/screens/netplay_screens.h"
#include "launcher/screens/ui_marks.h"

namespace {

/* Leading blanks skipped and trailing ones cut in place; false when nothing is left. */
bool trim_input(char *text, const char **start) {
  // Only spaces count as blanks. The all-blank case returns first, so the cut below stops at a
  // real character: "  hi  " yields "hi", with `start` pointing into the same buffer.
  const char *s = text;
  while (*s == ' ') s++;
  if (!*s) return false;
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
  *start = s;
  return true;
}

void send_line(LauncherModel *m, const ChatPanelIo &io, const char *failure, LauncherChatInput *in) {
  char plain[EMOJI_TEXT_MAX];
  // Restoring and trimming work on a copy, so the input box keeps its text if the send fails and
  // the player can retry. It is emptied only after send returns 0.
  emoji_restore(in->text, plain);
  const char *start = nullptr;
  if (!trim_input(plain, &start)) return;
  if (!io.send || io.send(io.table->user, start) != 0) {
    np_status(m, failure);
    return;
  }
  in->text[0] = '\0';
}

}  // namespace

void draw_chat_panel(LauncherModel *m, const LauncherTheme &t, const ChatPanelIo &io, const char *id, const char *title,
                     const char *empty_text, const char *hint, const char *failure_text, LauncherChatInput *in) {
  ImGui::PushID(id);
  ImGui::TextColored(t.accent_text, "%s", title);
  ImGui::Spacing();
  const float footer = ImGui::GetFrameHeight() + 10.0f;
  const int n = io.count ? io.count(io.table->user) : 0;
  float h = ImGui::GetContentRegionAvail().y - footer;
  // The log takes the height left above the input row, but at least 80 px in a small window.
  if (h < 80.0f) h = 80.0f;
  ImGui::BeginChild("##chat_log", ImVec2(0.0f, h), true);
  ImGui::PushTextWrapPos(0.0f);
  int last_seq = in->last_seen;
  if (n < 1) ImGui::TextColored(t.text_dim, "%s", empty_text);
  for (int i = 0; i < n; i++) {
    PelmoraLauncherCNetplayChatMessage msg{};
    if (!io.get || !io.get(io.table->user, i, &msg)) continue;
    last_seq = msg.seq;
    if (msg.system) {
      ImGui::TextColored(t.text_dim, "%s", msg.text);
      continue;
    }
    // The player's own lines skip the ignore list, and system lines were already drawn above, so
    // neither is hidden by it.
    if (!msg.mine && pelmora_moderation_is_ignored(msg.from_account)) continue;
    ImGui::PushID(i);
    emoji_text(msg.from[0] ? msg.from : "?", msg.mine ? &t.ok : &t.accent);
    if (!msg.mine) np_player_menu(m, t, msg.from_account, msg.from, msg.mid);
    char mark[160];
    std::snprintf(mark, sizeof mark, "%s_from %s", id, msg.from);
    ui_item_mark(mark);
    ImGui::SameLine(0.0f, 6.0f);
    emoji_text(msg.text);
    std::snprintf(mark, sizeof mark, "%s_said %.64s", id, msg.text);
    ui_item_mark(mark);
    ImGui::PopID();
  }
  // Scrolls down only when the newest sequence number changed, so a player reading older lines is
  // not pulled away. It has to run before EndChild to act on the log.
  if (last_seq != in->last_seen) {
    ImGui::SetScrollHereY(1.0f);
    in->last_seen = last_seq;
  }
  ImGui::PopTextWrapPos();
  ImGui::EndChild();

  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 80.0f);
  // SetKeyboardFocusHere aims at the next widget, so it comes right before the input. The request
  // is set below after Enter and takes effect one frame later, letting the player keep typing.
  if (in->refocus) {
    ImGui::SetKeyboardFocusHere();
    in->refocus = 0;
  }
  const bool enter = ImGui::InputTextWithHint("##chat_edit", hint, in->text, sizeof in->text,
                                              ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackEdit,
                                              emoji_input_callback);
  char mark[64];
  std::snprintf(mark, sizeof mark, "%s_edit", id);
  ui_item_mark(mark);
  ImGui::SameLine(0.0f, 8.0f);
  const bool click = ImGui::Button(launcher_i18n_text("Send"), ImVec2(72.0f, 0.0f));
  if (enter) in->refocus = 1;
  if (enter || click) send_line(m, io, failure_text, in);
  ImGui::PopID();
}

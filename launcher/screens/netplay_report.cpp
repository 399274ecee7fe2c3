/*
 * Draws the dialog that reports one chat message to the server's moderation queue. Its state lives
 * in the model's netplay part (open flag, message id, sender name, reason index, note, last
 * error), so choices survive although the dialog is rebuilt each frame. A press on Send passes the
 * id, the reason's code and the note to the host table's chat_report. Success closes the dialog
 * and sets the status line; failure leaves it open with an error to read.
 */
#include <imgui.h>

#include <cstdio>

#include "launcher/screens/emoji_widgets.h"
#include "launcher/screens/netplay_modal_frame.h"
#include "launcher/screens/netplay_screens.h"
#include "launcher/screens/ui_marks.h"

namespace {

// The label is shown to the player, while the code goes to chat_report and into the item marks, so
// rewording a label leaves what is sent unchanged.
struct Reason {
  const char *label, *code;
};
// report_reason is an index into this list, so the order decides what a stored index means, and
// entry 0 doubles as the fallback.
constexpr Reason kReasons[] = {{"Harassment", "harassment"},
                               {"Hate speech", "hate_speech"},
                               {"Threats", "threats"},
                               {"Sexual content", "sexual_content"},
                               {"Spam", "spam"},
                               {"Cheating claim", "cheating_claim"},
                               {"Something else", "other"}};
constexpr int kReasonCount = (int)(sizeof kReasons / sizeof kReasons[0]);

}  // namespace

void np_draw_report_modal(LauncherModel *m, const LauncherTheme &t, const PelmoraLauncherCNetplayCallbacks *tb) {
  LauncherNetplayUi &np = m->np;
  if (!np_begin_modal("Report Message", &np.report_modal_open, 520.0f)) return;
  ImGui::TextColored(t.text_dim, "Reporting a message from");
  ImGui::SameLine(0.0f, 5.0f);
  emoji_text(np.report_name);
  ImGui::Spacing();
  // Must run before the index reaches the array: with seven reasons, -1 or 7 becomes 0,
  // "Harassment".
  if (np.report_reason < 0 || np.report_reason >= kReasonCount) np.report_reason = 0;
  ImGui::TextColored(t.text_dim, "Reason");
  ImGui::SetNextItemWidth(260.0f);
  if (ImGui::BeginCombo("##report_reason", kReasons[np.report_reason].label)) {
    for (int i = 0; i < kReasonCount; i++) {
      if (ImGui::Selectable(kReasons[i].label, i == np.report_reason)) np.report_reason = i;
      char mark[48];
      std::snprintf(mark, sizeof mark, "report_reason %s", kReasons[i].code);
      ui_item_mark(mark);
    }
    ImGui::EndCombo();
  }
  ui_item_mark("report_reason");
  ImGui::TextColored(t.text_dim, "Anything to add (optional)");
  ImGui::SetNextItemWidth(460.0f);
  ImGui::InputTextWithHint("##report_note", "What happened, in a sentence", np.report_note, sizeof np.report_note);
  ui_item_mark("report_note");
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 460.0f);
  ImGui::TextColored(t.text_dim,
                     "The server already has the message and records its own copy, along with a little of "
                     "the conversation around it. Nothing is sent from here except the reason and your "
                     "note.");
  ImGui::PopTextWrapPos();
  if (np.report_error[0]) ImGui::TextColored(t.warn, "%s", np.report_error);
  if (np_modal_button("Cancel", 120.0f, "report_cancel")) np.report_modal_open = 0;
  ImGui::SameLine();
  // The table slot is optional and an empty id names no message; either one greys the button out.
  const bool can_send = tb->chat_report && np.report_message_id[0];
  ImGui::BeginDisabled(!can_send);
  const bool send = np_modal_button("Send Report", 150.0f, "report_send");
  ImGui::EndDisabled();
  if (send && can_send) {
    const char *ids[1] = {np.report_message_id};
    // A nonzero result is a failure, and the dialog then keeps the reason and note for another
    // try.
    if (tb->chat_report(tb->user, ids, 1, kReasons[np.report_reason].code, np.report_note) != 0) {
      std::snprintf(np.report_error, sizeof np.report_error, "%s",
                    "Could not send the report. Are you still connected?");
    } else {
      np.report_modal_open = 0;
      np_status(m, "Report sent to the moderation queue.");
    }
  }
  np_end_modal(np.report_modal_open);
}

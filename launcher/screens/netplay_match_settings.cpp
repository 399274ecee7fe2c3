/* The room's match settings: the "MATCH SETTINGS" part of the "Lobby
   Settings" dialog (the host sets them, guests see the host's), and the
   timing the host's PLAY settles before it asks for the start. */
#include <imgui.h>

#include <cstdio>

#include "launcher/launcher_match_timing.h"
#include "launcher/screens/netplay_screens.h"
#include "launcher/screens/ui_marks.h"
#include "util/psx_log.h"

namespace {

// Both ends are included: with 2 and 20, an input of 1 gives 2 and 25 gives 20.
int clampi(int v, int lo, int hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

/* A help tooltip of the last item, wrapped at 360 pixels, also while disabled. */
void help(const char *text) {
  if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(360.0f);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

const char kDelayTip[] =
    "Off (default): at match start the host sets input delay from the highest peer latency in the lobby.\n\nOn: use "
    "the frame value to the right for every player.";
// The literal is cut after each escape because a hex escape swallows every hex digit that follows
// it; joined up, the "59" would become part of the character before it. The figures are text only:
// the delay in use comes from launcher_match_auto_delay, so a change there needs a look here too.
const char kDelayHelp[] =
    "Committed input delay D (send lead / buffer).\n\nWith rollback (Disable Rollback off), auto D from max peer RTT "
    "(\xc2\xa7"
    "59/\xc2\xa7"
    "60 WAN-aware):\n  0\xe2\x80\x93"
    "50 ms \xe2\x86\x92 3, 50\xe2\x80\x93"
    "80 \xe2\x86\x92 4, "
    "80\xe2\x80\x93"
    "120 \xe2\x86\x92 6,\n  120\xe2\x80\x93"
    "160 \xe2\x86\x92 7, then steps up (floor 3).\nForced TURN "
    "floors at 6 (lobby RTT underestimates the relay path).\n\nWith delay-sync (Disable Rollback on), auto D covers "
    "one-way RTT at 60 Hz plus a 3-frame jitter pad:\n  D = ceil(RTT_ms / 33.3) + 3  (min 3, max 20)\n\nToo low stalls "
    "when packets arrive late. Too high adds input lag for everyone.";
const char kPredictionTip[] =
    "Rollback invent runway P. Off (default): host sets P from peer RTT at match start. On: use the frame value to "
    "the right.\n\nLocked when Disable Rollback is on (delay-sync).";
const char kPredictionHelp[] =
    "How far ahead of the remote tip a peer may invent hold-last inputs before stalling (phase_lock).\n\nTip: "
    "prediction should be 4 + delay.\n\nAuto (checkbox off): P = 4 + D (clamped 6..16).\nManual: keep the same "
    "relationship unless you are deliberately tuning.\n\nOutside this window the fast peer freezes until the buffer "
    "refills; sustained freezes raise delay.";
const char kRollbackTip[] =
    "Off (default): rollback \xe2\x80\x94 each seat runs ahead on predicted inputs and rewinds when they were "
    "wrong.\n\n"
    "On: delay-sync \xe2\x80\x94 every seat waits for every input of a frame before running it.";

/* One "Manual ..." row: the switch, the frame value (2..`most`) while manual, a "?" help. */
void manual_row(const LauncherTheme &th, const char *label, const char *id, int *manual, const char *tip, int *value,
                int most, int (*set)(void *, int), void *user, const char *help_id, const char *help_text) {
  ImGui::TextUnformatted(label);
  ImGui::SameLine();
  ImGui::TextColored(th.text_dim, "(frames)");
  // Both rows use "##manual" and "##frames", so the pushed id keeps them apart. The "?" button
  // comes after PopID and needs a unique id of its own, which the callers pass in `help_id`.
  ImGui::PushID(id);
  bool on = *manual != 0;
  if (ImGui::Checkbox("##manual", &on)) *manual = on ? 1 : 0;
  help(tip);
  ImGui::SameLine();
  // Reads the switch after the checkbox has written it, so the field opens or locks in the same
  // frame.
  ImGui::BeginDisabled(!*manual);
  ImGui::SetNextItemWidth(140.0f);
  int v = *value;
  const bool edited = ImGui::InputInt("##frames", &v, 1, 1);
  // The field edits a copy, and the model and the table receive the clamped number: 50 typed into
  // the delay row is stored as 20, and 1 becomes 2.
  if (edited || ImGui::IsItemDeactivatedAfterEdit()) {
    *value = clampi(v, 2, most);
    if (set) set(user, *value);
  }
  ImGui::PopID();
  ImGui::EndDisabled();
  ImGui::SameLine();
  // The click is ignored; the button is there to be hovered for the help text.
  ImGui::SmallButton(help_id);
  help(help_text);
}

/* A route switch of an online room: stored in the model and the table. */
void relay_switch(const char *label, const char *mark, int *value, int (*set)(void *, int), void *user,
                  const char *tip) {
  bool on = *value != 0;
  if (ImGui::Checkbox(label, &on)) {
    *value = on ? 1 : 0;
    // The table may lack the setter, in which case the switch changes the model alone.
    if (set) set(user, *value);
    psx_log(PSX_LOG_INFO, "[launcher] netplay: %s %s\n", label, on ? "on" : "off");
  }
  ui_item_mark(mark);
  help(tip);
}

}  // namespace

// Copies the table's values into the model, with 6 frames of delay, 10 of prediction and rollback
// on where a getter is missing. The clamps match the limits manual_row is given, 20 and 16. The
// two manual switches are not touched, so they survive a sync.
void np_sync_match_settings(LauncherModel *m) {
  const PelmoraLauncherCNetplayCallbacks *t = np_table(m);
  if (!t) return;
  LauncherNetplayUi &u = m->np;
  u.lobby_input_delay = clampi(t->input_delay_get ? t->input_delay_get(t->user) : 6, 2, 20);
  u.lobby_input_prediction = clampi(t->input_prediction_get ? t->input_prediction_get(t->user) : 10, 2, 16);
  u.lobby_rollback = t->rollback_get ? t->rollback_get(t->user) != 0 : 1;
  // Both route switches are forced off in a LAN room, where their checkboxes are not drawn either.
  const bool lan = u.lobby_is_lan != 0;
  u.lobby_force_relay = !lan && t->force_input_relay_get && t->force_input_relay_get(t->user) != 0;
  u.lobby_force_turn = !lan && t->force_turn_get && t->force_turn_get(t->user) != 0;
  u.lobby_settings_synced = 1;
}

void np_draw_match_settings(LauncherModel *m, const LauncherTheme &th, const PelmoraLauncherCNetplayCallbacks *t) {
  LauncherNetplayUi &u = m->np;
  const bool host = t->is_host && t->is_host(t->user);
  ImGui::TextColored(th.accent_text, "MATCH SETTINGS");
  if (!host) {
    ImGui::SameLine();
    ImGui::TextColored(th.text_dim, " (set by the host)");
  }
  // Guests read the table again each frame, so the host's changes show up. The host reads it once,
  // after which the model holds the edits; lobby_settings_synced has to be cleared elsewhere for
  // the host to read again.
  if (!host || !u.lobby_settings_synced) np_sync_match_settings(m);
  ImGui::BeginDisabled(!host);
  // The box says "Disable", so it is the inverse of the stored flag: ticked means lobby_rollback
  // 0.
  bool lockstep = !u.lobby_rollback;
  if (ImGui::Checkbox("Disable Rollback", &lockstep)) {
    u.lobby_rollback = lockstep ? 0 : 1;
    if (t->rollback_set) t->rollback_set(t->user, u.lobby_rollback);
    psx_log(PSX_LOG_INFO, "[launcher] netplay: rollback %s\n", u.lobby_rollback ? "on" : "off");
  }
  ui_item_mark("np_disable_rollback");
  help(kRollbackTip);
  manual_row(th, "Manual Input Delay", "input_delay", &u.lobby_manual_delay, kDelayTip, &u.lobby_input_delay, 20,
             t->input_delay_set, t->user, "?##input_delay_help", kDelayHelp);
  // Sits inside the guests' disabled block. ImGui keeps nested items disabled once an outer block
  // is, so passing false here does not unlock the row for a guest.
  ImGui::BeginDisabled(!u.lobby_rollback);
  manual_row(th, "Manual Input Prediction", "input_prediction", &u.lobby_manual_prediction, kPredictionTip,
             &u.lobby_input_prediction, 16, t->input_prediction_set, t->user, "?##input_prediction_help",
             kPredictionHelp);
  ImGui::EndDisabled();
  if (!u.lobby_is_lan) {
    relay_switch("Force input relay", "np_force_relay", &u.lobby_force_relay, t->force_input_relay_set, t->user,
                 "Send every input through the lobby server's relay, even when the players could reach each other "
                 "directly.");
    relay_switch("Force TURN", "np_force_turn", &u.lobby_force_turn, t->force_turn_set, t->user,
                 "Route the match through the TURN server the lobby names instead of a direct path. The input delay "
                 "floors at 6.");
  }
  if (launcher_model_multitap_analog_available(m)) {
    // Shows the table's value if there is a getter, otherwise the local setting. A change is
    // written to both, so they agree after a click.
    bool analog = t->multitap_analog_get ? t->multitap_analog_get(t->user) != 0 : m->settings.multitap_analog != 0;
    if (ImGui::Checkbox("Multitap analog (hack)", &analog)) {
      m->settings.multitap_analog = analog ? 1 : 0;
      if (t->multitap_analog_set) t->multitap_analog_set(t->user, m->settings.multitap_analog);
    }
    help(
        "Host-enforced DualShock sticks on multitap tap seats for this match (match_caps.multitap_analog). Off = "
        "faithful digital taps. Peers apply the host setting at launch.");
  }
  ImGui::EndDisabled();
}

// Fixes the numbers the match will start with, and the order counts: sync first so the model is
// filled, then rollback, then delay, then prediction, which is worked out from the delay. Values
// set by hand are left alone here, because manual_row sent them when they were edited.
void np_settle_match_timing(LauncherModel *m) {
  const PelmoraLauncherCNetplayCallbacks *t = np_table(m);
  if (!t) return;
  LauncherNetplayUi &u = m->np;
  if (!u.lobby_settings_synced) np_sync_match_settings(m);
  if (t->rollback_set) t->rollback_set(t->user, u.lobby_rollback);
  // The highest latency among the other members; the local one is skipped. It stays 0 in an
  // otherwise empty room, or when the table cannot list members, and the automatic delay is then
  // worked out from 0.
  int worst = 0;
  const int n = t->member_count ? t->member_count(t->user) : 0;
  for (int i = 0; i < n && t->member_get; i++) {
    PelmoraLauncherCNetplayMember mb{};
    if (t->member_get(t->user, i, &mb) && !mb.is_local && mb.latency_ms > worst) worst = mb.latency_ms;
  }
  if (!u.lobby_manual_delay && t->input_delay_set) {
    u.lobby_input_delay = launcher_match_auto_delay(u.lobby_rollback, worst);
    t->input_delay_set(t->user, u.lobby_input_delay);
  }
  // Delay-sync has no use for prediction, so the stored value is left as it was and still appears
  // in the log line. A manual delay also feeds this step: it is lobby_input_delay that counts,
  // whoever set it.
  if (u.lobby_rollback && !u.lobby_manual_prediction && t->input_prediction_set) {
    u.lobby_input_prediction = launcher_match_auto_prediction(u.lobby_input_delay);
    t->input_prediction_set(t->user, u.lobby_input_prediction);
  }
  psx_log(PSX_LOG_INFO, "[launcher] netplay: match timing delay %d, prediction %d, %s (worst round trip %d ms)\n",
          u.lobby_input_delay, u.lobby_input_prediction, u.lobby_rollback ? "rollback" : "lockstep", worst);
}

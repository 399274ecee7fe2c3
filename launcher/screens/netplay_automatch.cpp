/*
 * Draws the automatch button, its menu line, the queue picker and the match offer popup, all from
 * the state the netplay callback table reports. The button and the menu line both take a fresh
 * AutomatchAction per frame, which decides label, tooltip and whether a click counts, and both
 * hand the click to the same function. That click leaves the queue, opens the picker or queues
 * directly. Once the reported state becomes an offer, the popup takes over until the state moves
 * on. The modals have to be drawn every frame, because the popup opens and closes by comparing the
 * state with a flag kept in the model.
 */
#include <imgui.h>

#include <cstdio>

#include "launcher/launcher_i18n.h"
#include "launcher/screens/emoji_widgets.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/netplay_modal_frame.h"
#include "launcher/screens/netplay_screens.h"
#include "launcher/screens/ui_marks.h"

namespace {

/* What the automatch action shows and may do this frame. */
struct AutomatchAction {
  // `slot` says the callback exists at all, `available` that it also answered yes; the tooltip
  // needs to tell the two apart.
  bool slot, available;
  // State 1 is queued, 2 an offer waiting for this player's answer, 3 an offer accepted here and
  // waiting for the other side. Any other value is treated as idle.
  int state, pool, queued_secs;
  char label[80];
};

// Each callback may be null, and its value then falls back to 0, which reads as idle with nobody
// waiting.
AutomatchAction automatch_action(const PelmoraLauncherCNetplayCallbacks *tb) {
  AutomatchAction a{};
  a.slot = tb->automatch_available != nullptr;
  a.available = a.slot && tb->automatch_available(tb->user) != 0;
  a.state = tb->automatch_state ? tb->automatch_state(tb->user) : 0;
  a.pool = tb->automatch_pool ? tb->automatch_pool(tb->user) : 0;
  a.queued_secs = tb->automatch_queued_secs ? tb->automatch_queued_secs(tb->user) : 0;
  // The queued time is shown as minutes and two-digit seconds: 125 seconds gives 2:05.
  if (a.state == 1)
    std::snprintf(a.label, sizeof a.label, "\xe2\x9a\xa1 %s %d:%02d", launcher_i18n_text("Queued"), a.queued_secs / 60,
                  a.queued_secs % 60);
  else
    std::snprintf(a.label, sizeof a.label, "\xe2\x9a\xa1 %s", launcher_i18n_text("Automatch"));
  return a;
}

// Being queued keeps the action enabled, since the same click then leaves the queue. During an
// offer it is disabled, because the popup has to be answered first.
bool action_enabled(const AutomatchAction &a) {
  return a.available && a.state != 2 && a.state != 3;
}

const char *action_tooltip(const AutomatchAction &a) {
  // The order matters: a null callback also makes `available` false, so the missing slot has to be
  // tested first to get its own text.
  if (!a.slot) return "This build has no automatch support yet";
  if (!a.available) return "This lobby server does not offer automatch";
  if (a.state == 2 || a.state == 3) return "Answer the match offer to continue";
  if (a.state == 1)
    return a.pool > 0 ? "Others are waiting in this queue - click to leave"
                      : "Nobody else is waiting yet - click to leave";
  return "Queue for a match against anyone else waiting";
}

// The picker opens when there is a real choice, that is two or more rulesets. With one, none or no
// count callback, the player is queued at once without naming a ruleset.
void act(LauncherModel *m, const PelmoraLauncherCNetplayCallbacks *tb, const AutomatchAction &a) {
  if (a.state == 1) {
    if (tb->automatch_cancel) tb->automatch_cancel(tb->user);
  } else if (tb->automatch_ruleset_count && tb->automatch_ruleset_count(tb->user) > 1) {
    m->np.automatch_modal_open = 1;
  } else {
    np_automatch_queue(m, "");
  }
}

void queue_picker(LauncherModel *m, const LauncherTheme &t, const PelmoraLauncherCNetplayCallbacks *tb) {
  if (!np_begin_modal("Automatch", &m->np.automatch_modal_open, 0.0f)) return;
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420.0f);
  ImGui::TextWrapped(
      "Pick a queue. The server owns these settings for the whole match -- both players agreed to them "
      "by queueing here, so neither side can change them once a pair is found.");
  ImGui::PopTextWrapPos();
  const int n = tb->automatch_ruleset_count ? tb->automatch_ruleset_count(tb->user) : 0;
  int shown = 0;
  // An entry the host fails to fill is skipped and not counted, so the "no queues" text below
  // depends on what was really drawn and not on n.
  for (int i = 0; i < n && tb->automatch_ruleset_get; i++) {
    PelmoraLauncherCNetplayRuleset r{};
    if (!tb->automatch_ruleset_get(tb->user, i, &r)) continue;
    shown++;
    // The index keeps the ImGui ids apart when two queues carry the same label.
    ImGui::PushID(i);
    char mark[80];
    std::snprintf(mark, sizeof mark, "automatch_queue %s", r.id);
    if (np_modal_button(r.label[0] ? r.label : r.id, 280.0f, mark)) {
      np_automatch_queue(m, r.id);
      // The picker closes whether or not queueing worked; a failure is reported through the
      // netplay status text.
      m->np.automatch_modal_open = 0;
    }
    if (r.caps_summary[0]) ImGui::TextColored(t.text_dim, "%s", r.caps_summary);
    if (r.game_version[0]) ImGui::TextColored(t.text_dim, "Release %s", r.game_version);
    ImGui::Spacing();
    ImGui::PopID();
  }
  if (shown == 0) ImGui::TextColored(t.warn, "This server has no automatch queues.");
  if (np_modal_button("Cancel", 120.0f, "automatch_cancel_modal")) m->np.automatch_modal_open = 0;
  np_end_modal(m->np.automatch_modal_open);
}

void match_found(LauncherModel *m, const LauncherTheme &t, const PelmoraLauncherCNetplayCallbacks *tb) {
  const int state = tb->automatch_state ? tb->automatch_state(tb->user) : 0;
  if (state != 2 && state != 3) {
    m->np.match_popup_shown = 0;
    // CloseCurrentPopup works only between the begin and end of the popup, so a popup that is
    // still open is begun once more just to close it.
    if (ImGui::IsPopupOpen("Match found") &&
        ImGui::BeginPopupModal("Match found", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
      ImGui::CloseCurrentPopup();
      ImGui::EndPopup();
    }
    return;
  }
  // OpenPopup is called once per offer. The flag survives the change from state 2 to 3, so
  // accepting keeps the same popup, and it is reset when the offer ends so that the next one opens
  // again.
  if (!m->np.match_popup_shown) {
    m->np.match_popup_shown = 1;
    ImGui::OpenPopup("Match found");
  }
  const ImGuiViewport *vp = ImGui::GetMainViewport();
  // The 0.5 pivot puts the popup's middle on the viewport's middle, for example 640, 360 in a 1280
  // by 720 viewport at the origin. It applies when the popup appears, not on later frames.
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2.0f, vp->Pos.y + vp->Size.y / 2.0f), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  if (!ImGui::BeginPopupModal("Match found", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  PelmoraLauncherCNetplayFound f{};
  const bool known = tb->automatch_found_get && tb->automatch_found_get(tb->user, &f);
  if (known) {
    np_draw_country_flag(t, f.country);
    ImGui::SameLine();
    emoji_text(f.opponent[0] ? f.opponent : "Opponent");
    ui_item_mark("match_found");
    if (f.opponent_discord[0]) ImGui::TextColored(t.text_dim, "@%s", f.opponent_discord);
    ImGui::Spacing();
    if (f.ruleset_label[0]) ImGui::TextColored(t.text_dim, "Queue: %s", f.ruleset_label);
    // A negative estimate means unknown; 0 is a valid value and shows as ~0 ms.
    if (f.est_rtt_ms >= 0)
      ImGui::TextColored(t.text_dim, "Estimated latency: ~%d ms", f.est_rtt_ms);
    else
      ImGui::TextColored(t.text_dim, "Estimated latency: unknown");
  } else {
    ImGui::TextUnformatted("An opponent is ready.");
  }
  ImGui::Spacing();
  if (state == 3) {
    ImGui::TextColored(t.accent_text, "Waiting for %s to accept...",
                       known && f.opponent[0] ? f.opponent : "the other player");
    ui_item_mark("match_waiting");
    ImGui::Spacing();
    ImGui::TextColored(t.text_dim, "If they decline you go back to the front of the queue, not the back.");
  } else {
    // The countdown takes the warning colour at 5 seconds and below.
    if (known) ImGui::TextColored(f.accept_secs_left > 5 ? t.text : t.warn, "Auto-declines in %ds", f.accept_secs_left);
    ImGui::Spacing();
    // Accept sends 1 and Decline 0 through the same callback. Neither closes the popup here: it
    // follows the state polled on the next frame.
    if (ImGui::Button("Accept", ImVec2(140.0f, 34.0f)) && tb->automatch_accept) tb->automatch_accept(tb->user, 1);
    ui_item_mark("match_accept");
    ImGui::SameLine();
    if (ImGui::Button("Decline", ImVec2(140.0f, 34.0f)) && tb->automatch_accept) tb->automatch_accept(tb->user, 0);
    ui_item_mark("match_decline");
    ImGui::TextColored(t.text_dim, "Declining or letting this lapse puts you on a short queue cooldown.");
  }
  ImGui::EndPopup();
}

}  // namespace

void np_automatch_queue(LauncherModel *m, const char *ruleset_id) {
  const PelmoraLauncherCNetplayCallbacks *tb = np_table(m);
  if (!tb || !tb->automatch_queue) return;
  // 0 means success and clears the old status. Otherwise the host's error text is shown, or a
  // general one if that is null or empty.
  if (tb->automatch_queue(tb->user, ruleset_id ? ruleset_id : "") == 0) {
    np_status(m, nullptr);
    return;
  }
  const char *why = tb->automatch_error ? tb->automatch_error(tb->user) : nullptr;
  np_status(m, why && *why ? why : "Could not join the automatch queue.");
}

void np_draw_automatch_action(LauncherModel *m, const LauncherTheme &t, float x, float y, float width) {
  const PelmoraLauncherCNetplayCallbacks *tb = np_table(m);
  if (!tb) return;
  const AutomatchAction a = automatch_action(tb);
  ImGui::SetCursorPos(ImVec2(x, y));
  if (neon_cta("##np_automatch", a.label, ImVec2(width, 46.0f), action_enabled(a), false)) act(m, tb, a);
  ui_item_mark("np_automatch");
  ImGuiCompat::SetItemTooltip(action_tooltip(a));
  if (a.state == 1) {
    char waiting[32];
    std::snprintf(waiting, sizeof waiting, "%d waiting", a.pool);
    // Centres the count under the 46 px button with a 2 px gap: in a width of 170, a text 60 px
    // wide starts at x + 55.
    ImGui::SetCursorPos(ImVec2(x + (width - ImGui::CalcTextSize(waiting).x) / 2.0f, y + 46.0f + 2.0f));
    ImGui::TextColored(t.text_dim, "%s", waiting);
    ui_item_mark("np_automatch_waiting");
  }
}

void np_automatch_menu_item(LauncherModel *m) {
  const PelmoraLauncherCNetplayCallbacks *tb = np_table(m);
  if (!tb) return;
  const AutomatchAction a = automatch_action(tb);
  if (ImGui::Selectable(a.label, false, action_enabled(a) ? 0 : ImGuiSelectableFlags_Disabled)) act(m, tb, a);
  ui_item_mark("np_menu_automatch");
  ImGuiCompat::SetItemTooltip(action_tooltip(a));
}

void np_draw_automatch_modals(LauncherModel *m, const LauncherTheme &t, const PelmoraLauncherCNetplayCallbacks *tb) {
  queue_picker(m, t, tb);
  match_found(m, t, tb);
}

/*
 * Holds the common base of the netplay screens: access to the callback table, the status line, the
 * hand-over to a match, the lobby snapshot with its seat table, and the mode and netplay pages.
 * Screens fetch the table through np_table and stop when it is null, and they report problems
 * through np_status, which np_draw_status shows. The mode page stores the chosen mode before
 * switching view, and the netplay page then reads it to decide what to draw, leaving for the lobby
 * view as soon as the host reports one. A snapshot has to be filled by np_lobby_snapshot before
 * np_seat_table can draw it.
 */
#include "launcher/screens/netplay_frame.h"

#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "launcher/launcher_i18n.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/ui_marks.h"

namespace {

// Codes are compared whole and case-sensitively. One without a row here is still shown, as "Lobby
// error: " and the code. Texts are copied into a 160-byte buffer in np_ingest_last_error, so a
// longer one would be cut.
const struct {
  const char *code, *text;
} kErrorTexts[] = {
    {"password_invalid", "That password can't be used. Use a shorter one without control characters."},
    {"need_players", "Need two players before starting."},
    {"missing_endpoints", "Peer connection info missing \xE2\x80\x94 have guests rejoin, then retry Play."},
    {"relay_unavailable",
     "Lobby UDP SFU is unavailable. Fix INPUT_RELAY_* on the lobby server (online matches require it)."},
    {"host_slot_fixed", "Host stays in seat 1. Rearrange guests among the other seats."},
    {"not_host", "Only the host can start the match."},
    {"not_all_ready", "Lobby server is outdated (ready gate). Retry Play, or redeploy pelmora-net-server main."},
    {"connect_timeout_ice",
     "Online connection timed out. Allow the game through your firewall, then rejoin and retry."},
    {"connect_timeout_lan",
     "LAN connection timed out. Check the address, firewall, and that both players are still in the lobby."},
    {"peer_disconnected", "The other player stopped responding. Rejoin to retry."},
    {"transport_unavailable", "Online transport could not start. This build must include ICE/NAT traversal."},
    {"netplay_start_failed", "Netplay could not start. Check the log and retry."},
    {"disc_mismatch", "Disc dump does not match the host (TOC / tracks). Mount the same supported .cue dump."},
    {"version_mismatch", "Game version does not match the lobby."},
    {"game_mismatch", "This lobby is for a different game."},
    {"peer_needs_mods",
     "Cannot start yet: a player is missing mods this lobby uses. Open Mods to see who, or turn the mod off."},
    {"need_mods", "This lobby needs mods you do not have. Open Mods to see which, install them, then join again."},
    {"mod_offer_too_large", "Too many mods installed to announce to the lobby. Remove some and try again."},
};

bool mode_card(const LauncherTheme &t, const char *id, const char *title, const char *body, float width) {
  ImGui::PushID(id);
  // The position is read before the button is placed, because the button moves the cursor. The
  // invisible button takes the click and the layout space, and the card is painted over the same
  // area through the draw list. It thus stays the last item, which the caller's ui_item_mark and
  // SameLine rely on.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const bool clicked = ImGui::InvisibleButton("##card", ImVec2(width, 150.0f));
  const bool hot = ImGui::IsItemHovered();
  ImDrawList *dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(at, ImVec2(at.x + width, at.y + 150.0f), ImGui::GetColorU32(hot ? t.panel_raised : t.panel), 8.0f);
  dl->AddRect(at, ImVec2(at.x + width, at.y + 150.0f), ImGui::GetColorU32(hot ? t.accent : t.border), 8.0f, 0, 1.5f);
  dl->AddText(ImVec2(at.x + 18.0f, at.y + 18.0f), ImGui::GetColorU32(t.accent_text), launcher_i18n_text(title));
  // A null font and size 0 mean the current ones. The wrap width leaves an 18 px margin on both
  // sides: a 400 px card wraps its text at 364.
  dl->AddText(nullptr, 0.0f, ImVec2(at.x + 18.0f, at.y + 52.0f), ImGui::GetColorU32(t.text_dim),
              launcher_i18n_text(body), nullptr, width - 36.0f);
  ImGui::PopID();
  return clicked;
}

}  // namespace

const PelmoraLauncherCNetplayCallbacks *np_table(const LauncherModel *m) {
  // Null also covers a null model and a game whose netplay is switched off, so this one check is
  // enough for callers.
  return m && m->game.netplay_available ? m->game.netplay : nullptr;
}

void np_status(LauncherModel *m, const char *text) {
  // Built in a local buffer first, so the new text can be compared with the old one and may even
  // point into it. The sizes rely on netplay_status being an array, not a pointer. Null clears the
  // status.
  char next[sizeof m->netplay_status];
  std::snprintf(next, sizeof next, "%s", text ? text : "");
  // Logged only when the text is new and not empty, so a status set again each frame does not fill
  // the log.
  if (next[0] && std::strcmp(next, m->netplay_status) != 0) std::fprintf(stderr, "[launcher] netplay: %s\n", next);
  std::memcpy(m->netplay_status, next, sizeof next);
}

void np_ingest_last_error(LauncherModel *m, const PelmoraLauncherCNetplayCallbacks *t) {
  if (!t || !t->last_error) return;
  const char *code = t->last_error(t->user);
  if (!code || !*code) return;
  char text[160];
  // The general text is written first and replaced when the table knows the code.
  std::snprintf(text, sizeof text, "Lobby error: %s", code);
  for (const auto &e : kErrorTexts)
    if (std::strcmp(code, e.code) == 0) std::snprintf(text, sizeof text, "%s", e.text);
  np_status(m, text);
  // Cleared after the text has been built from `code`, which belongs to the host, and so that the
  // same error is not taken in again on the next call.
  if (t->clear_last_error) t->clear_last_error(t->user);
}

void np_try_launch(LauncherModel *m) {
  const PelmoraLauncherCNetplayCallbacks *t = np_table(m);
  if (!t || !t->fill_launch) return;
  PelmoraLauncherCNetplayLaunch l{};
  // Until the host returns a launch marked valid nothing in the model changes, so this can be
  // called repeatedly while waiting.
  if (!t->fill_launch(t->user, &l) || !l.valid) return;
  m->settings.netplay_launch = l;
  // The launch data is stored before the pending mark is cleared, and clearing it keeps the same
  // launch from being reported again. The action is set last, when the settings are complete.
  if (t->clear_launch_pending) t->clear_launch_pending(t->user);
  m->action = 1;
}

void np_lobby_snapshot(LauncherModel *m, const PelmoraLauncherCNetplayCallbacks *t, LobbySnapshot *s) {
  *s = LobbySnapshot{};
  s->is_host = t->is_host && t->is_host(t->user);
  const int n = t->member_count ? t->member_count(t->user) : 0;
  int slots = t->lobby_max_slots ? t->lobby_max_slots(t->user) : 0;
  // A count of 0 or 1 counts as not known, and the model's room size is used instead. The result
  // is then held to 2 to 8, the seat table's range: 0 with a room size of 4 gives 4, and 12 gives
  // 8.
  if (slots <= 1) slots = launcher_model_netplay_room_max_players(m, m->lobby_is_lan);
  s->slots = slots < 2 ? 2 : slots > 8 ? 8 : slots;
  for (int i = 0; i < n; i++) {
    PelmoraLauncherCNetplayMember row{};
    // The seat number is used as an array index below, so rows outside 0 to 7 are dropped along
    // with rows the host fails to fill.
    if (!t->member_get || !t->member_get(t->user, i, &row) || row.seat < 0 || row.seat >= 8) continue;
    s->seats[row.seat] = row;
    s->seat_present[row.seat] = 1;
    // A member beyond the slot count is stored but not counted: with 2 slots, someone in seat 3
    // adds nothing to `seated`, and the table, which stops at `slots`, does not draw the row.
    if (row.seat < s->slots) s->seated++;
  }
}

void np_seat_table(LauncherModel *m, const PelmoraLauncherCNetplayCallbacks *t, const LobbySnapshot &s,
                   const LauncherTheme &th) {
  // EndTable may be called only after BeginTable returned true, hence the early return.
  if (!ImGui::BeginTable("##seats", 5, ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_RowBg)) return;
  ImGui::TableSetupColumn(launcher_i18n_text("Slot"), ImGuiTableColumnFlags_WidthFixed, 60.0f);
  ImGui::TableSetupColumn(launcher_i18n_text("Name"));
  ImGui::TableSetupColumn(launcher_i18n_text("Status"), ImGuiTableColumnFlags_WidthFixed, 110.0f);
  ImGui::TableSetupColumn(launcher_i18n_text("Latency"), ImGuiTableColumnFlags_WidthFixed, 80.0f);
  ImGui::TableSetupColumn(launcher_i18n_text("Kick"), ImGuiTableColumnFlags_WidthFixed, 50.0f);
  ImGui::TableHeadersRow();
  for (int seat = 0; seat < s.slots; seat++) {
    const PelmoraLauncherCNetplayMember &r = s.seats[seat];
    ImGui::TableNextRow(0, 42.0f);
    ImGui::TableNextColumn();
    ImGui::Text("P%d", seat + 1);
    ImGui::TableNextColumn();
    // An open seat fills its cells with placeholders and leaves the kick cell empty; r is all
    // zeros here and must not be shown as a member.
    if (!s.seat_present[seat]) {
      ImGui::TextColored(th.text_dim, "%s", launcher_i18n_text("Open slot"));
      ImGui::TableNextColumn();
      ImGui::TextColored(th.text_dim, "%s", launcher_i18n_text("Waiting"));
      ImGui::TableNextColumn();
      ImGui::TextColored(th.text_dim, "\xE2\x80\x94");
      ImGui::TableNextColumn();
      continue;
    }
    ImGui::TextUnformatted(r.name);
    ImGui::TableNextColumn();
    ImGui::TextColored(th.ok, "%s", launcher_i18n_text(r.is_host ? "Host" : "Connected"));
    ImGui::TableNextColumn();
    // The local player has no latency to show, and a negative value means it has not been
    // measured.
    if (r.is_local || r.latency_ms < 0)
      ImGui::TextColored(th.text_dim, "\xE2\x80\x94");
    else
      ImGui::Text("%d ms", r.latency_ms);
    ImGui::TableNextColumn();
    // Kick appears only for a host looking at someone else's seat, and only if the host program
    // supplies the callback. The seat id keeps the equally labelled X buttons apart, and a
    // non-zero result means the kick failed.
    if (s.is_host && !r.is_host && t->kick_member) {
      ImGui::PushID(seat);
      if (ImGui::Button("X##kick", ImVec2(34.0f, 34.0f)) && t->kick_member(t->user, seat) != 0)
        np_status(m, "Could not kick the player.");
      char mark[16];
      std::snprintf(mark, sizeof mark, "kick_P%d", seat + 1);
      ui_item_mark(mark);
      ImGui::PopID();
    }
  }
  ImGui::EndTable();
}

void np_draw_status(const LauncherModel *m, const LauncherTheme &th) {
  if (m->netplay_status[0]) ImGui::TextColored(th.warn, "%s", m->netplay_status);
}

void draw_netplay_mode(LauncherModel *m, const LauncherTheme &th) {
  eyebrow_tracked("NETPLAY");
  ImGui::TextColored(th.text_dim, "%s", launcher_i18n_text("How do you want to play together?"));
  ImGui::Dummy(ImVec2(0.0f, 12.0f));
  // Two cards share the row with a 20 px gap: 820 px available gives 400 each.
  const float w = (ImGui::GetContentRegionAvail().x - 20.0f) / 2.0f;
  if (mode_card(th, "mode_lan", "LAN / Direct IP",
                "Host or join a room on this network, or join a host directly by its address and port.", w)) {
    // The status is cleared with the change of mode so that a message from an earlier attempt does
    // not follow the player to the next page.
    m->netplay_mode = 1;
    np_status(m, nullptr);
    launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY);
  }
  ui_item_mark("mode_lan");
  ImGui::SameLine(0.0f, 20.0f);
  if (mode_card(th, "mode_online", "Online", "Meet other players through the lobby server.", w)) {
    m->netplay_mode = 2;
    np_status(m, nullptr);
    launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY);
  }
  ui_item_mark("mode_online");
}

void draw_netplay_page(LauncherModel *m, const LauncherTheme &th) {
  const PelmoraLauncherCNetplayCallbacks *t = np_table(m);
  if (!t) {
    ImGui::TextColored(th.text_dim, "%s", launcher_i18n_text("This game does not offer netplay."));
    return;
  }
  // Checked before the mode, so an active lobby wins whichever way it was entered. Nothing more is
  // drawn this frame once the view is switched.
  if (t->in_lobby && t->in_lobby(t->user)) {
    launcher_model_set_view(m, LAUNCHER_VIEW_LOBBY);
    return;
  }
  if (m->netplay_mode == 1) {
    draw_lan_page(m, th);
  } else if (m->netplay_mode == 2) {
    ImGui::TextColored(th.text_dim, "%s", launcher_i18n_text("Online lobbies are not offered by this build."));
  } else {
    // Reached when no mode has been chosen yet, for example 0; the player is sent back to the mode
    // page.
    launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY_MODE);
  }
}

/*
 * Draws the room the player is in and starts its match. Each frame draw_lobby pumps the table,
 * handles its last error and a pending launch, then reads the members into one LobbySnapshot from
 * which both seat tables are drawn, so they agree within a frame. A kick goes to the table, not
 * into the snapshot, and shows when a later frame reads the members again. np_start_match requests
 * the launch, which is taken at once or by a later draw_lobby.
 */
#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "launcher/launcher_text.h"
#include "launcher/screens/emoji_widgets.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/lobby_seats.h"
#include "launcher/screens/netplay_lobby_offers.h"
#include "launcher/screens/netplay_screens.h"
#include "launcher/screens/ui_marks.h"

namespace {

/* The room as this frame draws it: members by seat and by spectator place,
   the seat count (2..8). */
void snapshot(LauncherModel *m, const PelmoraLauncherCNetplayCallbacks *t, LobbySnapshot *s) {
  std::memset(s, 0, sizeof *s);
  s->is_host = t->is_host && t->is_host(t->user);
  const int n = t->member_count ? t->member_count(t->user) : 0;
  const int reported = t->lobby_max_slots ? t->lobby_max_slots(t->user) : 0;
  // The table's size comes first, then the one remembered from joining or an earlier frame, then
  // the model's default. The result is held to 2..8: with none of them set it is 2, and a reported
  // 12 gives 8.
  int slots = reported > 1 ? reported : m->np.room_max_players > 0 ? m->np.room_max_players : m->netplay_room_size;
  if (reported > 1) m->np.room_max_players = reported;
  s->slots = slots < 2 ? 2 : slots > 8 ? 8 : slots;
  // If any of these is missing, spectator_max stays 0, which hides the spectator table and drops
  // spectators in the loop below.
  if (t->lobby_allow_spectators && t->lobby_allow_spectators(t->user) && t->lobby_max_spectators && t->spectator_slot) {
    const int most = t->lobby_max_spectators(t->user);
    s->spectator_max = most < 0 ? 0 : most > 4 ? 4 : most;
    s->spectator_base = t->spectator_slot(t->user, 0);
    // Seat 0 belongs to a player, so a base below 1 cannot be the start of the spectator seats.
    if (s->spectator_base < 1) s->spectator_max = 0;
  }
  for (int i = 0; i < n && t->member_get; i++) {
    PelmoraLauncherCNetplayMember mb{};
    if (!t->member_get(t->user, i, &mb)) continue;
    if (mb.is_spectator) {
      // Spectators have seat numbers of their own. With base 8 and two places, seat 9 is place 1,
      // and seat 10 is left out.
      const int place = mb.seat - s->spectator_base;
      if (place < 0 || place >= s->spectator_max) continue;
      s->spectator[place] = mb;
      // A member without a name keeps its record but counts as an open seat.
      s->spectator_present[place] = mb.name[0] != 0;
    } else if (mb.seat >= 0 && mb.seat <= 7) {
      s->seat[mb.seat] = mb;
      s->present[mb.seat] = mb.name[0] != 0;
    }
  }
  // Counts only seats the room has: in a four-seat room a member in seat 5 is stored but not
  // counted, and spectators are left out.
  for (int i = 0; i < s->slots; i++) s->seated += s->present[i];
}

void seat_row(LauncherModel *m, const LauncherTheme &t, const PelmoraLauncherCNetplayCallbacks *tb, const LobbySnapshot &s,
              const LobbySeatViews &views, const LobbySeatView &view, int row) {
  const PelmoraLauncherCNetplayMember &mb = view.rows[row];
  // The seat number the table knows, as opposed to the label: with spectators starting at 8, the
  // second row reads S2 but is seat 9.
  const int wire = view.first + row;
  // Keeps the widgets of different rows apart, as the Kick buttons all have the same label.
  ImGui::PushID(wire);
  ImGui::TableNextRow(0, 42.0f);
  // Taken once at the top of the row and set again in each text cell, which centres the text: a
  // 16-pixel line starts 13 pixels down in the 42.
  const float y = ImGui::GetCursorPosY() + (42.0f - ImGui::GetTextLineHeight()) / 2.0f;
  ImGui::TableSetColumnIndex(0);
  // Comes before the return for open seats, so those get a move cell too.
  np_seat_move_cell(m, t, tb, s, views, view, row);
  ImGui::TableSetColumnIndex(1);
  ImGui::SetCursorPosY(y);
  ImGui::Text("%s%d", view.prefix, row + 1);
  ImGui::TableSetColumnIndex(2);
  ImGui::SetCursorPosY(y);
  if (!view.present[row]) {
    ImGui::TextColored(t.text_dim, "%s", view.spectators ? "Open seat" : "Open slot");
    ImGui::TableSetColumnIndex(3);
    ImGui::SetCursorPosY(y);
    ImGui::TextColored(t.text_dim, "Waiting");
    ImGui::TableSetColumnIndex(4);
    ImGui::SetCursorPosY(y);
    ImGui::TextColored(t.text_dim, "\xe2\x80\x94");
    // The early return needs its own PopID, or the ID stack would be left unbalanced.
    ImGui::PopID();
    return;
  }
  emoji_text(mb.name);
  if (!mb.is_local) np_player_menu(m, t, mb.account, mb.name, nullptr);
  char mark[96];
  std::snprintf(mark, sizeof mark, "seat %s%d %s", view.prefix, row + 1, mb.name);
  ui_item_mark(mark);
  if (!view.spectators && wire == 1) np_draw_p2_memcard_icon(m, t, tb, mb, s.is_host);
  ImGui::TableSetColumnIndex(3);
  ImGui::SetCursorPosY(y);
  if (mb.is_host) {
    ImGui::TextColored(t.ok, "Host");
  } else if (view.spectators) {
    ImGui::TextColored(t.text_dim, "Watching");
    ImGuiCompat::SetItemTooltip("Runs the match in sync. Its controllers do not reach the game.");
  } else {
    ImGui::TextColored(t.ok, "Connected");
  }
  if (!view.spectators) np_bios_offer_tooltip(mb);
  ImGui::TableSetColumnIndex(4);
  ImGui::SetCursorPosY(y);
  // A negative latency means there is no measurement to show; the player's own row has none either
  // way.
  if (mb.is_local || mb.latency_ms < 0)
    ImGui::TextColored(t.text_dim, "\xe2\x80\x94");
  else
    ImGui::Text("%d ms", mb.latency_ms);
  ImGui::TableSetColumnIndex(5);
  if (s.is_host && !mb.is_host && tb->kick_member) {
    // The table is given the seat number, not the row, so spectators are addressed correctly; any
    // result but 0 is reported as a failure.
    if (ImGui::Button("Kick##kick", ImVec2(48.0f, 34.0f)) && tb->kick_member(tb->user, wire) != 0)
      np_status(m, "Could not kick the player.");
    ImGuiCompat::SetItemTooltip("Kick player");
    char kick[24];
    std::snprintf(kick, sizeof kick, "kick_%s%d", view.prefix, row + 1);
    ui_item_mark(kick);
  }
  ImGui::PopID();
}

void seat_table(LauncherModel *m, const LauncherTheme &t, const PelmoraLauncherCNetplayCallbacks *tb,
                const LobbySnapshot &s, const char *id, const LobbySeatViews &views, const LobbySeatView &view) {
  // EndTable may only follow a BeginTable that returned true, hence the plain return.
  if (!ImGui::BeginTable(id, 6, ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg)) return;
  // seat_row addresses these columns by number, 0 for move to 5 for Kick, so a change of order
  // here must be made there too.
  ImGui::TableSetupColumn("##move", ImGuiTableColumnFlags_WidthFixed, 32.0f);
  ImGui::TableSetupColumn("Slot", ImGuiTableColumnFlags_WidthFixed, 40.0f);
  ImGui::TableSetupColumn(view.spectators ? "Spectator" : "Player", ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn("Status", ImGuiTableColumnFlags_WidthFixed, 100.0f);
  ImGui::TableSetupColumn("Latency", ImGuiTableColumnFlags_WidthFixed, 72.0f);
  ImGui::TableSetupColumn("Kick", ImGuiTableColumnFlags_WidthFixed, 56.0f);
  ImGui::TableHeadersRow();
  for (int i = 0; i < view.count; i++) seat_row(m, t, tb, s, views, view, i);
  ImGui::EndTable();
}

}  // namespace

// Takes a fresh snapshot, which can also update the remembered room size.
int np_seated_count(LauncherModel *m) {
  const PelmoraLauncherCNetplayCallbacks *tb = np_table(m);
  if (!tb) return 0;
  LobbySnapshot s;
  snapshot(m, tb, &s);
  return s.seated;
}

void np_start_match(LauncherModel *m) {
  const PelmoraLauncherCNetplayCallbacks *tb = np_table(m);
  if (!tb) return;
  // Done before request_start is handed m->settings.
  np_settle_match_timing(m);
  if (tb->set_ready) tb->set_ready(tb->user, 1);
  if (tb->request_start && tb->request_start(tb->user, &m->settings) == 0) {
    np_status(m, nullptr);
    // A launch that is ready already is taken now; otherwise draw_lobby picks it up in a later
    // frame.
    if (tb->launch_pending && tb->launch_pending(tb->user))
      np_try_launch(m);
    else
      np_status(m, "Starting match\xe2\x80\xa6");
    return;
  }
  // The general text goes first, so that a code from the table can replace it with a more exact
  // sentence.
  np_status(m, "Could not start lobby (need at least two players, or server rejected start).");
  np_ingest_last_error(m);
}

void draw_lobby(LauncherModel *m, const LauncherTheme &t) {
  const PelmoraLauncherCNetplayCallbacks *tb = np_table(m);
  if (!tb) return;
  if (tb->pump) tb->pump(tb->user);
  np_ingest_last_error(m);
  np_offer_local_memcard(m, tb);
  // Checked before the lobby test below, so a launch is still taken if the table no longer reports
  // the player in the lobby.
  if (tb->launch_pending && tb->launch_pending(tb->user)) np_try_launch(m);
  np_push_blocks(m);
  // The same test as in np_follow_lobby, which does the actual change of view; here only a short
  // notice is drawn until then.
  const bool in = tb->in_lobby ? tb->in_lobby(tb->user) != 0 : m->np.lobby_is_lan != 0;
  if (!in) {
    ImGui::TextColored(t.text_dim, "Leaving lobby\xe2\x80\xa6");
    return;
  }
  LobbySnapshot s;
  snapshot(m, tb, &s);
  const float w = ImGui::GetContentRegionAvail().x;
  // From 920 pixels the seats and chat stand side by side: 520 for the seats, a gap of 20 and 380
  // for the side panel. Below that they are stacked with set heights.
  const bool wide = w >= 920.0f;
  const ImVec2 origin = ImGui::GetCursorPos();
  // Four seats and two spectator places make 4 + 2 + 2 = 8 rows, so the stacked seat area is 8 *
  // 42 + 120 = 456 pixels high.
  const int rows = s.slots + (s.spectator_max > 0 ? s.spectator_max + 2 : 0);
  ImGui::BeginChild("lobby_seats", ImVec2(wide ? w - 380.0f - 20.0f : w, wide ? 0.0f : 42.0f * (float)rows + 120.0f),
                    false, ImGuiWindowFlags_NoBackground);
  ImGui::TextColored(t.accent_text, "PLAYERS");
  ImGui::SameLine();
  ImGui::TextColored(t.text_dim, "  %d / %d seated", s.seated, s.slots);
  if (m->np.netplay_status[0]) {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextColored(t.warn, "%s", m->np.netplay_status);
    ImGui::PopTextWrapPos();
  }
  ImGui::Spacing();
  LobbySeatViews views{};
  // Players are always view 0; view 1 is filled only when there are spectator places, so its use
  // below depends on the same condition.
  views.view[views.count++] = LobbySeatView{s.seat, s.present, s.slots, 0, false, "P"};
  if (s.spectator_max > 0)
    views.view[views.count++] =
        LobbySeatView{s.spectator, s.spectator_present, s.spectator_max, s.spectator_base, true, "S"};
  if (s.spectator_max > 0) ImGui::TextColored(t.text_dim, "Players");
  // Each table gets both views, because a row can be dragged from one table to the other.
  seat_table(m, t, tb, s, "lobby_players", views, views.view[0]);
  if (s.spectator_max > 0) {
    ImGui::TextColored(t.text_dim, "Spectators");
    seat_table(m, t, tb, s, "lobby_spectators", views, views.view[1]);
  }
  np_draw_seat_swaps(m, t, tb, s);
  if (s.is_host && (tb->move_member || tb->kick_member)) {
    ImGui::Spacing();
    ImGui::TextColored(t.text_dim, "%s",
                       s.spectator_max > 0
                           ? "Drag a row to move a player; drag between the tables to move somebody in or out of play."
                           : "Drag a row to move a player to another seat.");
  }
  np_draw_offer_lines(m, t, tb, s.seat, s.present, s.slots);
  ImGui::EndChild();
  // Goes back up to the top of the seat area, as the cursor is below it after EndChild.
  if (wide) ImGui::SetCursorPos(ImVec2(origin.x + w - 380.0f, origin.y));
  ImGui::BeginChild("lobby_side", ImVec2(wide ? 380.0f : w, wide ? 0.0f : 320.0f), false,
                    ImGuiWindowFlags_NoBackground);
  // The panel needs all three operations; without any one of them a notice takes its place. What
  // must last between frames is kept in room_chat, since io is rebuilt each time.
  if (tb->chat_send && tb->chat_count && tb->chat_get) {
    const ChatPanelIo io{tb, tb->chat_send, tb->chat_count, tb->chat_get};
    draw_chat_panel(m, t, io, "lobby_chat", "CHAT", "Say hello \xe2\x80\x94 everyone in the room sees this.",
                    "Message the lobby\xe2\x80\xa6", "Chat is not available in this room.", &m->np.room_chat);
  } else {
    ImGui::TextColored(t.accent_text, "CHAT");
    ImGui::TextColored(t.text_dim, "This build does not have lobby chat.");
  }
  ImGui::EndChild();
}

/*
 * Draws two netplay pages, one to choose a mode and one to browse lobbies, rebuilt every frame
 * from the model and a table of network callbacks. Choosing a mode stores it, clears the
 * connect-requested flag and switches view; the browser sees the cleared flag and starts
 * connecting. Both pages pump the network layer before reading account or lobby state from it. The
 * browser then settles the status text and lays out the lobby list, with server chat below and
 * online players beside it when there is room. Many callbacks are optional, so a missing one hides
 * a panel or gives an empty value.
 */
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/launcher_emoji_text.h"
#include "launcher/launcher_moderation.h"
#include "launcher/launcher_text.h"
#include "launcher/screens/emoji_widgets.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/netplay_screens.h"
#include "launcher/screens/ui_marks.h"

namespace {

bool g_settings_read = false; /* the network settings file, once per process */

// GetColorU32 multiplies in the current style alpha. Shapes drawn by hand through the draw list
// therefore fade inside BeginDisabled just as ordinary widgets do, which a raw colour conversion
// would not give.
ImU32 col(const ImVec4 &c) {
  return ImGui::GetColorU32(c);
}

/* A clickable card of the mode page; true on the frame it is clicked. */
bool mode_card(const LauncherTheme &t, const char *id, const char *title, const char *body, float width, bool accent) {
  // Both cards use the label "##card", so the pushed id is what keeps their ImGui ids apart.
  ImGui::PushID(id);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  // The invisible button supplies the hit area and the item state; everything visible is painted
  // over the same rectangle through the draw list. Those calls submit no item, so the hover and
  // focus tests below still refer to this button.
  const bool clicked = ImGui::InvisibleButton("##card", ImVec2(width, 150.0f));
  char mark[48];
  std::snprintf(mark, sizeof mark, "np_card_%s", id);
  ui_item_mark(mark);
  const bool hot = ImGui::IsItemHovered() || ImGui::IsItemFocused();
  ImDrawList *dl = ImGui::GetWindowDrawList();
  const ImVec2 q(p.x + width, p.y + 150.0f);
  dl->AddRectFilled(p, q, col(hot ? t.panel_raised : t.panel), 10.0f);
  dl->AddRect(p, q, col(hot ? (accent ? t.accent : t.focus) : t.border), 10.0f, 0, hot ? 2.0f : 1.0f);
  dl->AddText(ImVec2(p.x + 20.0f, p.y + 18.0f), col(accent ? t.accent_text : t.text), title);
  // A null font and size 0 mean the current font at its current size. The wrap width leaves 20 px
  // on the left and 28 px on the right of the card.
  dl->AddText(nullptr, 0.0f, ImVec2(p.x + 20.0f, p.y + 50.0f), col(t.text_dim), body, nullptr, width - 48.0f);
  // Painting does not move the cursor, so it is placed by hand: 150 px of card plus a 14 px gap.
  ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + 164.0f));
  ImGui::PopID();
  return clicked;
}

// Mode 1 is LAN or direct address, mode 2 is the lobby server. Clearing the connect flag makes
// draw_netplay connect again for the new mode, even if an earlier visit had already connected. The
// online status text must keep starting with "Connecting", because draw_netplay compares those ten
// characters to decide when to clear or replace it.
void choose_mode(LauncherModel *m, int mode) {
  m->np.lobby_connect_requested = 0;
  m->np.netplay_mode = mode;
  if (mode == 2)
    np_status(m, "Connecting to lobby server\xe2\x80\xa6");
  else
    m->np.netplay_status[0] = '\0';
  launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY);
}

/* The account as the mode page shows it. */
struct AccountView {
  bool offered;        /* the server offers sign-in */
  // 1 while a saved sign-in is checked, 2 signed in, 3 failed. It is 0 too when there is no table
  // or no state callback.
  int state;           /* the table's account state */
  bool checking;       /* a saved sign-in is being checked */
  bool checking_early; /* ... for no more than 5 seconds yet */
};

/* UI time the check of a saved sign-in was first seen; 0 while not checking. */
double g_check_since = 0.0;

// Accepts a null table and then reports sign-in as not offered with state 0. Sign-in counts as
// offered only if the state, begin and availability callbacks all exist and the last one says yes.
// This must run each frame the mode page is drawn, since it also starts and resets the check
// timer.
AccountView account_view(const PelmoraLauncherCNetplayCallbacks *tb) {
  AccountView a{};
  a.offered =
      tb && tb->account_state && tb->account_login_begin && tb->account_available && tb->account_available(tb->user);
  a.state = tb && tb->account_state ? tb->account_state(tb->user) : 0;
  a.checking = a.offered && a.state == 1;
  if (!a.checking) {
    g_check_since = 0.0;
    return a;
  }
  const double now = ImGui::GetTime();
  if (g_check_since <= 0.0) g_check_since = now;
  // With a check first seen at 12.0 s, the early phase lasts through 17.0 s; at 17.1 s it is over
  // and the online card can be clicked again, even if the check never finishes.
  a.checking_early = now - g_check_since <= 5.0;
  return a;
}

/* The line under the cards: who is signed in, the check, or the failure. */
void account_line(const LauncherModel *m, const LauncherTheme &t, const AccountView &a, float wrap) {
  const PelmoraLauncherCNetplayCallbacks *tb = np_table(m);
  if (!tb) return;
  if (a.state == 2) {
    char handle[128];
    // The handle goes through emoji_display into a local buffer and is then printed as an argument
    // to "%s", so a percent sign in it is not read as a format.
    emoji_display(tb->account_handle ? tb->account_handle(tb->user) : "", handle, sizeof handle);
    ImGui::TextColored(t.text_dim, "Signed in as");
    ImGui::SameLine(0.0f, 6.0f);
    ImGui::TextColored(t.ok, "%s", handle);
    ui_item_mark("np_signed_in");
  } else if (a.checking) {
    ImGui::TextColored(t.text_dim, "%s",
                       a.checking_early
                           ? "Checking your saved sign-in\xe2\x80\xa6"
                           : "Still checking your saved sign-in \xe2\x80\x94 you can continue as a guest.");
  } else if (a.state == 3) {
    const char *error = tb->account_error ? tb->account_error(tb->user) : nullptr;
    // A missing or empty error text drops the dash as well, leaving a plain "Not signed in".
    const bool said = error && error[0];
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    ImGui::TextColored(t.warn, "Not signed in%s%s", said ? " \xe2\x80\x94 " : "", said ? error : "");
    ImGui::PopTextWrapPos();
  }
}

void pump(LauncherModel *m) {
  const PelmoraLauncherCNetplayCallbacks *t = np_table(m);
  if (t && t->pump) t->pump(t->user);
}

void lobby_list(LauncherModel *m, const LauncherTheme &t, const PelmoraLauncherCNetplayCallbacks *tb) {
  ImGui::TextColored(t.accent_text, "LOBBIES");
  if (m->np.netplay_status[0]) ImGui::TextColored(t.warn, "%s", m->np.netplay_status);
  ImGui::Spacing();
  // Blocks and scope are handed over before the count is read, so the count and the rows fetched
  // below are asked for under the same settings. Scope is 1 for mode 1 and 2 for any other mode.
  np_push_blocks(m);
  if (tb->list_scope_set) tb->list_scope_set(tb->user, m->np.netplay_mode == 1 ? 1 : 2);
  const int n = tb->list_count ? tb->list_count(tb->user) : 0;
  const ImGuiTableFlags flags =
      ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH;
  // Pushed and popped outside the BeginTable test, because BeginTable can return false and the pop
  // must still happen. EndTable, in contrast, may only follow a true result.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(14.0f, 3.0f));
  if (ImGui::BeginTable("netplay_lobby_table", 5, flags)) {
    ImGui::TableSetupColumn("Lobby", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Players", ImGuiTableColumnFlags_WidthFixed, 64.0f);
    ImGui::TableSetupColumn("Spectators", ImGuiTableColumnFlags_WidthFixed, 82.0f);
    ImGui::TableSetupColumn("Latency", ImGuiTableColumnFlags_WidthFixed, 64.0f);
    ImGui::TableSetupColumn("Join", ImGuiTableColumnFlags_WidthFixed, 80.0f);
    ImGui::TableHeadersRow();
    if (n < 1) {
      ImGui::TableNextRow(0, 32.0f);
      ImGui::TableSetColumnIndex(0);
      ImGui::TextUnformatted("No lobbies yet - host one.");
    }
    for (int i = 0; i < n; i++) {
      PelmoraLauncherCNetplayLobby row{};
      // Skipping happens before PushID, so a row that cannot be fetched leaves the id stack
      // balanced. The index i still counts it, which keeps selected_lobby equal to the callback's
      // own index.
      if (!tb->list_get || !tb->list_get(tb->user, i, &row)) continue;
      ImGui::PushID(i);
      ImGui::TableNextRow(0, 32.0f);
      ImGui::TableSetColumnIndex(0);
      // Every cell in the row is centred from this saved height, as the 32 px selectable moves the
      // cursor. With a 16 px text line the offset is (32 - 16) / 2 = 8; the 24 px button uses 4.
      const float top = ImGui::GetCursorPosY();
      // The selectable covers the whole row, including the Join column. AllowItemOverlap lets the
      // button drawn later on top of it still receive its own clicks.
      if (ImGui::Selectable("##row", m->np.selected_lobby == i,
                            ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick |
                                ImGuiSelectableFlags_AllowItemOverlap,
                            ImVec2(0.0f, 32.0f))) {
        // np_join_selected is given only the model, so the index must be stored first. The old
        // status is cleared before the join too, so that a message set by the join is not wiped.
        // The Join button below keeps the same order.
        m->np.selected_lobby = i;
        m->np.netplay_status[0] = '\0';
        if (ImGui::IsMouseDoubleClicked(0)) np_join_selected(m);
      }
      ImGui::SameLine();
      ImGui::SetCursorPosY(top + (32.0f - ImGui::GetTextLineHeight()) / 2.0f);
      emoji_text(row.name[0] ? row.name : "Unnamed lobby");
      if (row.has_password) {
        ImGui::SameLine(0.0f, 0.0f);
        ImGui::TextUnformatted("  [locked]");
      }
      ImGui::TableSetColumnIndex(1);
      ImGui::SetCursorPosY(top + (32.0f - ImGui::GetTextLineHeight()) / 2.0f);
      ImGui::Text("%d/%d", row.players, row.max_slots);
      ImGui::TableSetColumnIndex(2);
      ImGui::SetCursorPosY(top + (32.0f - ImGui::GetTextLineHeight()) / 2.0f);
      if (row.allow_spectators && row.max_spectators > 0)
        ImGui::Text("%d/%d", row.spectator_count, row.max_spectators);
      else
        ImGui::TextColored(t.text_dim, "No");
      ImGui::TableSetColumnIndex(3);
      ImGui::SetCursorPosY(top + (32.0f - ImGui::GetTextLineHeight()) / 2.0f);
      // A negative latency means no figure and shows a dash; 0 is a real value and prints "0 ms".
      if (row.latency_ms >= 0)
        ImGui::Text("%d ms", row.latency_ms);
      else
        ImGui::TextColored(t.text_dim, "\xe2\x80\x94");
      ImGui::TableSetColumnIndex(4);
      ImGui::SetCursorPosY(top + 4.0f);
      // Centres the 64 px button in what the column has left: with 80 px available it moves right
      // by 8.
      ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (ImGui::GetContentRegionAvail().x - 64.0f) / 2.0f);
      ImGui::BeginDisabled(!launcher_model_netplay_disc_ok(m));
      if (ImGui::Button("Join", ImVec2(64.0f, 24.0f))) {
        m->np.selected_lobby = i;
        m->np.netplay_status[0] = '\0';
        np_join_selected(m);
      }
      ImGui::EndDisabled();
      char mark[96];
      std::snprintf(mark, sizeof mark, "np_join %s", row.name);
      ui_item_mark(mark);
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

// online_count and online_get are called without a null test here; draw_netplay only calls this
// after checking both. The number in the heading is the raw count, so with 5 reported and 1
// blocked it reads 5 above four rows.
void players_online(LauncherModel *m, const LauncherTheme &t, const PelmoraLauncherCNetplayCallbacks *tb) {
  const int n = tb->online_count(tb->user);
  ImGui::TextColored(t.accent_text, "PLAYERS ONLINE");
  ImGui::SameLine();
  ImGui::TextColored(t.text_dim, "%d", n);
  ImGuiCompat::SetItemTooltip("Players on the lobby server for this game.");
  ImGui::Spacing();
  if (n < 1) {
    ImGui::TextColored(t.text_dim, "Nobody else is online for this game.");
    return;
  }
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8.0f, 3.0f));
  if (ImGui::BeginTable("netplay_online_table", 2, ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg)) {
    ImGui::TableSetupColumn("Player", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Where", ImGuiTableColumnFlags_WidthFixed, 72.0f);
    for (int i = 0; i < n; i++) {
      PelmoraLauncherCNetplayOnlinePlayer p{};
      if (!tb->online_get(tb->user, i, &p)) continue;
      // The is_self test comes first, so the user's own row is shown whatever the block list
      // holds.
      if (!p.is_self && pelmora_moderation_is_blocked(p.account)) continue;
      ImGui::PushID(i);
      ImGui::TableNextRow(0, 26.0f);
      ImGui::TableSetColumnIndex(0);
      np_draw_country_flag(t, p.country);
      const char *name = p.name[0] ? p.name : "Player";
      if (p.is_self) {
        emoji_text(name, &t.accent_text);
        ImGui::SameLine(0.0f, 4.0f);
        ImGui::TextColored(t.text_dim, "(you)");
      } else {
        emoji_text(name);
        // The menu attaches to the last item drawn, so it has to follow the name directly; drawing
        // "(ignored)" first would move the right-click area to that text. It gets the raw name,
        // not the "Player" fallback, and a null message id, which leaves out the report entry.
        np_player_menu(m, t, p.account, p.name, nullptr);
        if (pelmora_moderation_is_ignored(p.account)) {
          ImGui::SameLine(0.0f, 4.0f);
          ImGui::TextColored(t.text_dim, "(ignored)");
        }
      }
      ImGui::TableSetColumnIndex(1);
      if (p.in_lobby) {
        if (p.hosting)
          ImGui::TextColored(t.ok, "Hosting");
        else
          ImGui::TextColored(t.text, "In lobby");
        if (p.lobby_name[0]) ImGuiCompat::SetItemTooltip(p.lobby_name);
      } else {
        ImGui::TextColored(t.text_dim, "Browsing");
      }
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

}  // namespace

void draw_netplay_mode_page(LauncherModel *m, const LauncherTheme &t) {
  pump(m);
  const float w = ImGui::GetContentRegionAvail().x;
  // Above 900 px the cards have a fixed width; below that they share the row. At 800 px each is
  // 385, and two plus the 24 px gap take 794.
  const float card = w > 900.0f ? 420.0f : (w - 30.0f) / 2.0f, wrap = std::min(w, 760.0f);
  ImGui::TextColored(t.accent_text, "NETPLAY");
  ImGui::Spacing();
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
  ImGui::TextColored(t.text_dim, "How do you want to play? You can change this any time by coming back here.");
  ImGui::PopTextWrapPos();
  ImGui::Dummy(ImVec2(0.0f, 18.0f));
  // Each card leaves the cursor below itself, so the second card and the account line are placed
  // from this saved corner.
  const ImVec2 top = ImGui::GetCursorPos();
  if (mode_card(t, "lan", "LAN / Direct IP",
                "Play with someone on your network, or connect straight to an address they give you. No account, no "
                "lobby server.",
                card, false))
    choose_mode(m, 1);
  ImGui::SetCursorPos(ImVec2(top.x + card + 24.0f, top.y));
  const AccountView a = account_view(np_table(m));
  // The card is blocked only during the first five seconds of a check, which keeps a user with a
  // valid saved sign-in from being sent to the sign-in page too soon.
  ImGui::BeginDisabled(a.checking_early);
  const char *body =
      !a.offered ? "Find players on the lobby server. This server does not offer sign-in, so you will play as a guest."
      : a.checking_early
          ? "Checking your saved sign-in\xe2\x80\xa6"
          : "Find players on the lobby server. Sign in with Discord so your name is yours across sessions.";
  if (mode_card(t, "online", "Online Netplay", body, card, true)) {
    // Goes straight to the lobbies when there is nothing to sign in to or the user is already
    // signed in. Every other state, including a check that has run past five seconds, leads to the
    // sign-in page.
    if (!a.offered || a.state == 2)
      choose_mode(m, 2);
    else
      launcher_model_set_view(m, LAUNCHER_VIEW_SIGN_IN);
  }
  ImGui::EndDisabled();
  ImGui::SetCursorPos(ImVec2(top.x, top.y + 190.0f));
  account_line(m, t, a, wrap);
}

void draw_netplay(LauncherModel *m, const LauncherTheme &t) {
  const PelmoraLauncherCNetplayCallbacks *tb = np_table(m);
  if (!tb) return;
  LauncherNetplayUi &u = m->np;
  // Must come before the connect step below, so that a saved lobby address is in place when the
  // connection starts. An empty address leaves the callback table's own setting alone.
  if (!g_settings_read) {
    g_settings_read = true;
    np_load_network_settings(m);
    if (u.lobby_url[0] && tb->set_lobby_url) tb->set_lobby_url(tb->user, u.lobby_url);
    np_refresh_host_ip(m);
  }
  // The auto-opened flag limits this to one prompt: closing the dialog without a name does not
  // bring it back on the next frame.
  if (!np_effective_name(m)[0] && !u.name_modal_open && !u.name_modal_auto_opened) {
    u.name_modal_auto_opened = 1;
    np_open_name_modal(m);
  }
  // Reached after choose_mode has cleared the flag. The selection is dropped because it is only an
  // index and would point at some other lobby in a new list.
  if (!u.lobby_connect_requested) {
    np_connect_and_list(m);
    u.selected_lobby = -1;
  }
  pump(m);
  np_ingest_last_error(m);
  if (tb->launch_pending && tb->launch_pending(tb->user)) np_try_launch(m);
  const bool connected = tb->connected && tb->connected(tb->user);
  // Read after the error has been taken in, so a fresh error message is not mistaken for the
  // progress text. Only a status that still starts with "Connecting" is cleared or replaced below;
  // other messages stay.
  const bool connecting_text = std::strncmp(u.netplay_status, "Connecting", 10) == 0;
  if (connected && connecting_text) u.netplay_status[0] = '\0';
  // Neither connected nor still trying means the attempt failed. The new text no longer starts
  // with "Connecting", so this does not fire again on the next frame.
  if (!connected && !(tb->connecting && tb->connecting(tb->user)) && u.lobby_connect_requested && connecting_text)
    np_status(m, "Could not reach lobby server.");

  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const bool online = u.netplay_mode != 1;
  // At the 880 px limit the lobby list keeps 880 - 300 - 20 = 560 px beside the player panel.
  const bool side = online && tb->online_count && tb->online_get && avail.x >= 880.0f;
  const bool chat =
      online && tb->server_chat_send && tb->server_chat_count && tb->server_chat_get && connected && avail.y > 430.0f;
  const float gap = std::max(10.0f, 2.0f * ImGui::GetStyle().ItemSpacing.y);
  const float list_w = side ? avail.x - 300.0f - 20.0f : avail.x;
  // With 600 px of height and 8 px item spacing, the gap is 16 and the list gets 600 - 230 - 16 -
  // 2 = 352 px. Without chat it takes the full height.
  const float list_h = chat ? avail.y - 230.0f - gap - 2.0f : avail.y;
  const ImVec2 origin = ImGui::GetCursorPos();
  ImGui::BeginChild("netplay_lobbies", ImVec2(list_w, list_h), false, ImGuiWindowFlags_NoBackground);
  lobby_list(m, t, tb);
  // EndChild is needed whatever BeginChild returned, so the result is not tested for any of the
  // panels.
  ImGui::EndChild();
  if (chat) {
    ImGui::Dummy(ImVec2(0.0f, gap - ImGui::GetStyle().ItemSpacing.y));
    ImGui::BeginChild("netplay_server_chat", ImVec2(list_w, 230.0f), false, ImGuiWindowFlags_NoBackground);
    const ChatPanelIo io{tb, tb->server_chat_send, tb->server_chat_count, tb->server_chat_get};
    draw_chat_panel(m, t, io, "server_chat", "SERVER CHAT",
                    "Everyone online for this game sees this \xe2\x80\x94 no history, only what is said while you "
                    "are here.",
                    "Message everyone playing this game\xe2\x80\xa6", "Server chat is not available right now.",
                    &u.server_chat);
    ImGui::EndChild();
  }
  if (side) {
    // The list and chat have moved the cursor down, so the side panel starts again from the saved
    // origin and uses the full height.
    ImGui::SetCursorPos(ImVec2(origin.x + list_w + 20.0f, origin.y));
    ImGui::BeginChild("netplay_players_online", ImVec2(300.0f, avail.y), false, ImGuiWindowFlags_NoBackground);
    players_online(m, t, tb);
    ImGui::EndChild();
  }
}

/*
 * Draws the netplay screens' dialogs and provides the frame they share. Each dialog has an open
 * flag in LauncherNetplayUi: np_begin_modal shows the popup while the flag is set, buttons clear
 * it, and np_end_modal closes the popup in that same frame. draw_netplay_modals runs them one
 * after another with the current callback table. The fields edit the model's buffers directly, and
 * the results go out through the table's callbacks, many of which are optional and tested before
 * use.
 */
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/launcher_emoji_text.h"
#include "launcher/launcher_moderation.h"
#include "launcher/launcher_public_ip.h"
#include "launcher/launcher_text.h"
#include "launcher/launcher_udp.h"
#include "launcher/screens/emoji_widgets.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/netplay_modal_frame.h"
#include "launcher/screens/netplay_screens.h"
#include "launcher/screens/ui_marks.h"

// The flag is the single source of truth: the popup is opened whenever the flag is set and the
// popup is not yet open. When this returns false the caller must leave without np_end_modal,
// because no popup was begun.
bool np_begin_modal(const char *id, int *open, float width) {
  if (*open && !ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
  if (!*open) return false;
  // Centred when it appears and not on later frames, so a dialog the user has dragged stays where
  // it was put.
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  if (width > 0.0f) ImGui::SetNextWindowSize(ImVec2(width, 0.0f));
  // The null pointer means no close button in the title bar, so dialogs supply their own Cancel or
  // Close.
  return ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize);
}

void np_end_modal(int open) {
  // ImGui closes the popup being drawn, so this has to come before EndPopup. Callers pass the flag
  // as it is after their buttons ran, which lets a click take effect at once.
  if (!open) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

bool np_modal_button(const char *label, float width, const char *mark) {
  // The result is kept so that the mark can be set right after the button, while it is still the
  // last item.
  const bool pressed = ImGui::Button(label, ImVec2(width, 0.0f));
  ui_item_mark(mark);
  return pressed;
}

namespace {

// Written by create_lobby and shown by host_modal on later frames, so a failure stays readable
// until the next success or until the dialog is closed.
char g_host_result[160]; /* the "Host Lobby" result line */

// Takes one to five digits with a value from 1 to 65535. The length limit keeps atoi within range:
// "70000" gets as far as the value test and fails there, "-1" fails on its sign, and "00080"
// passes as 80.
bool port_text_ok(const char *text) {
  if (!text[0] || std::strlen(text) > 5) return false;
  for (const char *p = text; *p; p++)
    if (*p < '0' || *p > '9') return false;
  const int v = std::atoi(text);
  return v >= 1 && v <= 65535;
}

void player_name_modal(LauncherModel *m, const LauncherTheme &t, const PelmoraLauncherCNetplayCallbacks *tb) {
  LauncherNetplayUi &u = m->np;
  if (!np_begin_modal("Player Name", &u.name_modal_open, 0.0f)) return;
  ImGui::TextColored(t.text_dim, "Player name");
  ImGui::SetNextItemWidth(320.0f);
  // Focus is set on the first frame only; doing it each frame would keep pulling the keyboard back
  // from the buttons.
  if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
  const bool enter =
      ImGui::InputText("##player_name", u.name_edit, sizeof u.name_edit,
                       ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackEdit, emoji_input_callback);
  ui_item_mark("np_name_edit");
  // An error stays until the text changes, so an old message does not hang over a new name.
  if (ImGui::IsItemEdited()) u.name_modal_error[0] = '\0';
  if (u.name_modal_error[0]) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 320.0f);
    ImGui::TextColored(t.warn, "%s", u.name_modal_error);
    ImGui::PopTextWrapPos();
  }
  if (np_modal_button("Cancel", 120.0f, "np_name_cancel")) {
    // Cancel puts the name in force back into the field. If there is none, the user cannot stay on
    // the netplay screens nameless and is taken to the dashboard.
    emoji_display(np_effective_name(m), u.name_edit, sizeof u.name_edit);
    u.name_modal_open = 0;
    u.name_modal_error[0] = '\0';
    if (!np_effective_name(m)[0]) {
      u.name_modal_auto_opened = 0;
      launcher_model_set_view(m, LAUNCHER_VIEW_DASHBOARD);
    }
  }
  ImGui::SameLine();
  ImGui::BeginDisabled(!u.name_edit[0]);
  const bool save = np_modal_button("Save", 120.0f, "np_name_save");
  ImGui::EndDisabled();
  // Enter in the field does not go through the disabled Save button, so the empty test is repeated
  // here.
  if ((save || enter) && u.name_edit[0]) {
    char old_default[sizeof u.lobby_name], lobby[EMOJI_TEXT_MAX];
    // Built from the old player name, so it must run before that name is overwritten. A lobby name
    // that is empty or equal to the old default follows the new player name; one the user typed is
    // kept.
    launcher_model_default_lobby_name(u.player_name, old_default, sizeof old_default);
    emoji_restore(u.lobby_name, lobby);
    const bool default_name = !lobby[0] || std::strcmp(lobby, old_default) == 0;
    char plain[EMOJI_TEXT_MAX];
    // The edit field holds the text in its display form with emoji, so it is converted back before
    // it is stored in the model, the settings and the table.
    emoji_restore(u.name_edit, plain);
    safe_copy(u.player_name, sizeof u.player_name, plain);
    safe_copy(m->settings.player_name, sizeof m->settings.player_name, u.player_name);
    if (default_name) launcher_model_default_lobby_name(u.player_name, u.lobby_name, sizeof u.lobby_name);
    if (tb->set_player_name) tb->set_player_name(tb->user, u.player_name);
    u.name_modal_open = u.name_modal_auto_opened = 0;
  }
  np_end_modal(u.name_modal_open);
}

void network_modal(LauncherModel *m, const LauncherTheme &t, const PelmoraLauncherCNetplayCallbacks *tb) {
  LauncherNetplayUi &u = m->np;
  if (!np_begin_modal("Network Settings", &u.network_modal_open, 520.0f)) return;
  ImGui::TextColored(t.text_dim, "Lobby server URL");
  ImGui::SetNextItemWidth(440.0f);
  const bool enter =
      ImGui::InputText("##lobby_server_url", u.lobby_url, sizeof u.lobby_url, ImGuiInputTextFlags_EnterReturnsTrue);
  ui_item_mark("np_lobby_url");
  if (ImGui::Button("Cancel", ImVec2(120.0f, 0.0f))) {
    // The field edits u.lobby_url itself, so there is no old copy to fall back on; Cancel reloads
    // the text from the table, or empties it if the table has no default_url.
    safe_copy(u.lobby_url, sizeof u.lobby_url, tb->default_url ? tb->default_url(tb->user) : "");
    u.network_modal_open = 0;
  }
  ImGui::SameLine();
  ImGui::BeginDisabled(!u.lobby_url[0]);
  const bool save = ImGui::Button("Save", ImVec2(120.0f, 0.0f));
  ImGui::EndDisabled();
  if ((save || enter) && u.lobby_url[0]) {
    // The table gets the new address before np_connect_and_list runs, so that the connection uses
    // it.
    if (tb->set_lobby_url) tb->set_lobby_url(tb->user, u.lobby_url);
    np_save_network_settings(m);
    np_connect_and_list(m);
    u.network_modal_open = 0;
  }
  np_end_modal(u.network_modal_open);
}

// Creates the room for host_modal. Each failure writes g_host_result and returns with the dialog
// still open, so the user can correct a field and retry; the settings are saved and the dialog
// closed only after `create` returns 0.
void create_lobby(LauncherModel *m, const PelmoraLauncherCNetplayCallbacks *tb, bool lan) {
  LauncherNetplayUi &u = m->np;
  if (!lan) np_connect_and_list(m);
  char endpoint[96];
  std::snprintf(endpoint, sizeof endpoint, "%s:%s", u.host_address[0] ? u.host_address : "127.0.0.1",
                u.host_port[0] ? u.host_port : "7777");
  const int p = launcher_endpoint_port(endpoint);
  // A LAN host gets exactly the port it asked for or an error.
  if (lan && !launcher_udp_port_available((unsigned)p)) {
    std::snprintf(g_host_result, sizeof g_host_result,
                  "Port %s is already in use. Choose a different port for this LAN lobby.", u.host_port);
    return;
  }
  if (!lan) {
    // An online host may be moved to another port: if 7777 was asked for and 7779 comes back, the
    // endpoint is rewritten to 7779 before it is handed to `create`.
    const int q = launcher_udp_find_free_port((unsigned)p, 32);
    if (q < 0 || (q != p && launcher_endpoint_set_port(endpoint, sizeof endpoint, (unsigned)q) != 0)) {
      std::snprintf(g_host_result, sizeof g_host_result, "No free UDP port near %s. Try again.", u.host_port);
      return;
    }
  }
  // A last limit whatever the dialog left behind: 0 becomes 2 and 12 becomes 8.
  const int seats = u.host_max_players < 2 ? 2 : u.host_max_players > 8 ? 8 : u.host_max_players;
  char name[EMOJI_TEXT_MAX];
  emoji_restore(u.lobby_name, name);
  const int rc = tb->create(tb->user, name[0] ? name : "Netplay Lobby", endpoint, u.host_password, &m->settings,
                            lan ? 1 : 0, seats);
  // The port can still be refused by `create` after the checks above; -4 gets the same messages as
  // they do.
  if (rc == -4) {
    std::snprintf(g_host_result, sizeof g_host_result,
                  lan ? "Port %s is already in use. Choose a different port for this LAN lobby."
                      : "No free UDP port near %s. Try again.",
                  u.host_port);
    return;
  }
  if (rc != 0) {
    safe_copy(g_host_result, sizeof g_host_result, "Could not create lobby.");
    return;
  }
  // Takes the port from the endpoint, which may differ from the one typed, so that the field and
  // the saved settings show the port in use. It has to come before the save.
  std::snprintf(u.host_port, sizeof u.host_port, "%d", launcher_endpoint_port(endpoint));
  safe_copy(u.preferred_ip, sizeof u.preferred_ip, u.host_address);
  safe_copy(u.lan_endpoint, sizeof u.lan_endpoint, endpoint);
  np_save_network_settings(m);
  u.room_max_players = seats;
  g_host_result[0] = '\0';
  // A room made from the online page also counts as LAN when the table is not connected to the
  // lobby server.
  u.lobby_is_lan = lan || !(tb->connected && tb->connected(tb->user));
  u.host_modal_open = 0;
}

void host_modal(LauncherModel *m, const LauncherTheme &t, const PelmoraLauncherCNetplayCallbacks *tb) {
  LauncherNetplayUi &u = m->np;
  // Done before np_begin_modal, which returns early while the dialog is closed; otherwise an old
  // failure would greet the user at the next opening.
  if (!u.host_modal_open) g_host_result[0] = '\0';
  if (!np_begin_modal("Host Lobby", &u.host_modal_open, 520.0f)) return;
  const bool lan = u.netplay_mode == 1;
  ImGui::TextColored(t.text_dim, "Lobby name");
  ImGui::SetNextItemWidth(430.0f);
  ImGui::InputText("##host_lobby_name", u.lobby_name, sizeof u.lobby_name, ImGuiInputTextFlags_CallbackEdit,
                   emoji_input_callback);
  ui_item_mark("np_host_lobby_name");
  if (ImGui::IsItemEdited()) u.host_modal_error[0] = '\0';
  if (u.host_modal_error[0]) ImGui::TextColored(t.warn, "%s", u.host_modal_error);
  // The game's room size is held to 2..8, and the chosen count is then held to that: with a room
  // of 4, a stored 8 becomes 4. In a room of 2 there is nothing to choose, so the list is
  // disabled.
  const int room = m->netplay_room_size > 8 ? 8 : m->netplay_room_size < 2 ? 2 : m->netplay_room_size;
  u.host_max_players = u.host_max_players < 2 ? 2 : u.host_max_players > room ? room : u.host_max_players;
  ImGui::TextColored(t.text_dim, "Max Players");
  ImGui::SetNextItemWidth(140.0f);
  ImGui::BeginDisabled(room < 3);
  char shown[16];
  std::snprintf(shown, sizeof shown, "%d", u.host_max_players);
  if (ImGui::BeginCombo("##host_max_players", shown)) {
    for (int n = 2; n <= room; n++) {
      char item[16];
      std::snprintf(item, sizeof item, "%d", n);
      if (ImGui::Selectable(item, n == u.host_max_players)) u.host_max_players = n;
    }
    ImGui::EndCombo();
  }
  ImGui::EndDisabled();
  if (room < 3) {
    ImGui::SameLine();
    ImGui::TextColored(t.text_dim, "(this game is 2-player)");
  }
  // Offered in online rooms, and only if the value can be both read and written.
  if (!lan && tb->allow_spectators_get && tb->allow_spectators_set) {
    bool watch = tb->allow_spectators_get(tb->user) != 0;
    if (ImGui::Checkbox("Allow Spectators", &watch)) tb->allow_spectators_set(tb->user, watch ? 1 : 0);
    ui_item_mark("np_host_spectators");
    ImGui::SameLine();
    ImGui::TextColored(t.text_dim, "up to %d, on top of the players", 4);
  }
  if (ImGui::BeginTable("##host_lan_conn", 2, ImGuiTableFlags_SizingFixedFit)) {
    ImGui::TableSetupColumn("address", ImGuiTableColumnFlags_WidthFixed, 300.0f);
    ImGui::TableSetupColumn("port", ImGuiTableColumnFlags_WidthFixed, 120.0f);
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::TextColored(t.text_dim, "Advertised IP Address");
    ImGui::TableSetColumnIndex(1);
    ImGui::TextColored(t.text_dim, "Port");
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::SetNextItemWidth(-1.0f);
    // With fewer than two local addresses there is no choice, so the field is read-only; from two
    // on it becomes a list.
    if (u.local_address_count < 2) {
      ImGui::InputText("##host_ip", u.host_address, sizeof u.host_address, ImGuiInputTextFlags_ReadOnly);
    } else if (ImGui::BeginCombo("##host_ip", u.host_address)) {
      for (int i = 0; i < u.local_address_count; i++) {
        char item[140];
        if (u.local_addresses[i].label[0])
          std::snprintf(item, sizeof item, "%s (%s)", u.local_addresses[i].label, u.local_addresses[i].address);
        else
          safe_copy(item, sizeof item, u.local_addresses[i].address);
        if (ImGui::Selectable(item, std::strcmp(u.host_address, u.local_addresses[i].address) == 0)) {
          safe_copy(u.host_address, sizeof u.host_address, u.local_addresses[i].address);
          // The pick is also remembered as the preferred address and saved at once, even if no
          // lobby is created afterwards.
          safe_copy(u.preferred_ip, sizeof u.preferred_ip, u.local_addresses[i].address);
          np_save_network_settings(m);
        }
      }
      ImGui::EndCombo();
    }
    ImGui::TableSetColumnIndex(1);
    ImGui::SetNextItemWidth(-1.0f);
    ImGui::InputText("##host_port", u.host_port, sizeof u.host_port, ImGuiInputTextFlags_CharsDecimal);
    // Saved when the user leaves the field after a change, not on each key press, so half-typed
    // ports are not stored by this call.
    if (ImGui::IsItemDeactivatedAfterEdit()) np_save_network_settings(m);
    ImGui::EndTable();
  }
  ImGui::TextColored(t.text_dim, "Password (optional)");
  ImGui::SetNextItemWidth(430.0f);
  ImGui::InputText("##host_password", u.host_password, sizeof u.host_password, ImGuiInputTextFlags_Password);
  if (np_modal_button("Cancel", 120.0f, "np_host_cancel")) u.host_modal_open = 0;
  ImGui::SameLine();
  // Two texts in the address field are states and not addresses. They are compared literally, so a
  // change of wording where they are set must be repeated here, or Create would be enabled with no
  // address.
  const bool address_ok = u.host_address[0] && std::strcmp(u.host_address, "Unavailable") != 0 &&
                          std::strcmp(u.host_address, "Detecting...") != 0;
  const bool disc_ok = launcher_model_netplay_disc_ok(m) != 0;
  ImGui::BeginDisabled(!(port_text_ok(u.host_port) && address_ok && disc_ok));
  const bool create = np_modal_button("Create Lobby", 150.0f, "np_host_create");
  ImGui::EndDisabled();
  // Belongs to the last item, the Create button, and explains one of the reasons it may be
  // disabled.
  if (!disc_ok) ImGuiCompat::SetItemTooltip("Mount the supported .cue dump for netplay.");
  if (create && tb->create) create_lobby(m, tb, lan);
  if (g_host_result[0]) ImGui::TextColored(t.warn, "%s", g_host_result);
  np_end_modal(u.host_modal_open);
}

// Joins the row selected in the lobby list with the password typed here. A failure sets a status
// text, which this dialog shows on its next frame, and leaves it open for another try.
void join_password_modal(LauncherModel *m, const LauncherTheme &t, const PelmoraLauncherCNetplayCallbacks *tb) {
  LauncherNetplayUi &u = m->np;
  if (!np_begin_modal("Join Lobby", &u.join_password_modal_open, 0.0f)) return;
  ImGui::TextColored(t.text_dim, "Password");
  ImGui::SetNextItemWidth(320.0f);
  ImGui::InputText("##join_password", u.join_password, sizeof u.join_password, ImGuiInputTextFlags_Password);
  if (u.netplay_status[0]) ImGui::TextColored(t.warn, "%s", u.netplay_status);
  if (ImGui::Button("Cancel", ImVec2(120.0f, 0.0f))) u.join_password_modal_open = 0;
  ImGui::SameLine();
  if (ImGui::Button("Join", ImVec2(120.0f, 0.0f)) && tb->list_get && tb->join) {
    PelmoraLauncherCNetplayLobby row{};
    char bind[64];
    // The row is fetched again at the click, since the list may have changed while the password
    // was typed.
    if (!tb->list_get(tb->user, u.selected_lobby, &row)) {
      np_status(m, "Selected lobby is no longer available.");
    } else if (launcher_udp_prepare_guest_bind(bind, sizeof bind) != 0) {
      np_status(m, "No free UDP port near 7778. Try again.");
    } else {
      const int rc = tb->join(tb->user, row.id, u.join_password, bind);
      // Both 0 and 1 count as joined, and np_joined is told which it was. Among the failures, -2
      // is a wrong password and -3 means nobody answered; the rest share one text.
      if (rc == 0 || rc == 1) {
        np_joined(m, row, rc);
        u.join_password_modal_open = 0;
      } else {
        np_status(m, rc == -2   ? "Incorrect password."
                     : rc == -3 ? "No LAN/Direct IP lobby at that address."
                                : "Could not join lobby.");
      }
    }
  }
  np_end_modal(u.join_password_modal_open);
}

void direct_modal(LauncherModel *m, const LauncherTheme &t, const PelmoraLauncherCNetplayCallbacks *tb) {
  LauncherNetplayUi &u = m->np;
  if (!np_begin_modal("Join Direct", &u.direct_modal_open, 520.0f)) return;
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 480.0f);
  ImGui::TextColored(
      t.text_dim, "%s",
      "Join a LAN/Direct IP lobby by IP (or pick a LAN row from the lobby list after Refresh \xe2\x80\x94 "
      "hosts announce via UDP broadcast). The host must create the lobby with Host Lobby on this LAN "
      "/ Direct IP page and keep the waiting room open. Use their LAN IP on the same network, or their Public IP with UDP "
      "port-forwarded to the host PC. Online (Velq) lobbies: join from the server list instead.");
  ImGui::PopTextWrapPos();
  ImGui::TextColored(t.text_dim, "Host IP");
  ImGui::SetNextItemWidth(280.0f);
  ImGui::InputText("##direct_host", u.direct_host, sizeof u.direct_host);
  ImGui::TextColored(t.text_dim, "Port");
  ImGui::SetNextItemWidth(160.0f);
  ImGui::InputText("##direct_port", u.direct_port, sizeof u.direct_port, ImGuiInputTextFlags_CharsDecimal);
  ImGui::TextColored(t.text_dim, "Password (optional)");
  ImGui::SetNextItemWidth(280.0f);
  ImGui::InputText("##direct_password", u.join_password, sizeof u.join_password, ImGuiInputTextFlags_Password);
  if (u.netplay_status[0]) ImGui::TextColored(t.warn, "%s", u.netplay_status);
  if (np_modal_button("Cancel", 120.0f, "np_direct_cancel")) u.direct_modal_open = 0;
  ImGui::SameLine();
  // Blocks an empty host and a port outside 1..65535, so `join` gets a complete id.
  ImGui::BeginDisabled(!(u.direct_host[0] && port_text_ok(u.direct_port)));
  const bool join = np_modal_button("Join Direct", 140.0f, "np_direct_join");
  ImGui::EndDisabled();
  if (join && tb->join) {
    char id[96], bind[64];
    // The "lan:" prefix marks a direct join in the id. For "lan:HOST:7777", the `id + 4` below
    // skips those four characters and stores "HOST:7777" as the endpoint.
    std::snprintf(id, sizeof id, "lan:%s:%s", u.direct_host[0] ? u.direct_host : "127.0.0.1",
                  u.direct_port[0] ? u.direct_port : "7777");
    const bool bound = launcher_udp_prepare_guest_bind(bind, sizeof bind) == 0;
    // If no local port could be bound, `join` is not called and rc becomes -1. The message below
    // looks at `bound` first, so this case is not mistaken for a failure of the join itself.
    const int rc = bound ? tb->join(tb->user, id, u.join_password, bind) : -1;
    if (rc == 0 || rc == 1) {
      u.lobby_is_lan = 1;
      safe_copy(u.lan_endpoint, sizeof u.lan_endpoint, id + 4);
      u.room_max_players = launcher_model_netplay_room_max_players(m, 1);
      np_join_answered(m, rc);
      u.direct_modal_open = 0;
    } else {
      np_status(m, !bound     ? "No free UDP port near 7778. Try again."
                   : rc == -2 ? "Incorrect password."
                   : rc == -3 ? "No response from that IP:port. Check the host is in the LAN waiting room, UDP is "
                                "forwarded, and the firewall allows the game port."
                              : "Could not join (lobby full, already started, or game/version mismatch).");
    }
  }
  np_end_modal(u.direct_modal_open);
}

// Lists the moderation entries by index and lets the user remove one. The list is read anew each
// frame, so changes made elsewhere show up without extra work here.
void moderation_modal(LauncherModel *m, const LauncherTheme &t) {
  LauncherNetplayUi &u = m->np;
  if (!np_begin_modal("Ignored & Blocked", &u.moderation_modal_open, 520.0f)) return;
  const int n = pelmora_moderation_count();
  if (n == 0) {
    ImGui::TextColored(t.text_dim, "Nobody is ignored or blocked.");
    ImGui::TextColored(t.text_dim, "Right-click a player's name to add one.");
  } else {
    ImGui::TextDisabled("Names are only labels -- the list follows the account, so renaming does not escape it.");
    ImGui::Spacing();
    if (ImGui::BeginTable("##mod_list", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
      ImGui::TableSetupColumn("Player", ImGuiTableColumnFlags_WidthStretch);
      ImGui::TableSetupColumn("State", ImGuiTableColumnFlags_WidthFixed, 90.0f);
      ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 90.0f);
      for (int i = 0; i < n; i++) {
        char id[40], label[64];
        int level = 0;
        if (!pelmora_moderation_get(i, id, sizeof id, label, sizeof label, &level)) continue;
        ImGui::PushID(i);
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::TextUnformatted(label[0] ? label : "(unknown)");
        ImGui::TableSetColumnIndex(1);
        // Level 2 is the blocked state; any other level an entry has is shown as ignored.
        const char *state = level == 2 ? "Blocked" : "Ignored";
        ImGui::TextColored(level == 2 ? t.warn : t.text_dim, "%s", state);
        char mark[128];
        std::snprintf(mark, sizeof mark, "mod_entry %s %s", label, state);
        ui_item_mark(mark);
        ImGui::TableSetColumnIndex(2);
        const bool remove = ImGui::Button("Remove", ImVec2(84.0f, 0.0f));
        std::snprintf(mark, sizeof mark, "mod_remove %s", label);
        ui_item_mark(mark);
        // Popped before the removal is handled, because the `break` would otherwise leave the ID
        // stack unbalanced.
        ImGui::PopID();
        if (remove) {
          // Removing an entry makes `n` and the later indexes stale, so the loop stops here. The
          // remaining rows are missing for one frame and return on the next.
          pelmora_moderation_set(id, nullptr, 0);
          break;
        }
      }
      ImGui::EndTable();
    }
  }
  ImGui::Spacing();
  if (ImGui::Button("Close", ImVec2(120.0f, 0.0f))) u.moderation_modal_open = 0;
  np_end_modal(u.moderation_modal_open);
}

/* A text that can be selected and copied but not edited. */
void copyable(const char *id, const char *text, float width, const LauncherTheme &t) {
  // ImGui edits text in a writable buffer, so even a read-only field gets a local copy, limited to
  // 256 bytes.
  char buf[256];
  safe_copy(buf, sizeof buf, text);
  ImGui::PushStyleColor(ImGuiCol_Text, t.text_dim);
  // One darker shade serves the normal, hovered and active states, so the field does not react
  // like an editable one. With the text colour that makes four pushes, matched by
  // PopStyleColor(4).
  const ImVec4 c(t.control.x * 0.65f, t.control.y * 0.65f, t.control.z * 0.65f, t.control.w);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, c);
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, c);
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, c);
  ImGui::SetNextItemWidth(width);
  ImGui::InputText(id, buf, sizeof buf, ImGuiInputTextFlags_ReadOnly);
  ImGui::PopStyleColor(4);
}

void lobby_settings_modal(LauncherModel *m, const LauncherTheme &t, const PelmoraLauncherCNetplayCallbacks *tb) {
  LauncherNetplayUi &u = m->np;
  if (!np_begin_modal("Lobby Settings", &u.lobby_settings_open, 520.0f)) return;
  ImGui::TextColored(t.accent_text, "ROOM");
  if (u.lobby_is_lan) {
    /* The public address is asked once per launcher run, off the frame. */
    if (!u.lobby_public_ip_fetched) {
      // Set before the answer is known, so that the following frames do not send the request
      // again.
      u.lobby_public_ip_fetched = 1;
      launcher_public_ip_request(tb);
      safe_copy(u.lobby_public_ip, sizeof u.lobby_public_ip, "Detecting...");
    }
    char got[64];
    // The text itself is the state: the answer is polled for while it reads "Detecting...", and
    // storing a result ends that. An empty answer is shown as "Unavailable".
    if (std::strcmp(u.lobby_public_ip, "Detecting...") == 0 && launcher_public_ip_take(got, sizeof got))
      safe_copy(u.lobby_public_ip, sizeof u.lobby_public_ip, got[0] ? got : "Unavailable");
    char ip[96];
    safe_copy(ip, sizeof ip, u.lan_endpoint);
    // Splits a copy of the endpoint at its last colon: "HOST:7780" gives "HOST" and "7780". `port`
    // points into `ip`, so the copy has to outlive both fields. Without a colon the whole text is
    // the address and the port reads 7777.
    char *colon = std::strrchr(ip, ':');
    const char *port = colon ? colon + 1 : "7777";
    if (colon) *colon = '\0';
    ImGui::TextColored(t.text_dim, "LAN IP Address");
    ImGui::SameLine(ImGui::GetContentRegionAvail().x - 96.0f);
    ImGui::TextColored(t.text_dim, "Port");
    // The 104 is the port field's 96 plus the gap of 8: with 500 pixels available, 396, 8 and 96
    // fill the row.
    copyable("##lobby_ip", ip, ImGui::GetContentRegionAvail().x - 104.0f, t);
    ImGui::SameLine(0.0f, 8.0f);
    copyable("##lobby_port", port, 96.0f, t);
    ImGui::TextColored(t.text_dim, "Public IP Address");
    copyable("##lobby_public_ip", u.lobby_public_ip, ImGui::GetContentRegionAvail().x - 40.0f, t);
    ui_item_mark("np_public_ip");
  } else {
    ImGui::TextColored(t.text_dim, "Lobby Server");
    const char *url = tb->default_url ? tb->default_url(tb->user) : nullptr;
    copyable("##lobby_server",
             url && *url      ? url
             : u.lobby_url[0] ? u.lobby_url
                              : "lobby server",
             ImGui::GetContentRegionAvail().x, t);
  }
  ImGui::Spacing();
  np_draw_match_settings(m, t, tb);
  ImGui::Spacing();
  if (np_modal_button("Close", 120.0f, "np_lobby_settings_close")) u.lobby_settings_open = 0;
  np_end_modal(u.lobby_settings_open);
}

}  // namespace

// The dialogs take `tb` as non-null, so nothing is drawn without a table. Each one is called every
// frame and checks its own flag; host_modal relies on that, since it clears its old result while
// it is closed.
void draw_netplay_modals(LauncherModel *m, const LauncherTheme &t) {
  const PelmoraLauncherCNetplayCallbacks *tb = np_table(m);
  if (!tb) return;
  player_name_modal(m, t, tb);
  network_modal(m, t, tb);
  host_modal(m, t, tb);
  join_password_modal(m, t, tb);
  direct_modal(m, t, tb);
  moderation_modal(m, t);
  lobby_settings_modal(m, t, tb);
  np_draw_automatch_modals(m, t, tb);
  np_draw_report_modal(m, t, tb);
  np_draw_lobby_mods_modal(m, t, tb);
}

/*
 * Sits between the launcher's pages and the host's netplay table: joins listed rooms, prepares the
 * host dialog, turns error codes into status text and carries over a pending launch. Results land
 * in the launcher model, mostly in m->np, where the pages read them when they draw.
 * np_follow_lobby is what moves the view when the table reports that the player entered or left a
 * lobby. Network settings go between the model and a file, and the blocked list is sent again only
 * when it changed or the connection was lost.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/launcher_emoji_text.h"
#include "launcher/launcher_moderation.h"
#include "launcher/launcher_network_settings.h"
#include "launcher/launcher_text.h"
#include "launcher/launcher_udp.h"
#include "launcher/screens/netplay_screens.h"
#include "util/psx_log.h"

namespace {

struct ErrorText {
  const char *code, *status;
};

/* The lobby service's error codes and the sentence each becomes. */
const ErrorText kErrors[] = {
    {"lan_browse_socket", "Could not search the LAN: no UDP socket could be opened."},
    {"lan_browse_bind", "Could not search the LAN: no UDP port could be bound for the search."},
    {"lan_browse_offline",
     "Could not search the LAN: the search broadcast could not be sent (no network connection?). Join Direct "
     "still reaches a host by address."},
    {"password_invalid", "That password can't be used. Use a shorter one without control characters."},
    {"need_players", "Need two players before starting."},
    {"missing_endpoints", "Peer connection info missing \xe2\x80\x94 have guests rejoin, then retry Play."},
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
    {"lan_join_password", "Incorrect password."},
    {"lan_join_no_answer",
     "No response from that IP:port. Check the host is in the LAN waiting room, UDP is forwarded, and the firewall "
     "allows the game port."},
    {"lan_join_refused", "Could not join (lobby full, already started, or game/version mismatch)."},
};

/* The blocked list last sent on this connection. */
char g_blocks_sent[10496];
// False until a list has been sent, and again once np_push_blocks finds no connection, so a new
// connection gets the list even if it did not change.
bool g_blocks_sent_valid = false;

// Fallback for a room that gives no usable size: a model value of 0 or 1 becomes 2, a value of 4
// stays 4.
int room_size_default(const LauncherModel *m) {
  return m->netplay_room_size > 1 ? m->netplay_room_size : 2;
}

}  // namespace

// Null for a null model or when netplay is off. An operation in the table may itself be null, so
// callers test its pointer before calling it.
const PelmoraLauncherCNetplayCallbacks *np_table(const LauncherModel *m) {
  return m && m->game.netplay_available ? m->game.netplay : nullptr;
}

// draw_lobby pumps the table and takes a pending launch only while it is being drawn, so these
// views cannot wait for input before the next frame.
bool np_needs_frames(const LauncherModel *m) {
  const bool view = m->view == LAUNCHER_VIEW_NETPLAY || m->view == LAUNCHER_VIEW_LOBBY ||
                    m->view == LAUNCHER_VIEW_NETPLAY_MODE || m->view == LAUNCHER_VIEW_SIGN_IN;
  return view && np_table(m);
}

// Corrects the view in both directions, but only from the netplay and lobby views; a player on
// some other page is not pulled away from it.
void np_follow_lobby(LauncherModel *m) {
  const PelmoraLauncherCNetplayCallbacks *t = np_table(m);
  if (!t) return;
  // Without an in_lobby operation the LAN flag set by np_joined stands in, so an online room then
  // counts as not in a lobby.
  const bool in = t->in_lobby ? t->in_lobby(t->user) != 0 : m->np.lobby_is_lan != 0;
  if (m->view == LAUNCHER_VIEW_NETPLAY && in) {
    launcher_model_set_view(m, LAUNCHER_VIEW_LOBBY);
    m->np.netplay_status[0] = '\0';
    m->np.lobby_settings_synced = 0;
  } else if (m->view == LAUNCHER_VIEW_LOBBY && !in) {
    np_left_lobby(m);
    np_status(m, "You are no longer in the lobby.");
  }
}

// Resets only the launcher's own record of the room; nothing is sent to the table. The status text
// is not touched, so a caller that wants a message sets it, as np_follow_lobby does.
void np_left_lobby(LauncherModel *m) {
  launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY);
  m->np.lobby_is_lan = 0;
  m->np.room_max_players = 0;
  m->np.lobby_connect_requested = 0;
  m->np.lobby_settings_open = 0;
  m->np.lobby_settings_synced = 0;
}

void np_try_launch(LauncherModel *m) {
  const PelmoraLauncherCNetplayCallbacks *t = np_table(m);
  if (!t || !t->fill_launch) return;
  PelmoraLauncherCNetplayLaunch l{};
  // Nothing has changed up to here, so a call that finds no valid launch can simply be repeated in
  // a later frame.
  if (!t->fill_launch(t->user, &l) || !l.valid) return;
  m->settings.netplay_launch = l;
  // The record is stored first; clearing the pending launch then keeps a later frame from taking
  // it a second time.
  if (t->clear_launch_pending) t->clear_launch_pending(t->user);
  m->action = 1;
}

/* Each new status text also goes to the log. */
void np_status(LauncherModel *m, const char *text) {
  // Cut before comparing, so that the new text is measured against the stored one in the same
  // form. Otherwise an overlong text set every frame would differ from its cut copy and be logged
  // each time. The local buffer also lets text point into netplay_status itself.
  char next[sizeof m->np.netplay_status];
  safe_copy(next, sizeof next, text ? text : "");
  if (next[0] && std::strcmp(next, m->np.netplay_status) != 0) psx_log(PSX_LOG_INFO, "[launcher] netplay: %s\n", next);
  std::memcpy(m->np.netplay_status, next, sizeof next);
}

// The account handle counts only in account state 2 and when it is not empty. The result can still
// be an empty string, which np_open_host_modal uses to ask for a name first.
const char *np_effective_name(const LauncherModel *m) {
  const PelmoraLauncherCNetplayCallbacks *t = np_table(m);
  if (t && t->account_state && t->account_handle && t->account_state(t->user) == 2) {
    const char *handle = t->account_handle(t->user);
    if (handle && handle[0]) return handle;
  }
  return m->np.player_name;
}

void np_connect_and_list(LauncherModel *m) {
  const PelmoraLauncherCNetplayCallbacks *t = np_table(m);
  if (!t) return;
  if (m->np.player_name[0] && t->set_player_name) t->set_player_name(t->user, m->np.player_name);
  // Read before connect is called, so the status line tells of connecting whenever this call found
  // no connection, even if an attempt was already running and is not started twice.
  const bool was = t->connected && t->connected(t->user);
  if (t->connect && !(t->connecting && t->connecting(t->user)) && !was) t->connect(t->user);
  if (t->request_list) t->request_list(t->user);
  m->np.lobby_connect_requested = 1;
  /* The LAN page lists by broadcast: the lobby server is none of its business. */
  if (!was && m->np.netplay_mode != 1) np_status(m, "Connecting to lobby server\xe2\x80\xa6");
}

// A rejected player or lobby name reopens its dialog with the reason, so that it can be corrected
// on the spot; other codes become a status line.
void np_ingest_last_error(LauncherModel *m) {
  const PelmoraLauncherCNetplayCallbacks *t = np_table(m);
  if (!t || !t->last_error) return;
  const char *code = t->last_error(t->user);
  if (!code || !*code) return;
  const std::string c = code;
  if (c == "name_rejected") {
    // Emptied before the dialog opens, because np_open_name_modal fills the field from the
    // effective name and would offer the rejected one again.
    m->np.player_name[0] = '\0';
    np_open_name_modal(m);
    m->np.name_modal_auto_opened = 1;
    // Has to follow np_open_name_modal, which clears this error text.
    safe_copy(m->np.name_modal_error, sizeof m->np.name_modal_error,
              "That name can't be used. Please pick another one.");
  } else if (c == "lobby_name_rejected") {
    m->np.host_modal_open = 1;
    safe_copy(m->np.host_modal_error, sizeof m->np.host_modal_error,
              "That lobby name can't be used. Please rename the lobby.");
  } else {
    char text[160];
    // Stands for codes without an entry in kErrors: an unlisted "abc" shows as "Lobby error: abc".
    // A match in the loop overwrites it.
    std::snprintf(text, sizeof text, "Lobby error: %s", code);
    for (const ErrorText &e : kErrors)
      if (c == e.code) safe_copy(text, sizeof text, e.status);
    np_status(m, text);
    // rfind from position 0 is a prefix test: lan_join_refused drops the LAN state,
    // lan_browse_socket leaves it alone.
    if (c.rfind("lan_join_", 0) == 0) { /* the LAN join failed: back to the room list */
      m->np.lobby_is_lan = 0;
      m->np.lan_endpoint[0] = '\0';
    }
  }
  // Reached from each branch above. A code left in place would be handled again at the next call
  // and reopen a dialog the player had closed.
  if (t->clear_last_error) t->clear_last_error(t->user);
}

// Records the room once join has returned 0 or 1. A row id "lan:box:7777" sets the LAN flag and
// the endpoint "box:7777"; an id without the prefix clears both.
void np_joined(LauncherModel *m, const PelmoraLauncherCNetplayLobby &row, int rc) {
  m->np.lobby_is_lan = std::strncmp(row.id, "lan:", 4) == 0;
  safe_copy(m->np.lan_endpoint, sizeof m->np.lan_endpoint, m->np.lobby_is_lan ? row.id + 4 : "");
  m->np.room_max_players = row.max_slots > 1 ? row.max_slots : room_size_default(m);
  np_join_answered(m, rc);
}

// 1 means the join is still under way. Any other value clears the line, so failures must be
// handled before this call, as np_join_selected does.
void np_join_answered(LauncherModel *m, int rc) {
  if (rc == 1)
    np_status(m, "Joining\xe2\x80\xa6");
  else
    m->np.netplay_status[0] = '\0';
}

void np_join_selected(LauncherModel *m) {
  const PelmoraLauncherCNetplayCallbacks *t = np_table(m);
  if (!t || !t->join) return;
  if (m->np.selected_lobby < 0) {
    np_status(m, "Select a lobby from the server list.");
    return;
  }
  PelmoraLauncherCNetplayLobby row{};
  // The row is read again at the time of the click, since the list can have shrunk after it was
  // selected.
  if (!t->list_get || !t->list_get(t->user, m->np.selected_lobby, &row)) {
    np_status(m, "Selected lobby is no longer available.");
    return;
  }
  // A room with a password is not joined here: the dialog opens with an empty field, and no UDP
  // port is prepared yet.
  if (row.has_password) {
    m->np.join_password[0] = '\0';
    m->np.join_password_modal_open = 1;
    return;
  }
  char bind[64];
  if (launcher_udp_prepare_guest_bind(bind, sizeof bind) != 0) {
    np_status(m, "No free UDP port near 7778. Try again.");
    return;
  }
  const int rc = t->join(t->user, row.id, "", bind);
  if (rc == 0 || rc == 1) {
    np_joined(m, row, rc);
  } else if (rc == -3) {
    np_status(m, "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.");
  } else {
    np_status(m, "Could not join lobby.");
  }
}

void np_refresh_host_ip(LauncherModel *m) {
  const PelmoraLauncherCNetplayCallbacks *t = np_table(m);
  LauncherNetplayUi &u = m->np;
  u.local_address_count = 0;
  // The limit is on rows asked for, not rows kept, so the list cannot grow past eight entries.
  for (int i = 0; t && t->local_address_get && i < 8; i++) {
    PelmoraLauncherCNetplayLocalAddress row{};
    if (!t->local_address_get(t->user, i, &row)) break;
    // An empty address starts out as seen, so it is skipped like a repeat: rows A, A, empty, B
    // leave A and B.
    bool seen = !row.address[0];
    for (int j = 0; j < u.local_address_count && !seen; j++)
      seen = std::strcmp(u.local_addresses[j].address, row.address) == 0;
    if (seen) continue;
    safe_copy(u.local_addresses[u.local_address_count].address, 64, row.address);
    safe_copy(u.local_addresses[u.local_address_count].label, 64, row.interface_name);
    u.local_address_count++;
  }
  if (u.local_address_count == 0 && t && t->local_ip) {
    char a[64] = "";
    if (t->local_ip(t->user, a, sizeof a) == 1 && a[0]) {
      safe_copy(u.local_addresses[0].address, 64, a);
      safe_copy(u.local_addresses[0].label, 64, "Local network");
      u.local_address_count = 1;
    }
  }
  if (u.local_address_count == 0) {
    // preferred_ip stays as it was, so the player's choice can be matched again once addresses are
    // back.
    safe_copy(u.host_address, sizeof u.host_address, "Unavailable");
    return;
  }
  // The preferred address wins, then the one shown now; if the list holds neither, pick stays 0.
  // With A and B listed and C preferred, both fields below become A.
  const char *want = u.preferred_ip[0] ? u.preferred_ip : u.host_address;
  int pick = 0;
  for (int i = 0; i < u.local_address_count; i++)
    if (std::strcmp(u.local_addresses[i].address, want) == 0) pick = i;
  safe_copy(u.host_address, sizeof u.host_address, u.local_addresses[pick].address);
  safe_copy(u.preferred_ip, sizeof u.preferred_ip, u.local_addresses[pick].address);
}

// Cheap enough to call every frame, as draw_lobby does: the list is built and compared each time,
// but sent only when it differs from the last one.
void np_push_blocks(LauncherModel *m) {
  const PelmoraLauncherCNetplayCallbacks *t = np_table(m);
  if (!t || !t->set_blocks) return;
  // A table without a connected operation counts as not connected, so it is never sent a list.
  if (!(t->connected && t->connected(t->user))) {
    g_blocks_sent_valid = false;
    return;
  }
  char list[sizeof g_blocks_sent];
  pelmora_moderation_blocked_list(list, sizeof list);
  if (g_blocks_sent_valid && std::strcmp(list, g_blocks_sent) == 0) return;
  std::memcpy(g_blocks_sent, list, sizeof list);
  g_blocks_sent_valid = true;
  t->set_blocks(t->user, list);
}

// An empty field in the file leaves the model's value standing, and so does a missing path or a
// failed read.
void np_load_network_settings(LauncherModel *m) {
  char path[1024];
  if (launcher_network_settings_path(path, sizeof path) != 0) return;
  LauncherNetworkSettings s{};
  if (!launcher_network_settings_read(path, &s)) return;
  LauncherNetplayUi &u = m->np;
  if (s.lobby_url[0]) safe_copy(u.lobby_url, sizeof u.lobby_url, s.lobby_url);
  if (s.preferred_ip[0]) {
    // Also shown as the host address, so the stored choice is visible before np_refresh_host_ip
    // has listed the real addresses.
    safe_copy(u.host_address, sizeof u.host_address, s.preferred_ip);
    safe_copy(u.preferred_ip, sizeof u.preferred_ip, s.preferred_ip);
  }
  if (s.preferred_port[0]) safe_copy(u.host_port, sizeof u.host_port, s.preferred_port);
  if (s.ip_echo[0]) safe_copy(u.ip_echo, sizeof u.ip_echo, s.ip_echo);
}

void np_save_network_settings(LauncherModel *m) {
  char path[1024];
  if (launcher_network_settings_path(path, sizeof path) != 0) return;
  const LauncherNetplayUi &u = m->np;
  LauncherNetworkSettings s{};
  safe_copy(s.lobby_url, sizeof s.lobby_url, u.lobby_url);
  safe_copy(s.preferred_ip, sizeof s.preferred_ip, u.preferred_ip[0] ? u.preferred_ip : u.host_address);
  safe_copy(s.preferred_port, sizeof s.preferred_port, u.host_port);
  safe_copy(s.ip_echo, sizeof s.ip_echo, u.ip_echo);
  launcher_network_settings_write(path, &s);
}

// The field gets the emoji_display form of the name. Any old error is cleared here, so a caller
// with a new one writes it afterwards.
void np_open_name_modal(LauncherModel *m) {
  emoji_display(np_effective_name(m), m->np.name_edit, sizeof m->np.name_edit);
  m->np.name_modal_error[0] = '\0';
  m->np.name_modal_open = 1;
}

void np_open_host_modal(LauncherModel *m) {
  if (!np_effective_name(m)[0]) {
    np_open_name_modal(m);
    return;
  }
  // Only mode 2 contacts the lobby server at this point; hosting in the LAN mode goes without it.
  if (m->np.netplay_mode == 2) np_connect_and_list(m);
  np_refresh_host_ip(m);
  char plain[EMOJI_TEXT_MAX];
  // The field holds the display form, so it is restored to test for an empty name, then converted
  // back; a default name thus gets the same form.
  emoji_restore(m->np.lobby_name, plain);
  if (!plain[0]) launcher_model_default_lobby_name(np_effective_name(m), plain, sizeof plain);
  emoji_display(plain, m->np.lobby_name, sizeof m->np.lobby_name);
  if (!m->np.host_port[0]) safe_copy(m->np.host_port, sizeof m->np.host_port, "7777");
  if (m->np.host_max_players < 2) m->np.host_max_players = room_size_default(m);
  m->np.host_modal_error[0] = '\0';
  m->np.host_modal_open = 1;
}

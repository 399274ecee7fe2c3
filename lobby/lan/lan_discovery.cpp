/*
 * Finds rooms on the local network by broadcasting a browse request over UDP and gathering the
 * beacons that answer into g_lnch.lan_discovered. A rescan opens the search; the pump must then be
 * called repeatedly, since it reads the answers and closes the socket once the window has run out.
 * This machine's own lobby state file supplies a row as well, at once while hosting, or after a
 * search that did not list its room. The list callbacks at the end serve the online lobbies first
 * and the LAN rows after them.
 */
#include "lobby/lan/lan_discovery.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lobby/lan/lan_settings.h"
#include "lobby/lan/lan_socket.h"
#include "lobby/lan/lan_state.h"
#include "lobby/lan/lan_wire.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "lobby/online/psx_lobby.h"
#include "net/vosk_address.h"
#include "net/vosk_platform.h"

// Negative while no browse runs; start and pump both decide by it.
int g_lan_browse_sock = -1;
// Set by a rescan outside any room: the lobby file's room is to be offered once the search ends or
// cannot begin.
int g_lan_browse_file_pending = 0;

namespace {

// Start of the running browse, 0 between browses; reply times are measured from it.
uint64_t g_lan_browse_t0 = 0;
uint64_t g_lan_browse_deadline = 0;

// Reads this machine's state file even while a guest of a remote room.
bool read_local_file(AeLanLobbyState *out) {
  const bool remote = g_lnch.remote_lan;
  g_lnch.remote_lan = false;
  const bool ok = ae_np_read_lan_state(out);
  g_lnch.remote_lan = remote;
  return ok;
}

int seated(const AeLanLobbyState &s) {
  int n = 0;
  // The slot count comes from the state file, so the loop is also bounded by the seat array.
  for (int i = 0; i < s.slots && i < AE_LAN_MAX_SEATS; i++) n += !s.seat_names[i].empty();
  return n;
}

// Puts the state file's room in the same form as a row heard from a beacon. Delay, prediction and
// rollback come from the launcher's current settings, not from the file. The instance is 0 unless
// this machine hosts, so such a row can be matched by endpoint only.
AeLanDiscovered own_row(const AeLanLobbyState &s, int reply_ms) {
  AeLanDiscovered r{};
  snprintf(r.endpoint, sizeof r.endpoint, "%s", s.endpoint.c_str());
  snprintf(r.lobby_name, sizeof r.lobby_name, "%s", s.lobby_name.empty() ? "LAN Lobby" : s.lobby_name.c_str());
  snprintf(r.game_name, sizeof r.game_name, "%s", s.game_name.empty() ? "PSX" : s.game_name.c_str());
  r.seated = seated(s);
  r.max_slots = s.slots < 2 ? 2 : s.slots;
  r.has_password = !s.password.empty();
  r.reply_ms = reply_ms;
  r.input_delay = ae_np_clamp(g_lnch.lobby_input_delay, 2, 20);
  r.prediction = ae_np_clamp(g_lnch.lobby_input_prediction, 2, 16);
  r.rollback = g_lnch.rollback ? 1 : 0;
  r.session_id = s.session_id ? s.session_id : 1;
  r.last_seen = ae_np_lan_now_ms();
  r.instance = g_lnch.hosting_lan ? g_lnch.lan_instance_id : 0;
  return r;
}

// One row per host: a host heard again, through another interface or at a
// later browse, keeps the endpoint its row was first listed with, so the
// row a user picked stays the one that is joined.
void replace_or_upsert(const AeLanDiscovered &row) {
  for (int i = 0; i < g_lnch.lan_discovered_n; i++) {
    AeLanDiscovered &old = g_lnch.lan_discovered[i];
    if (row.instance != 0 && old.instance == row.instance) {
      char endpoint[sizeof old.endpoint];
      memcpy(endpoint, old.endpoint, sizeof endpoint);
      // For a browse begun at 1000, an answer at 1012 lists 12 ms; the same host heard again at
      // 1030 keeps 12 but refreshes last_seen. In a browse begun at 5000 the old last_seen is
      // earlier than the start, so the new time is taken.
      const bool this_browse = g_lan_browse_t0 != 0 && old.last_seen >= g_lan_browse_t0;
      const int reply_ms = old.reply_ms;
      old = row;
      memcpy(old.endpoint, endpoint, sizeof endpoint);
      if (this_browse) old.reply_ms = reply_ms;  // the first answer of a browse times it
      return;
    }
  }
  // No instance matched: a row at the same endpoint is replaced whole, its instance and reply time
  // included.
  for (int i = 0; i < g_lnch.lan_discovered_n; i++)
    if (strcmp(g_lnch.lan_discovered[i].endpoint, row.endpoint) == 0) {
      g_lnch.lan_discovered[i] = row;
      return;
    }
  ae_np_lan_discovered_upsert(row);
}

// Packs the fresh rows to the front in their order, so indexes and pointers into the table taken
// earlier may now mean another row. A row aged exactly the limit stays.
void drop_stale() {
  const uint64_t now = ae_np_lan_now_ms();
  int k = 0;
  for (int i = 0; i < g_lnch.lan_discovered_n; i++)
    if (now - g_lnch.lan_discovered[i].last_seen <= AE_LAN_ROW_TTL_MS) g_lnch.lan_discovered[k++] = g_lnch.lan_discovered[i];
  g_lnch.lan_discovered_n = k;
}

// Whether a search already listed the room of the lobby file: at its
// endpoint, or, for a room bound to every address, at its port on one of
// this machine's addresses (a port is held by one socket).
bool file_room_listed(const AeLanLobbyState &s) {
  if (ae_np_lan_discovered_find(s.endpoint.c_str())) return true;
  char host[64];
  if (!ae_np_lan_endpoint_host(s.endpoint.c_str(), host) || strcmp(host, "0.0.0.0") != 0) return false;
  VoskIpv4Candidate mine[16];
  int n = vosk_ipv4_enumerate(mine, 16);
  // The count is cut to the array's size before it bounds the loop below.
  if (n > 16) n = 16;
  const int port = ae_np_lan_endpoint_port(s.endpoint.c_str());
  for (int i = 0; i < g_lnch.lan_discovered_n; i++) {
    const char *endpoint = g_lnch.lan_discovered[i].endpoint;
    // `host` is reused here for each row's address; the file's own was needed only for the test
    // above.
    if (ae_np_lan_endpoint_port(endpoint) != port || !ae_np_lan_endpoint_host(endpoint, host)) continue;
    for (int k = 0; k < n; k++)
      if (strcmp(mine[k].address, host) == 0) return true;
  }
  return false;
}

// Checked when the search ends, not just when it starts, because a room may have been hosted or
// joined in between.
void promote_unless_in_room() {
  if (!g_lnch.hosting_lan && !g_lnch.joined_lan) ae_np_lan_file_promote_without_rtt();
}

}  // namespace

// Falls back to 7777 for a null endpoint, no colon, no number or one out of range: port text
// "70000" gives 7777, "7780" gives 7780.
int ae_np_lan_endpoint_port(const char *endpoint) {
  const char *colon = endpoint ? strrchr(endpoint, ':') : nullptr;
  if (!colon) return 7777;
  const long p = strtol(colon + 1, nullptr, 10);
  return p >= 1 && p <= 65535 ? (int)p : 7777;
}

// Takes what stands before the last colon, at most 63 characters plus the terminator; on false the
// buffer is untouched.
bool ae_np_lan_endpoint_host(const char *endpoint, char buffer[64]) {
  const char *colon = endpoint ? strrchr(endpoint, ':') : nullptr;
  if (!colon || colon == endpoint || colon - endpoint > 63) return false;
  memcpy(buffer, endpoint, (size_t)(colon - endpoint));
  buffer[colon - endpoint] = 0;
  return true;
}

void ae_np_lan_browse_start(uint32_t window_ms) {
  // A browse already running goes on with its own deadline, and `window_ms` is ignored.
  if (g_lan_browse_sock >= 0) return;
  // On the LAN page a search that cannot go out says why (the online page
  // keeps the lobby server's errors).
  const auto failed = [](const char *code) {
    if (g_lnch.list_scope == 1) psx_lobby_set_last_error(code);
  };
  int fd = vosk_os_socket_create_dgram();
  if (fd < 0) {
    failed("lan_browse_socket");
    return;
  }
  VoskSockAddr any;
  vosk_os_setsockopt_broadcast(fd, 1);
  // The pump reads until nothing is left, so a blocking socket would stall it there.
  if (vosk_os_set_nonblocking(fd) != 0 || vosk_os_resolve_sockaddr(nullptr, 0, &any) != 0 ||
      vosk_os_bind(fd, &any) != 0) {
    vosk_os_socket_destroy(&fd);
    failed("lan_browse_bind");
    return;
  }
  int sent = 0;
  // Asks each of the 32 ports from 7777 to 7808; 13 is the message's length without its
  // terminator.
  for (int port = 7777; port <= 7808; port++) sent += ae_np_lan_broadcast(fd, "VELQ1 BROWSE\n", 13, port);
  // The browse is opened even when nothing went out, so the pump still reaches its end and handles
  // a pending lobby file.
  if (sent == 0) failed("lan_browse_offline");
  g_lan_browse_sock = fd;
  g_lan_browse_t0 = ae_np_lan_now_ms();
  g_lan_browse_deadline = g_lan_browse_t0 + window_ms;
}

void ae_np_lan_browse_pump() {
  if (g_lan_browse_sock < 0) return;
  char buf[1024];
  for (;;) {
    VoskSockAddr from;
    int would_block = 0;
    // One byte is held back for the terminator written below.
    const int n = vosk_os_recvfrom(g_lan_browse_sock, buf, sizeof buf - 1, &from, &would_block);
    if (n < 0) break;
    buf[n] = 0;
    const uint64_t now = ae_np_lan_now_ms();
    AeLanBeacon b;
    if (!ae_np_lan_parse_beacon(buf, &b)) continue;
    AeLanDiscovered r{};
    char ip[INET_ADDRSTRLEN];
    // The address is the packet's sender, but the port is the one the beacon names, not the one it
    // was sent from.
    if (inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip))
      snprintf(r.endpoint, sizeof r.endpoint, "%s:%d", ip, b.port);
    if (!r.endpoint[0]) continue;
    snprintf(r.lobby_name, sizeof r.lobby_name, "%s", b.lobby_name.c_str());
    snprintf(r.game_name, sizeof r.game_name, "%s", b.game_name.c_str());
    r.seated = b.seated;
    r.max_slots = b.slots;
    r.has_password = b.has_password;
    // Counted up to the moment the answer is read, so the time between pumps is part of it.
    r.reply_ms = (int)(now - g_lan_browse_t0);
    r.input_delay = b.input_delay;
    r.prediction = b.prediction;
    r.rollback = b.rollback;
    r.session_id = b.session_id;
    r.last_seen = now;
    r.instance = b.instance;
    replace_or_upsert(r);
  }
  // Signed, because past the deadline the unsigned difference would wrap: deadline 1300 at time
  // 1305 gives -5 and ends the browse. The test follows the reading, so answers already waiting at
  // a late pump still count.
  if ((int64_t)(g_lan_browse_deadline - ae_np_lan_now_ms()) > 0) return;
  vosk_os_socket_destroy(&g_lan_browse_sock);
  g_lan_browse_sock = -1;
  g_lan_browse_deadline = 0;
  g_lan_browse_t0 = 0;
  drop_stale();
  if (g_lan_browse_file_pending) {
    g_lan_browse_file_pending = 0;
    promote_unless_in_room();
  }
}

// Adds without looking for a duplicate, which the callers here do first. A full table gives up the
// row heard longest ago.
void ae_np_lan_discovered_upsert(const AeLanDiscovered &row) {
  if (g_lnch.lan_discovered_n < AE_LAN_DISCOVERED_MAX) {
    g_lnch.lan_discovered[g_lnch.lan_discovered_n++] = row;
    return;
  }
  int oldest = 0;
  for (int i = 1; i < AE_LAN_DISCOVERED_MAX; i++)
    if (g_lnch.lan_discovered[i].last_seen < g_lnch.lan_discovered[oldest].last_seen) oldest = i;
  g_lnch.lan_discovered[oldest] = row;
}

// The pointer leads into the table itself and holds only until the rows next change.
const AeLanDiscovered *ae_np_lan_discovered_find(const char *endpoint) {
  for (int i = 0; endpoint && i < g_lnch.lan_discovered_n; i++)
    if (strcmp(g_lnch.lan_discovered[i].endpoint, endpoint) == 0) return &g_lnch.lan_discovered[i];
  return nullptr;
}

void ae_np_lan_rescan() {
  if (g_lnch.hosting_lan) {
    g_lnch.lan_latency_ms = 0;
    ae_np_lan_browse_start(200);
    AeLanLobbyState s;
    // Listed at once with 0 ms. A beacon read later in this browse with the same instance keeps
    // that time and this endpoint.
    if (read_local_file(&s) && !s.started && !s.endpoint.empty()) replace_or_upsert(own_row(s, 0));
    return;
  }
  if (g_lnch.joined_lan) return;
  // Set before the search starts, since the pump that ends it consumes the flag.
  g_lan_browse_file_pending = 1;
  ae_np_lan_browse_start(300);
  if (g_lan_browse_sock >= 0) {
    ae_np_lan_browse_pump();
  } else if (g_lan_browse_file_pending) {
    g_lan_browse_file_pending = 0;
    promote_unless_in_room();
  }
}

void ae_np_lan_file_promote_without_rtt() {
  AeLanLobbyState s;
  // -1 stands for a latency not measured, and is set even when no row is added.
  g_lnch.lan_latency_ms = -1;
  if (!read_local_file(&s) || s.started) return;
  if (file_room_listed(s)) return;
  if (!s.endpoint.empty()) ae_np_lan_discovered_upsert(own_row(s, -1));
}

bool ae_np_lan_list_visible() {
  AeLanLobbyState s;
  return read_local_file(&s) && !s.started;
}

int ae_np_request_list(void *) {
  ae_np_lan_rescan();
  // The result speaks for the online request alone; LAN answers arrive through later pumps.
  return psx_lobby_request_list();
}

// Scope 1 counts LAN rooms only, scope 2 online ones only, any other both. The lobby file's room
// counts just when no LAN row is left.
int ae_np_list_count(void *) {
  const int online = g_lnch.list_scope == 1 ? 0 : psx_lobby_list_count();
  if (g_lnch.list_scope == 2) return online;
  drop_stale();
  if (g_lnch.lan_discovered_n > 0) return online + g_lnch.lan_discovered_n;
  return online + (ae_np_lan_list_visible() ? 1 : 0);
}

// Must walk the rooms in the order the count assumes. With 3 online and 2 LAN rooms, index 4
// passes the online part and becomes LAN row 1.
int ae_np_list_get(void *, int index, PelmoraLauncherCNetplayLobby *row) {
  if (!row || index < 0) return 0;
  if (g_lnch.list_scope != 1) {
    const int online = psx_lobby_list_count();
    if (index < online) {
      PsxLobbyListEntry e;
      if (!psx_lobby_list_get(index, &e)) return 0;
      snprintf(row->id, sizeof row->id, "%s", e.lobby_id);
      snprintf(row->name, sizeof row->name, "%s", e.name);
      snprintf(row->game, sizeof row->game, "%s", e.game_name);
      snprintf(row->version, sizeof row->version, "%s", e.game_version);
      row->players = e.player_count;
      row->max_slots = e.max_slots;
      row->has_password = e.has_password;
      row->latency_ms = e.rtt_ms;
      snprintf(row->host_country, sizeof row->host_country, "%s", e.host_country);
      row->allow_spectators = e.allow_spectators;
      row->max_spectators = e.max_spectators;
      row->spectator_count = e.spectator_count;
      return 1;
    }
    if (g_lnch.list_scope == 2) return 0;
    index -= online;
  }
  drop_stale();
  if (g_lnch.lan_discovered_n > 0) {
    if (index >= g_lnch.lan_discovered_n) return 0;
    const AeLanDiscovered &r = g_lnch.lan_discovered[index];
    // The id is the endpoint behind a "lan:" prefix, which sets it apart from the online ids
    // copied above.
    snprintf(row->id, sizeof row->id, "lan:%s", r.endpoint);
    snprintf(row->name, sizeof row->name, "LAN - %s", r.lobby_name[0] ? r.lobby_name : "Lobby");
    snprintf(row->game, sizeof row->game, "%s", r.game_name[0] ? r.game_name : "PSX");
    row->version[0] = 0;
    row->players = r.seated;
    row->max_slots = r.max_slots;
    row->has_password = r.has_password;
    row->latency_ms = r.reply_ms;
    return 1;
  }
  // With no discovered rows the lobby file gives one row at most, matching the 1 the count adds.
  if (index != 0 || !ae_np_lan_list_visible()) return 0;
  AeLanLobbyState s;
  if (!ae_np_read_lan_state(&s)) return 0;
  snprintf(row->id, sizeof row->id, "lan:%s", s.endpoint.c_str());
  snprintf(row->name, sizeof row->name, "LAN - %s", s.lobby_name.empty() ? "Lobby" : s.lobby_name.c_str());
  snprintf(row->game, sizeof row->game, "%s", s.game_name.empty() ? "PSX" : s.game_name.c_str());
  row->players = seated(s);
  row->max_slots = s.slots < 3 ? s.slots : 3;
  row->has_password = !s.password.empty();
  row->latency_ms = g_lnch.hosting_lan ? 0 : g_lnch.lan_latency_ms;
  return 1;
}

/* Lobby protocol: the server messages and the hello and list requests. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lobby/online/psx_lobby_internal.h"
#include "net/psx_lobby_json.h"
#include "net/vosk_platform.h"
#include "util/psx_log.h"

// Turns server messages into changes of the shared record g_lc, and queues the client's hello and
// list requests. handle_server_json reads the op and hands the text to the matching handler. On
// welcome it queues the hello, the list request and, when connected, the request for relay
// credentials, in that order. Entering a room goes through room_entered and then read_room_tail,
// which bring in the join data, caps and members; a room list replaces the rows and then starts
// the round-trip pings. Handlers write g_lc in place, so the order of their steps matters.
int lobby_is_loopback_name(const char *h) {
  return h && (strncmp(h, "127.", 4) == 0 || strncmp(h, "::1:", 4) == 0 || strcmp(h, "::1") == 0 ||
               strncmp(h, "localhost:", 10) == 0 || strcmp(h, "localhost") == 0);
}

int lobby_is_private_ipv4(const char *host) {
  int o[4];
  if (!parse_ipv4_dotted(host, o)) return 0;
  return o[0] == 10 || (o[0] == 172 && o[1] >= 16 && o[1] <= 31) || (o[0] == 192 && o[1] == 168);
}

int endpoint_port(const char *endpoint) {
  const char *c = endpoint ? strrchr(endpoint, ':') : nullptr;
  if (!c) return 0;
  char *end = nullptr;
  long v = strtol(c + 1, &end, 10);
  return end != c + 1 && v > 0 && v <= 65535 ? (int)v : 0;
}

void queue_hello(void) {
  char name[136], game[136];
  static char buf[2400];
  json_escape(g_lc.display_name, name, sizeof name);
  json_escape(g_lc.game_name, game, sizeof game);
  if (g_lc.session_token[0]) {
    char token[2048];
    json_escape(g_lc.session_token, token, sizeof token);
    snprintf(buf, sizeof buf, "{\"op\":\"hello\",\"display_name\":\"%s\",\"game_name\":\"%s\",\"session\":\"%s\"}",
             name, game, token);
  } else {
    snprintf(buf, sizeof buf, "{\"op\":\"hello\",\"display_name\":\"%s\",\"game_name\":\"%s\"}", name, game);
  }
  queue_send(buf);
}

void queue_list_request(void) {
  char game[136], ver[72], buf[512];
  json_escape(g_lc.game_name, game, sizeof game);
  json_escape(psx_lobby_game_version(), ver, sizeof ver);
  // A dev build asks for rooms of every version, and of every game when it has no game name; other
  // builds name both. handle_lobby_list filters the reply by the same two values.
  if (strcmp(psx_lobby_game_version(), "dev") == 0) {
    if (g_lc.game_name[0])
      snprintf(buf, sizeof buf, "{\"op\":\"list\",\"game_name\":\"%s\"}", game);
    else
      snprintf(buf, sizeof buf, "{\"op\":\"list\"}");
  } else {
    snprintf(buf, sizeof buf, "{\"op\":\"list\",\"game_name\":\"%s\",\"game_version\":\"%s\"}", game, ver);
  }
  queue_send(buf);
}

// Joins a row's LAN endpoints with bars so that two lists can be compared by one string. Four
// endpoints of 63 characters and three bars make 255, which just fits with the terminator. The
// order of the endpoints counts.
static void lobby_row_lan_fingerprint(const PsxLobbyListEntry *r, char out[256]) {
  size_t o = 0;
  out[0] = '\0';
  for (int i = 0; i < 4; i++) {
    if (!r->lan_endpoints[i][0]) continue;
    size_t n = strlen(r->lan_endpoints[i]) + (o ? 1 : 0);
    if (o + n >= 256) break;
    o += (size_t)snprintf(out + o, 256 - o, "%s%s", o ? "|" : "", r->lan_endpoints[i]);
  }
}

static void read_lan_endpoints(const char *obj, PsxLobbyListEntry *r) {
  const char *p = json_value_at(obj, "lan_endpoints");
  if (!p || *p != '[') return;
  p++;
  int n = 0;
  while (*p && *p != ']' && n < 4) {
    if (*p != '"') {
      p++;
      continue;
    }
    const char *e = strchr(p + 1, '"');
    if (!e) break;
    size_t len = (size_t)(e - p - 1);
    if (len > 63) len = 63;
    // Empty strings take no slot, and longer ones are cut to 63 characters.
    if (len) {
      memcpy(r->lan_endpoints[n], p + 1, len);
      r->lan_endpoints[n][len] = '\0';
      n++;
    }
    p = e + 1;
  }
  r->lan_endpoint_count = n;
}

static void handle_lobby_list(const char *text) {
  const char *lobbies = strstr(text, "\"lobbies\"");
  const char *players = strstr(text, "\"players\"");
  g_lc.online_count = 0;
  char obj[1536];
  if (players) {
    const char *p = strchr(players, '[');
    while (p && g_lc.online_count < PSX_LOBBY_MAX_ONLINE && json_next_array_object(&p, obj, 512)) {
      PsxLobbyOnlinePlayer &r = g_lc.online[g_lc.online_count];
      memset(&r, 0, sizeof r);
      json_get_str(obj, "display_name", r.display_name, sizeof r.display_name);
      json_get_str(obj, "country", r.country, sizeof r.country);
      json_get_str(obj, "lobby_id", r.lobby_id, sizeof r.lobby_id);
      json_get_str(obj, "lobby_name", r.lobby_name, sizeof r.lobby_name);
      r.hosting = json_get_bool(obj, "hosting", 0);
      json_get_str(obj, "tag", r.tag, sizeof r.tag);
      json_get_str(obj, "account", r.account, sizeof r.account);
      json_get_str(obj, "game_name", r.game_name, sizeof r.game_name);
      if (!r.display_name[0]) continue;
      if (g_lc.game_name[0] && r.game_name[0] && strcmp(r.game_name, g_lc.game_name) != 0) continue;
      g_lc.online_count++;
    }
  }
  struct Old {
    char id[40], host[64], lan[256];
    int rtt;
  };
  static Old old[PSX_LOBBY_MAX_ROWS];
  int old_count = g_lc.lobby_count;
  // The old ids, endpoints and round trips must be saved before the loop below overwrites the rows
  // in place.
  for (int i = 0; i < old_count; i++) {
    copy_text(old[i].id, sizeof old[i].id, g_lc.lobbies[i].lobby_id);
    copy_text(old[i].host, sizeof old[i].host, g_lc.lobbies[i].host_endpoint);
    lobby_row_lan_fingerprint(&g_lc.lobbies[i], old[i].lan);
    old[i].rtt = g_lc.lobbies[i].rtt_ms;
  }
  int count = 0;
  const int full = lobby_list_rtt_take_full();
  const char *want_ver = psx_lobby_game_version();
  const bool dev = strcmp(want_ver, "dev") == 0;
  if (lobbies) {
    const char *p = strchr(lobbies, '[');
    while (p && count < PSX_LOBBY_MAX_ROWS && json_next_array_object(&p, obj, sizeof obj)) {
      PsxLobbyListEntry &r = g_lc.lobbies[count];
      memset(&r, 0, sizeof r);
      r.rtt_ms = -1;
      json_get_str(obj, "lobby_id", r.lobby_id, sizeof r.lobby_id);
      json_get_str(obj, "name", r.name, sizeof r.name);
      json_get_str(obj, "game_name", r.game_name, sizeof r.game_name);
      json_get_str(obj, "game_version", r.game_version, sizeof r.game_version);
      // Skipping leaves count alone, so the slot is cleared and filled again by the next room.
      if (g_lc.game_name[0] && strcmp(r.game_name, g_lc.game_name) != 0) continue;
      // A room that names no version is labelled dev and kept by every client; a named version
      // must match unless this is a dev build.
      if (!r.game_version[0])
        strcpy(r.game_version, "dev");
      else if (!dev && strcmp(r.game_version, want_ver) != 0)
        continue;
      r.player_count = (int)json_get_int(obj, "player_count", 0);
      r.max_slots = (int)json_get_int(obj, "max_slots", 2);
      r.has_password = json_get_bool(obj, "has_password", 0);
      json_get_str(obj, "host_country", r.host_country, sizeof r.host_country);
      r.allow_spectators = json_get_bool(obj, "allow_spectators", 0);
      r.max_spectators = (int)json_get_int(obj, "max_spectators", 0);
      r.spectator_count = (int)json_get_int(obj, "spectator_count", 0);
      json_get_str(obj, "host_endpoint", r.host_endpoint, sizeof r.host_endpoint);
      read_lan_endpoints(obj, &r);
      char lan[256];
      lobby_row_lan_fingerprint(&r, lan);
      // A known round trip is carried over only when the id and all endpoints are unchanged, since
      // a moved host needs a new ping. A full request skips this, leaving -1.
      for (int i = 0; i < old_count && !full; i++)
        if (strcmp(old[i].id, r.lobby_id) == 0 && strcmp(old[i].host, r.host_endpoint) == 0 &&
            strcmp(old[i].lan, lan) == 0) {
          r.rtt_ms = old[i].rtt;
          break;
        }
      count++;
    }
  }
  g_lc.lobby_count = count;
  // A full request pings every row again, others only the rows still at -1. The rows and
  // lobby_count must be in place first, as the start reads both.
  if (full)
    lobby_list_rtt_start(1);
  else if (count > 0)
    lobby_list_rtt_start(0);
}

// Common reset on entering a room as host (1) or guest (0). Flags of the previous room are cleared
// before the caller reads members and caps; without a local_slot in the message the host takes 0
// and the guest 1.
static void room_entered(const char *text, int host) {
  lobby_rtt_reset_seats();
  g_lc.in_lobby = 1;
  g_lc.is_host = host;
  psx_lobby_chat_clear();
  g_lc.join.valid = 1;
  g_lc.all_ready = 0;
  g_lc.launch_pending = 0;
  g_lc.next_ping_ms = 0;
  json_get_str(text, "lobby_id", g_lc.join.lobby_id, sizeof g_lc.join.lobby_id);
  g_lc.join.session_id = (int)json_get_int(text, "session_id", 1);
  g_lc.join.local_slot = (int)json_get_int(text, "local_slot", host ? 0 : 1);
  json_get_str(text, "host_endpoint", g_lc.join.host_endpoint, sizeof g_lc.join.host_endpoint);
  json_get_str(text, "guest_endpoint", g_lc.join.guest_endpoint, sizeof g_lc.join.guest_endpoint);
  g_lc.join.last_error[0] = '\0';
}

static void read_host_player_id(const char *text) {
  char id[40];
  json_get_str(text, "host_player_id", id, sizeof id);
  if (id[0]) memcpy(g_lc.host_player_id, id, sizeof id);
}

static void read_room_tail(const char *text) {
  parse_match_caps_json(text, &g_lc.caps);
  fill_peer_bind_from_join();
  parse_slots_array(text);
}

static void handle_created(const char *text) {
  room_entered(text, 1);
  g_lc.join.player_count = 1;
  g_lc.join.max_slots = (int)json_get_int(text, "max_slots", lobby_max_slots_pref());
  // The creator counts as host until the message says otherwise, so this must precede
  // read_host_player_id.
  if (g_lc.player_id[0]) memcpy(g_lc.host_player_id, g_lc.player_id, sizeof g_lc.host_player_id);
  read_host_player_id(text);
  read_room_tail(text);
  // If there are still no members after the slots are read, the host enters itself as the only
  // one.
  if (g_lc.member_count == 0) {
    PsxLobbyMember &m = g_lc.members[0];
    memset(&m, 0, sizeof m);
    memcpy(m.player_id, g_lc.player_id, sizeof m.player_id);
    memcpy(m.display_name, g_lc.display_name, sizeof m.display_name);
    g_lc.member_count = 1;
  }
  lobby_host_adv_arm();
  lobby_lan_beacon_publish_update();
}

static void handle_joined(const char *text) {
  automatch_on_joined();
  room_entered(text, 0);
  g_lc.join.player_count = (int)json_get_int(text, "player_count", 2);
  g_lc.join.max_slots = (int)json_get_int(text, "max_slots", 2);
  read_host_player_id(text);
  read_room_tail(text);
}

// The counts and session id default to their present values, so a partial update keeps them;
// all_ready instead falls to 0 when absent. The host role is worked out again from the two ids, so
// it can pass to another player, and stays put while either id is unknown.
static void handle_lobby_update(const char *text) {
  g_lc.in_lobby = 1;
  json_get_str(text, "host_endpoint", g_lc.join.host_endpoint, sizeof g_lc.join.host_endpoint);
  json_get_str(text, "guest_endpoint", g_lc.join.guest_endpoint, sizeof g_lc.join.guest_endpoint);
  g_lc.join.player_count = (int)json_get_int(text, "player_count", g_lc.join.player_count);
  g_lc.join.max_slots = (int)json_get_int(text, "max_slots", g_lc.join.max_slots);
  g_lc.join.session_id = (int)json_get_int(text, "session_id", g_lc.join.session_id);
  g_lc.all_ready = json_get_bool(text, "all_ready", 0);
  read_host_player_id(text);
  if (g_lc.host_player_id[0] && g_lc.player_id[0]) g_lc.is_host = strcmp(g_lc.host_player_id, g_lc.player_id) == 0;
  read_room_tail(text);
}

// Maps a seat to its entry in the 12 places of seat_rtt: seats 0 to 7 keep their number, and four
// spectator seats follow at 8 to 11. With the default base 64, seat 66 gives 8 + 66 - 64 = 10;
// other seats give -1.
static int spectator_index(int seat) {
  int base = g_lc.join.spectator_slot_base > 0 ? g_lc.join.spectator_slot_base : 64;
  if (seat >= 0 && seat <= 7) return seat;
  if (seat >= base && seat < base + 4) return 8 + seat - base;
  return -1;
}

static void handle_signal(const char *text) {
  int type = (int)json_get_int(text, "type", 0);
  if (type == 100 || type == 101) return;
  char from[40];
  json_get_str(text, "from_player_id", from, sizeof from);
  if (type == 102) {
    char t[32];
    json_get_str(text, "text", t, sizeof t);
    char *end = nullptr;
    long v = strtol(t, &end, 10);
    // The text must be a whole number from 0 to 60000 with nothing after it, so 42 passes and 42ms
    // is dropped.
    if (!t[0] || *end || v < 0 || v > 60000) return;
    for (int i = 0; i < g_lc.member_count; i++) {
      const PsxLobbyMember &m = g_lc.members[i];
      if (!m.player_id[0] || strcmp(m.player_id, from) != 0) continue;
      int idx = spectator_index(m.seat);
      if (idx >= 0 && g_lc.seat_rtt[idx] < v) g_lc.seat_rtt[idx] = (int)v;
      return;
    }
    return;
  }
  lobby_queue_signal(text);
}

static void handle_error(const char *text) {
  char code[64];
  json_get_str(text, "code", code, sizeof code);
  copy_text(g_lc.join.last_error, sizeof g_lc.join.last_error, code);
  if (automatch_handle_error(code, text)) return;
  static const char *const fatal[] = {"bad_password", "full",          "gone",          "already_in_lobby",
                                      "lobby_limit",  "version_mismatch", "game_mismatch", "disc_mismatch"};
  // Outside a room any error that automatch leaves voids the join data; inside one, only the
  // listed codes do.
  bool invalidate = !g_lc.in_lobby;
  for (const char *f : fatal)
    if (strcmp(code, f) == 0) invalidate = true;
  if (invalidate) g_lc.join.valid = 0;
}

void handle_server_json(const char *text) {
  char op[32];
  json_get_str(text, "op", op, sizeof op);
  if (strcmp(op, "welcome") == 0) {
    json_get_str(text, "player_id", g_lc.player_id, sizeof g_lc.player_id);
    automatch_reset();
    queue_hello();
    psx_log(PSX_LOG_INFO, "psx_lobby: hello as \"%s\" for game \"%s\"\n", g_lc.display_name,
            g_lc.game_name[0] ? g_lc.game_name : "(none)");
    queue_list_request();
    if (psx_lobby_connected()) {
      queue_send("{\"op\":\"get_turn_credentials\"}");
      g_lc.turn_requested = 1;
    }
  } else if (strcmp(op, "turn_credentials") == 0) {
    lobby_turn_from_json(text);
  } else if (strcmp(op, "lobby_list") == 0) {
    handle_lobby_list(text);
  } else if (strcmp(op, "created") == 0) {
    handle_created(text);
  } else if (strcmp(op, "host_endpoint_ok") == 0) {
  } else if (strcmp(op, "joined") == 0) {
    handle_joined(text);
  } else if (strcmp(op, "lobby_update") == 0) {
    handle_lobby_update(text);
  } else if (strcmp(op, "launch") == 0) {
    lobby_accept_launch(text);
  } else if (strcmp(op, "seat_swap_ask") == 0) {
    g_lc.swap_incoming = 1;
    json_get_str(text, "asker_player_id", g_lc.swap_asker_id, sizeof g_lc.swap_asker_id);
    json_get_str(text, "asker_name", g_lc.swap_asker_name, sizeof g_lc.swap_asker_name);
    g_lc.swap_asker_seat = (int)json_get_int(text, "from_slot", -1);
  } else if (strcmp(op, "seat_swap_result") == 0) {
    // 2 marks an accepted swap and -1 a refused one, which is also the reading when accept is
    // missing.
    g_lc.swap_outgoing = json_get_bool(text, "accept", 0) ? 2 : -1;
  } else if (strcmp(op, "server_chat") == 0) {
    lobby_store_chat(text, 1);
  } else if (strcmp(op, "chat") == 0) {
    lobby_store_chat(text, 0);
  } else if (strcmp(op, "signal") == 0) {
    handle_signal(text);
  } else if (automatch_handle_op(op, text)) {
  } else if (strcmp(op, "error") == 0) {
    // automatch_handle_op is asked before this branch, so it must return 0 for errors and room
    // endings it does not claim, or they are not handled here.
    handle_error(text);
  } else if (strcmp(op, "lobby_closed") == 0 || strcmp(op, "left") == 0 || strcmp(op, "kicked") == 0) {
    lobby_room_closed();
  }
}

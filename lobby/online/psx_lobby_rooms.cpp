/* Lobby rooms: lists, creating, joining and leaving, seats and spectators,
   ready and start, seat swaps, chat and blocks. */
#include <stdio.h>
#include <string.h>

#include "net/netplay_bios_settle.h"
#include "lobby/online/psx_lobby_internal.h"
#include "net/psx_lobby_json.h"
#include "net/vosk_chat.h"

namespace {

// Both preferences are used when psx_lobby_create builds its message; changing them does not alter
// a room that already exists.
int g_lobby_max_slots = 2;
int g_allow_spectators_pref = 0;

const char *tf(int v) { return v ? "true" : "false"; }

bool connected_in_room() { return psx_lobby_connected() && g_lc.in_lobby; }

// Spectators are numbered from this base, apart from player seats 0 to 7. The fallback of 64
// applies until the server has sent a base of its own.
int spectator_base() { return g_lc.join.spectator_slot_base > 0 ? g_lc.join.spectator_slot_base : 64; }

// Appends the objects of one JSON array to g_lc.members, so two calls build one list. A missing
// key adds nothing, and entries beyond PSX_LOBBY_MAX_MEMBERS are left out.
void parse_seat_array(const char *text, const char *key, int spectator) {
  const char *k = strstr(text, key);
  if (!k) return;
  const char *p = strchr(k, '[');
  char obj[768];
  while (p && g_lc.member_count < PSX_LOBBY_MAX_MEMBERS && json_next_array_object(&p, obj, sizeof obj)) {
    PsxLobbyMember &m = g_lc.members[g_lc.member_count];
    // Entries are reused from the previous list, and the offer fields below are set only when an
    // offer is present, so old values must go first.
    memset(&m, 0, sizeof m);
    m.seat = (int)json_get_int(obj, "slot", g_lc.member_count);
    json_get_str(obj, "player_id", m.player_id, sizeof m.player_id);
    json_get_str(obj, "display_name", m.display_name, sizeof m.display_name);
    m.ready = json_get_bool(obj, "ready", 0);
    m.spectator = spectator;
    char bios[512];
    if (json_extract_object(obj, "bios_offer", bios)) {
      m.has_bios_offer = 1;
      // An offer that leaves out these keys counts as able to use openbios and unable to use
      // scph1001.
      m.can_openbios = json_get_bool(bios, "can_openbios", 1);
      m.can_scph1001 = json_get_bool(bios, "can_scph1001", 0);
      char prefer[16], crc[16];
      json_get_str(bios, "prefer", prefer, sizeof prefer);
      m.prefers_openbios = strcmp(prefer, "openbios") == 0;
      json_get_str(bios, "retail_crc", crc, sizeof crc);
      m.retail_crc = netplay_bios_parse_crc(crc);
    }
    char card[512];
    if (json_extract_object(obj, "memcard_offer", card)) {
      m.has_memcard_offer = 1;
      m.has_card = json_get_bool(card, "has_card", 0);
      m.share = json_get_bool(card, "share", 0);
    }
    json_get_str(obj, "country", m.country, sizeof m.country);
    json_get_str(obj, "account", m.account, sizeof m.account);
    // The local player's own row is the source for the local ready flag, seat and spectator state.
    // The id must be known, or a row with an empty id would match.
    if (g_lc.player_id[0] && strcmp(g_lc.player_id, m.player_id) == 0) {
      g_lc.local_ready = m.ready;
      g_lc.join.local_slot = m.seat;
      g_lc.join.local_is_spectator = spectator;
    }
    g_lc.member_count++;
  }
}

bool has_port(const char *ep) { return ep[0] && endpoint_port(ep) != 0; }

// Index 0 is the oldest line. With head 3, index 2 reads ring entry 5, wrapped at the ring size.
void chat_ring_get(const PsxLobbyChatLine *ring, int head, int count, int i, PsxLobbyChatLine *out) {
  *out = ring[(head + i) % PSX_LOBBY_CHAT_LINES];
}

}  // namespace

int lobby_max_slots_pref(void) { return g_lobby_max_slots; }

// Rebuilds the member list from a server message. Room settings missing from it keep their value,
// except host_spectates, which falls back to 0.
void parse_slots_array(const char *text) {
  g_lc.member_count = 0;
  // Cleared first because the rows set them only if the local player is still listed.
  g_lc.local_ready = 0;
  g_lc.join.local_is_spectator = 0;
  PsxLobbyJoinInfo &j = g_lc.join;
  j.allow_spectators = (int)json_get_bool(text, "allow_spectators", j.allow_spectators);
  j.max_spectators = (int)json_get_int(text, "max_spectators", j.max_spectators);
  j.spectator_count = (int)json_get_int(text, "spectator_count", j.spectator_count);
  j.spectator_relay_base = (int)json_get_int(text, "spectator_relay_base", j.spectator_relay_base);
  j.host_spectates = json_get_bool(text, "host_spectates", 0);
  j.spectator_slot_base = (int)json_get_int(text, "spectator_slot_base", spectator_base());
  // Players come before spectators, so a full list cuts spectators first.
  parse_seat_array(text, "\"slots\"", 0);
  parse_seat_array(text, "\"spectators\"", 1);
}

// True when the caps force it, or when host and guest share one endpoint with a port. That
// endpoint must not be the local bind, since it would then be this machine and not a relay.
int using_server_input_relay(void) {
  if (g_lc.caps.present && g_lc.caps.force_input_relay) return 1;
  const char *h = g_lc.join.host_endpoint, *g = g_lc.join.guest_endpoint;
  return has_port(h) && has_port(g) && strcmp(h, g) == 0 && (!g_lc.bind[0] || strcmp(g_lc.bind, h) != 0);
}

// Derives session_bind and session_peer from the endpoints, the role and the player count. It must
// be called again whenever one of these or the caps change.
void fill_peer_bind_from_join(void) {
  PsxLobbyJoinInfo &j = g_lc.join;
  const bool relay = using_server_input_relay();
  const int count = j.player_count < 2 ? j.max_slots : j.player_count;
  j.session_bind[0] = j.session_peer[0] = '\0';
  if (relay) {
    // Port 0 lets the system pick a free port; the relay is the only peer.
    strcpy(j.session_bind, "0.0.0.0:0");
    if (has_port(j.host_endpoint))
      memcpy(j.session_peer, j.host_endpoint, sizeof j.session_peer);
    else if (has_port(j.guest_endpoint))
      memcpy(j.session_peer, j.guest_endpoint, sizeof j.session_peer);
  } else if (!g_lc.is_host) {
    // In a match of two the guest keeps the bind it announced; from three players on it takes any
    // free port.
    if (count < 3)
      memcpy(j.session_bind, g_lc.bind, sizeof j.session_bind);
    else
      strcpy(j.session_bind, "0.0.0.0:0");
    memcpy(j.session_peer, j.host_endpoint, sizeof j.session_peer);
  } else {
    memcpy(j.session_bind, g_lc.bind, sizeof j.session_bind);
    // Only a match of two gives the host a single peer. With player_count 4, session_peer stays
    // empty, and lobby_accept_launch allows that for a host.
    if (count <= 2 && has_port(j.guest_endpoint)) memcpy(j.session_peer, j.guest_endpoint, sizeof j.session_peer);
  }
}

// Returns the first member with an id that is not the local player's, or an empty string. The
// pointer leads into g_lc.members and holds only until the list is rebuilt.
const char *lobby_first_peer_id(void) {
  for (int i = 0; i < g_lc.member_count; i++) {
    const char *id = g_lc.members[i].player_id;
    if (id[0] && (!g_lc.player_id[0] || strcmp(id, g_lc.player_id) != 0)) return id;
  }
  return "";
}

// Stores one line in the server or the room ring; a line without text is dropped.
void lobby_store_chat(const char *text, int server) {
  PsxLobbyChatLine line{};
  json_get_str(text, "text", line.text, sizeof line.text);
  if (!line.text[0]) return;
  json_get_str(text, "from_player_id", line.from_player_id, sizeof line.from_player_id);
  json_get_str(text, "from", line.from_name, sizeof line.from_name);
  // Server chat never yields a system line, whatever the message claims. Only lines that are not
  // system lines pass the word filter and carry an id and account.
  line.system = server ? 0 : json_get_bool(text, "system", 0);
  if (!line.system) {
    json_get_str(text, "mid", line.mid, sizeof line.mid);
    json_get_str(text, "from_account", line.from_account, sizeof line.from_account);
    vosk_chat_filter_apply(line.text, sizeof line.text);
  }
  line.own = !line.system && g_lc.player_id[0] && strcmp(g_lc.player_id, line.from_player_id) == 0;
  PsxLobbyChatLine *ring = server ? g_lc.server_chat : g_lc.chat;
  int &head = server ? g_lc.server_chat_head : g_lc.chat_head;
  int &count = server ? g_lc.server_chat_count : g_lc.chat_count;
  int &seq = server ? g_lc.server_chat_seq : g_lc.chat_seq;
  // Rises with every stored line, so new lines can be noticed even when the count stands still at
  // a full ring.
  line.seq = ++seq;
  // In a full ring the oldest line sits at head: it is overwritten, and head moves on to the next
  // oldest.
  if (count == PSX_LOBBY_CHAT_LINES) {
    ring[head] = line;
    head = (head + 1) % PSX_LOBBY_CHAT_LINES;
  } else {
    ring[(head + count) % PSX_LOBBY_CHAT_LINES] = line;
    count++;
  }
}

// Ends the room on this side without waiting for the server. Unlike lobby_room_closed it keeps
// g_lc.join, with its last error, and the chat lines.
void lobby_leave_local(void) {
  g_lc.in_lobby = 0;
  g_lc.is_host = 0;
  g_lc.host_player_id[0] = '\0';
  g_lc.member_count = 0;
  g_lc.local_ready = 0;
  g_lc.all_ready = 0;
  g_lc.launch_pending = 0;
  psx_lobby_clear_signals();
  g_lc.signal_accept = 0;
  lobby_room_probes_close();
  // Cleared so that the next room can probe again after a launch had stopped it.
  g_lc.room_probes_stopped = 0;
  lobby_host_adv_reset();
  psx_lobby_match_caps_defaults(&g_lc.caps);
  g_lc.next_ping_ms = 0;
  lobby_rtt_reset_seats();
}

// Full reset for a room that has ended, including chat, swap requests and join details.
// automatch_on_room_left runs first, before that state is wiped.
void lobby_room_closed(void) {
  automatch_on_room_left();
  psx_lobby_chat_clear();
  g_lc.swap_incoming = 0;
  g_lc.swap_outgoing = 0;
  g_lc.room_probes_stopped = 0;
  lobby_room_probes_close();
  g_lc.member_count = 0;
  g_lc.local_ready = 0;
  g_lc.all_ready = 0;
  g_lc.launch_pending = 0;
  lobby_host_adv_reset();
  g_lc.in_lobby = 0;
  g_lc.is_host = 0;
  g_lc.host_player_id[0] = '\0';
  // This also clears last_error, so a message meant to outlast the closing has to be set
  // afterwards. The spectator base falls back to 64.
  memset(&g_lc.join, 0, sizeof g_lc.join);
  psx_lobby_match_caps_defaults(&g_lc.caps);
  g_lc.next_ping_ms = 0;
  lobby_rtt_reset_seats();
}

extern "C" {

// The return value is 0 in every case and does not tell whether a connection exists.
int psx_lobby_request_list(void) {
  lobby_list_rtt_request_full();
  queue_list_request();
  lobby_flush_queue();
  return 0;
}

int psx_lobby_list_count(void) { return g_lc.lobby_count; }
// Copies the entry, so the caller's data stays put when the list is refreshed. An index out of
// range gives 0 and leaves the output untouched.
int psx_lobby_list_get(int i, PsxLobbyListEntry *out) {
  if (!out || i < 0 || i >= g_lc.lobby_count) return 0;
  *out = g_lc.lobbies[i];
  return 1;
}
int psx_lobby_online_count(void) { return g_lc.online_count; }
int psx_lobby_online_get(int i, PsxLobbyOnlinePlayer *out) {
  if (!out || i < 0 || i >= g_lc.online_count) return 0;
  *out = g_lc.online[i];
  return 1;
}

// Turns a list separated by semicolons into a JSON array. Ids that are empty or longer than 39
// characters are skipped, and null or empty text sends an empty array.
int psx_lobby_set_blocks(const char *accounts) {
  if (!g_lc.connected) return -1;
  static char arr[10496];
  size_t o = 0;
  arr[0] = '\0';
  for (const char *p = accounts ? accounts : ""; *p;) {
    const char *e = strchr(p, ';');
    size_t n = e ? (size_t)(e - p) : strlen(p);
    if (n >= 1 && n <= 39) {
      char id[40], esc[96];
      memcpy(id, p, n);
      id[n] = '\0';
      /* Ids come from elsewhere: escape them like every other text. */
      json_escape(id, esc, sizeof esc);
      // Two quotes, plus a comma from the second id on. For "a1;b2" the first id needs 4 bytes and
      // the second 5.
      size_t need = strlen(esc) + 2 + (o ? 1 : 0);
      // Stops at the last id that fits whole, so the array remains valid JSON; later ids are left
      // out.
      if (o + need + 8 >= sizeof arr) break;
      o += (size_t)snprintf(arr + o, sizeof arr - o, "%s\"%s\"", o ? "," : "", esc);
    }
    if (!e) break;
    p = e + 1;
  }
  static char buf[sizeof arr + 64];
  snprintf(buf, sizeof buf, "{\"op\":\"set_blocks\",\"accounts\":[%s]}", arr);
  queue_and_flush(buf);
  return 0;
}

// Clamped to 2 to 8 seats: 1 becomes 2 and 12 becomes 8.
void psx_lobby_set_max_slots(int n) { g_lobby_max_slots = n < 2 ? 2 : n > 8 ? 8 : n; }
void psx_lobby_set_allow_spectators(int on) { g_allow_spectators_pref = on ? 1 : 0; }
int psx_lobby_allow_spectators_pref(void) { return g_allow_spectators_pref; }

// Asks the server to open a room. Missing texts get defaults, and a given game name is remembered
// for later joins and server chat.
int psx_lobby_create(const char *name, const char *game_name, const char *game_version, const char *password,
                     const char *host_bind, const PsxLobbyMatchCaps *caps) {
  if (!psx_lobby_connected()) return -1;
  if (game_name && *game_name) {
    copy_text(g_lc.game_name, sizeof g_lc.game_name, game_name);
    // The version is stored only together with a game name, so the pair always belongs to one
    // game.
    if (game_version && *game_version) copy_text(g_lc.game_version, sizeof g_lc.game_version, game_version);
  }
  const char *game = game_name && *game_name ? game_name : g_lc.game_name[0] ? g_lc.game_name : "Game";
  const char *ver = game_version && *game_version ? game_version : psx_lobby_game_version();
  const char *bind = host_bind && *host_bind ? host_bind : "0.0.0.0:7777";
  char e_name[264], e_game[136], e_ver[72], e_pw[264], e_bind[136], e_disp[136], e_fp[152], caps_json[640] = "";
  json_escape(name && *name ? name : "Lobby", e_name, sizeof e_name);
  json_escape(game, e_game, sizeof e_game);
  json_escape(ver, e_ver, sizeof e_ver);
  json_escape(password ? password : "", e_pw, sizeof e_pw);
  json_escape(bind, e_bind, sizeof e_bind);
  json_escape(g_lc.display_name[0] ? g_lc.display_name : "Host", e_disp, sizeof e_disp);
  json_escape(g_lc.disc_fp, e_fp, sizeof e_fp);
  // The text follows disc_fp directly in the format below, so it has to bring its own leading
  // comma; without caps it stays empty.
  if (caps && caps->present) append_match_caps_json(caps_json, sizeof caps_json, caps);
  char buf[2400];
  int n = snprintf(buf, sizeof buf,
                   "{\"op\":\"create\",\"name\":\"%s\",\"game_name\":\"%s\",\"game_version\":\"%s\",\"password\":\"%s\","
                   "\"max_slots\":%d,\"allow_spectators\":%s,\"host_bind\":\"%s\",\"display_name\":\"%s\","
                   "\"disc_fp\":\"%s\"%s}",
                   e_name, e_game, e_ver, e_pw, g_lobby_max_slots, tf(g_allow_spectators_pref), e_bind, e_disp, e_fp,
                   caps_json);
  // An oversized message is refused before the bind and caps are taken over, so those two keep
  // their old values.
  if (n < 0 || n > 2303) return -1;
  // Kept because host advertising and fill_peer_bind_from_join need the bind after the server's
  // answer.
  copy_text(g_lc.bind, sizeof g_lc.bind, bind);
  if (caps && caps->present) g_lc.caps = *caps;
  queue_and_flush(buf);
  return 0;
}

// Sends the request only; in_lobby is not set here. The default port 7778 differs from the host's
// 7777, so both can run with defaults on one machine.
int psx_lobby_join(const char *lobby_id, const char *password, const char *guest_bind) {
  if (!psx_lobby_connected() || !lobby_id) return -1;
  const char *bind = guest_bind && *guest_bind ? guest_bind : "0.0.0.0:7778";
  char e_id[88], e_pw[264], e_bind[136], e_disp[136], e_game[136], e_ver[72], e_fp[152];
  json_escape(lobby_id, e_id, sizeof e_id);
  json_escape(password ? password : "", e_pw, sizeof e_pw);
  json_escape(bind, e_bind, sizeof e_bind);
  json_escape(g_lc.display_name[0] ? g_lc.display_name : "Guest", e_disp, sizeof e_disp);
  json_escape(g_lc.game_name, e_game, sizeof e_game);
  json_escape(psx_lobby_game_version(), e_ver, sizeof e_ver);
  json_escape(g_lc.disc_fp, e_fp, sizeof e_fp);
  char buf[LOBBY_SENDQ_TEXT];
  snprintf(buf, sizeof buf,
           "{\"op\":\"join\",\"lobby_id\":\"%s\",\"password\":\"%s\",\"guest_bind\":\"%s\",\"display_name\":\"%s\","
           "\"game_name\":\"%s\",\"game_version\":\"%s\",\"disc_fp\":\"%s\"}",
           e_id, e_pw, e_bind, e_disp, e_game, e_ver, e_fp);
  copy_text(g_lc.bind, sizeof g_lc.bind, bind);
  queue_and_flush(buf);
  return 0;
}

int psx_lobby_leave(void) {
  // Sent while still connected; the local state is cleared even without a connection.
  if (psx_lobby_connected()) queue_and_flush("{\"op\":\"leave\"}");
  lobby_leave_local();
  return 0;
}

int psx_lobby_kick(int seat) {
  if (!connected_in_room() || !g_lc.is_host || !psx_lobby_seat_valid(seat)) return -1;
  char buf[64];
  snprintf(buf, sizeof buf, "{\"op\":\"kick\",\"slot\":%d}", seat);
  queue_and_flush(buf);
  return 0;
}

int psx_lobby_move_member(int from, int to) {
  if (!connected_in_room() || !g_lc.is_host || !psx_lobby_seat_valid(from) || !psx_lobby_seat_valid(to) || from == to)
    return -1;
  char buf[96];
  snprintf(buf, sizeof buf, "{\"op\":\"move\",\"from_slot\":%d,\"to_slot\":%d}", from, to);
  queue_and_flush(buf);
  return 0;
}

int psx_lobby_in_lobby(void) { return g_lc.in_lobby; }
int psx_lobby_is_host(void) { return g_lc.is_host; }
const char *psx_lobby_host_player_id(void) { return g_lc.host_player_id; }
const PsxLobbyJoinInfo *psx_lobby_join_info(void) { return &g_lc.join; }
int psx_lobby_allow_spectators(void) { return g_lc.join.allow_spectators ? 1 : 0; }
int psx_lobby_max_spectators(void) { return g_lc.join.max_spectators; }
int psx_lobby_spectator_count(void) { return g_lc.join.spectator_count; }
int psx_lobby_local_is_spectator(void) { return g_lc.join.local_is_spectator ? 1 : 0; }
int psx_lobby_spectator_slot_base(void) { return spectator_base(); }
int psx_lobby_spectator_slot(int i) { return i >= 0 && i <= 3 ? spectator_base() + i : -1; }

// Maps a spectator seat to its relay slot, or gives -1 for players and rooms without a spectator
// relay. With base 64, seat 66 and relay base 8, the slot is 8 + 2 = 10.
int psx_lobby_local_wire_slot(void) {
  int seat = g_lc.join.local_slot, base = spectator_base();
  if (!g_lc.join.local_is_spectator || seat < base || seat > base + 3 || g_lc.join.spectator_relay_base <= 0)
    return -1;
  return g_lc.join.spectator_relay_base + (seat - base);
}

// Accepts player seats 0 to 7 and the four spectator seats from the base on. All seat requests
// below and above check against it.
int psx_lobby_seat_valid(int seat) {
  int base = spectator_base();
  return (seat >= 0 && seat <= 7) || (seat >= base && seat <= base + 3);
}

int psx_lobby_member_count(void) { return g_lc.member_count; }
int psx_lobby_member_get(int i, PsxLobbyMember *out) {
  if (!out || i < 0 || i >= g_lc.member_count) return 0;
  *out = g_lc.members[i];
  return 1;
}

// Both ids must be set, or a member without an id would pass for a host that is not known yet.
int psx_lobby_member_is_host(const PsxLobbyMember *m) {
  return m && m->player_id[0] && g_lc.host_player_id[0] && strcmp(m->player_id, g_lc.host_player_id) == 0;
}

// seat_rtt holds player seats at 0 to 7 and spectators at 8 to 11, so seat 65 with base 64 reads
// entry 9. The own seat and seats out of range give -1.
int psx_lobby_member_latency_ms(int seat) {
  if (seat < 0 || seat == g_lc.join.local_slot) return -1;
  int base = spectator_base();
  if (seat <= 7) return g_lc.seat_rtt[seat];
  if (seat >= base && seat <= base + 3) return g_lc.seat_rtt[8 + seat - base];
  return -1;
}

int psx_lobby_local_ready(void) { return g_lc.local_ready; }
// The server's flag alone is not enough: a host sitting alone must not count as a full set of
// ready players.
int psx_lobby_all_ready(void) { return g_lc.all_ready && g_lc.in_lobby && g_lc.join.player_count > 1; }

// Null withdraws the offer. An offer that can use neither BIOS is stored as able to use openbios,
// so a present offer always has one option.
void psx_lobby_set_bios_offer(const PsxLobbyBiosOffer *o) {
  if (!o) {
    memset(&g_lc.bios_offer, 0, sizeof g_lc.bios_offer);
    return;
  }
  g_lc.bios_offer = *o;
  if (o->present && !o->can_openbios && !o->can_scph1001) g_lc.bios_offer.can_openbios = 1;
}
const PsxLobbyBiosOffer *psx_lobby_bios_offer(void) { return &g_lc.bios_offer; }

void psx_lobby_set_memcard_offer(const PsxLobbyMemcardOffer *o) {
  if (!o)
    memset(&g_lc.memcard_offer, 0, sizeof g_lc.memcard_offer);
  else
    g_lc.memcard_offer = *o;
}
const PsxLobbyMemcardOffer *psx_lobby_memcard_offer(void) { return &g_lc.memcard_offer; }

// Sends the ready flag along with the BIOS and memory card offers. local_ready is not changed
// here; it follows from the next seat list.
int psx_lobby_set_ready(int ready) {
  if (!connected_in_room()) return -1;
  char card[128] = "";
  const PsxLobbyMemcardOffer &mc = g_lc.memcard_offer;
  if (mc.present)
    snprintf(card, sizeof card, ",\"memcard_offer\":{\"v\":1,\"has_card\":%s,\"share\":%s}", tf(mc.has_card),
             tf(mc.share));
  char buf[640];
  int n;
  const PsxLobbyBiosOffer &b = g_lc.bios_offer;
  if (b.present) {
    char crc[12] = "";
    // The checksum is sent only with a usable scph1001; otherwise the field is an empty string.
    if (b.can_scph1001) netplay_bios_format_crc(b.retail_crc, crc, sizeof crc);
    n = snprintf(buf, sizeof buf,
                 "{\"op\":\"set_ready\",\"ready\":%s,\"bios_offer\":{\"v\":1,\"prefer\":\"%s\",\"can_openbios\":%s,"
                 "\"can_scph1001\":%s,\"retail_crc\":\"%s\"}%s}",
                 tf(ready), b.prefers_openbios ? "openbios" : "scph1001", tf(b.can_openbios), tf(b.can_scph1001), crc,
                 card);
  } else {
    n = snprintf(buf, sizeof buf, "{\"op\":\"set_ready\",\"ready\":%s%s}", tf(ready), card);
  }
  if (n < 0 || n > 511) return -1;
  queue_and_flush(buf);
  return 0;
}

// Host only. Null or absent caps send a bare start; otherwise the session BIOS is settled first if
// the caps do not name one.
int psx_lobby_request_start(const PsxLobbyMatchCaps *caps) {
  if (!connected_in_room() || !g_lc.is_host) return -1;
  char caps_json[640] = "";
  if (caps && caps->present) {
    // Works on a copy, because the caller's caps are const and the settled BIOS has to be written
    // into them.
    PsxLobbyMatchCaps c = *caps;
    if (!c.session_bios[0]) {
      char refusal[192];
      if (psx_lobby_settle_session_bios(c.session_bios, sizeof c.session_bios, &c.session_bios_crc, refusal,
                                        sizeof refusal) != 0) {
        // The start is not sent without an agreed BIOS, and the reason is left where the join info
        // shows it.
        psx_lobby_set_last_error(refusal);
        return -1;
      }
    }
    // Stores the settled version, so the local caps match those sent to the server.
    g_lc.caps = c;
    append_match_caps_json(caps_json, sizeof caps_json, &c);
  }
  char buf[1024];
  int n = snprintf(buf, sizeof buf, "{\"op\":\"start\"%s}", caps_json);
  if (n < 0 || n > 895) return -1;
  queue_and_flush(buf);
  return 0;
}

int psx_lobby_seat_move_self(int seat) {
  if (!connected_in_room() || !psx_lobby_seat_valid(seat)) return -1;
  char buf[64];
  snprintf(buf, sizeof buf, "{\"op\":\"seat_move\",\"to_slot\":%d}", seat);
  queue_and_flush(buf);
  return 0;
}

// swap_outgoing is 1 while a request awaits its answer, and a second request is refused until
// then.
int psx_lobby_seat_swap_request(int seat) {
  if (!connected_in_room() || !psx_lobby_seat_valid(seat) || g_lc.swap_outgoing == 1) return -1;
  char buf[64];
  snprintf(buf, sizeof buf, "{\"op\":\"seat_swap_request\",\"target_slot\":%d}", seat);
  queue_and_flush(buf);
  g_lc.swap_outgoing = 1;
  return 0;
}

// Only looks at the request; it stays open until psx_lobby_seat_swap_respond takes it.
int psx_lobby_seat_swap_incoming(char *name, size_t size, int *from_seat) {
  if (!g_lc.swap_incoming) return 0;
  if (name && size) copy_text(name, size, g_lc.swap_asker_name);
  if (from_seat) *from_seat = g_lc.swap_asker_seat;
  return 1;
}

int psx_lobby_seat_swap_respond(int accept) {
  if (!g_lc.swap_incoming) return -1;
  // Cleared before the connection check, so the request goes away even if the answer can no longer
  // be sent.
  g_lc.swap_incoming = 0;
  if (!connected_in_room()) return -1;
  char id[88], buf[160];
  json_escape(g_lc.swap_asker_id, id, sizeof id);
  snprintf(buf, sizeof buf, "{\"op\":\"seat_swap_answer\",\"accept\":%s,\"asker_player_id\":\"%s\"}", tf(accept), id);
  queue_and_flush(buf);
  return 0;
}

int psx_lobby_seat_swap_outgoing(void) { return g_lc.swap_outgoing; }
void psx_lobby_seat_swap_clear(void) {
  // Removes only an outcome. A request still waiting keeps its 1, which goes on blocking a second
  // one.
  if (g_lc.swap_outgoing != 1) g_lc.swap_outgoing = 0;
}

// Does not add the line to the local ring; lines get there through lobby_store_chat, which marks
// the player's own.
int psx_lobby_send_chat(const char *text) {
  if (!connected_in_room() || !text || !*text) return -1;
  char e[520], buf[600];
  json_escape(text, e, sizeof e);
  snprintf(buf, sizeof buf, "{\"op\":\"chat\",\"text\":\"%s\"}", e);
  queue_and_flush(buf);
  return 0;
}

int psx_lobby_send_server_chat(const char *text) {
  if (!psx_lobby_connected() || !text || !*text) return -1;
  char e[520], game[136], buf[720];
  json_escape(text, e, sizeof e);
  json_escape(g_lc.game_name, game, sizeof game);
  snprintf(buf, sizeof buf, "{\"op\":\"server_chat\",\"game_name\":\"%s\",\"text\":\"%s\"}", game, e);
  queue_and_flush(buf);
  return 0;
}

int psx_lobby_chat_count(void) { return g_lc.chat_count; }
int psx_lobby_chat_get(int i, PsxLobbyChatLine *out) {
  if (!out || i < 0 || i >= g_lc.chat_count) return 0;
  chat_ring_get(g_lc.chat, g_lc.chat_head, g_lc.chat_count, i, out);
  return 1;
}
int psx_lobby_server_chat_count(void) { return g_lc.server_chat_count; }
int psx_lobby_server_chat_get(int i, PsxLobbyChatLine *out) {
  if (!out || i < 0 || i >= g_lc.server_chat_count) return 0;
  chat_ring_get(g_lc.server_chat, g_lc.server_chat_head, g_lc.server_chat_count, i, out);
  return 1;
}
// chat_seq is left alone, so lines after a clear still get higher numbers than those before it.
void psx_lobby_chat_clear(void) { g_lc.chat_head = g_lc.chat_count = 0; }

int psx_lobby_report_chat(const char *const *mids, int count, const char *reason, const char *note) {
  if (!psx_lobby_connected()) return -1;
  // Outside a room the report carries an empty lobby id and the scope "server", since join may
  // still hold the details of a room already left.
  VoskChatReportContext ctx{g_lc.game_name, psx_lobby_game_version(), "psx", g_lc.host,
                            g_lc.in_lobby ? g_lc.join.lobby_id : "", g_lc.in_lobby ? "lobby" : "server"};
  char buf[LOBBY_SENDQ_TEXT];
  if (!vosk_chat_report_build(buf, sizeof buf, mids, count, reason, note, &ctx)) return -1;
  queue_and_flush(buf);
  return 0;
}

const PsxLobbyMatchCaps *psx_lobby_match_caps(void) { return &g_lc.caps; }

// Host only, and the caps must be present. They are taken over locally as well as sent, so
// psx_lobby_match_caps shows the new values at once.
int psx_lobby_set_match_caps(const PsxLobbyMatchCaps *caps) {
  if (!psx_lobby_connected() || !g_lc.in_lobby || !g_lc.is_host || !caps || !caps->present) return -1;
  g_lc.caps = *caps;
  char caps_json[640] = "", buf[1024];
  append_match_caps_json(caps_json, sizeof caps_json, caps);
  int n = snprintf(buf, sizeof buf, "{\"op\":\"set_match_caps\"%s}", caps_json);
  if (n < 0 || n > 895) return -1;
  queue_and_flush(buf);
  return 0;
}

// Collects the BIOS offers of all members and lets netplay_bios_settle choose. Returns 0 with
// token and checksum, 1 when no common choice exists, and -1 when the token buffer has 8 bytes or
// fewer. On a refusal the token stays empty and the checksum 0.
int psx_lobby_settle_session_bios(char *token, size_t token_size, uint32_t *crc, char *refusal, size_t refusal_size) {
  if (!token || token_size <= 8) return -1;
  token[0] = '\0';
  if (crc) *crc = 0;
  if (refusal && refusal_size) refusal[0] = '\0';
  // One entry more than the member limit, so the local offer always fits behind a full list.
  NetplayBiosCandidate c[PSX_LOBBY_MAX_MEMBERS + 1];
  int n = 0;
  const PsxLobbyBiosOffer &lo = g_lc.bios_offer;
  auto local = [&] { return NetplayBiosCandidate{1, lo.can_openbios, lo.can_scph1001, lo.prefers_openbios,
                                                 lo.retail_crc, g_lc.is_host}; };
  for (int i = 0; i < g_lc.member_count; i++) {
    const PsxLobbyMember &m = g_lc.members[i];
    // Rows with neither id nor name are treated as empty and do not take part in the choice.
    if (!m.player_id[0] && !m.display_name[0]) continue;
    // The local offer is newer than the copy in the member list, so the own row is skipped and
    // added after the loop. With three members, one of them local, that makes 2 + 1 candidates,
    // and no player counts twice.
    if (lo.present && g_lc.player_id[0] && strcmp(m.player_id, g_lc.player_id) == 0) continue;
    if (n >= PSX_LOBBY_MAX_MEMBERS) break;
    c[n++] = NetplayBiosCandidate{m.has_bios_offer, m.can_openbios, m.can_scph1001, m.prefers_openbios,
                                  m.retail_crc, psx_lobby_member_is_host(&m)};
  }
  if (lo.present) c[n++] = local();
  NetplayBiosDecision d = netplay_bios_settle(c, n);
  if (d.decision == NETPLAY_BIOS_REFUSE) {
    if (refusal && refusal_size) netplay_bios_describe_refusal(d, c, n, refusal, refusal_size);
    return 1;
  }
  copy_text(token, token_size, netplay_bios_token(d));
  if (crc) *crc = d.crc;
  return 0;
}

}  // extern "C"

/*
 * Runs the lobby's UDP socket in g_lnch and what depends on it: lobby updates, requests to the
 * host, broadcasts, chat and the per-seat links. Sends to a peer go through ae_np_lan_udp_sendto,
 * which does nothing without a socket and reports no result. A peer is addressed by seat, and its
 * entry in lan_peers counts only while lan_peer_ok is set.
 */
#include "lobby/lan/lan_socket.h"

#include <arpa/inet.h>
#include <string.h>

#include <algorithm>

#include "lobby/lan/lan_discovery.h"
#include "lobby/lan/lan_reply_budget.h"
#include "lobby/lan/lan_settings.h"
#include "lobby/lan/lan_wire.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "net/vosk_address.h"
#include "net/vosk_chat.h"


uint64_t ae_np_lan_now_ms() { return vosk_os_monotonic_ms(); }

bool ae_np_lan_udp_ensure(bool bind, int port) {
  // A socket that is already open is kept whatever bind and port ask for; changing either needs
  // ae_np_lan_udp_close first.
  if (g_lnch.lan_udp >= 0) return true;
  int fd = vosk_os_socket_create_dgram();
  if (fd < 0) return false;
  // Stored before the steps that can fail, because ae_np_lan_udp_close destroys the socket through
  // this field.
  g_lnch.lan_udp = fd;
  if (vosk_os_set_nonblocking(fd) != 0) {
    ae_np_lan_udp_close();
    return false;
  }
  if (bind) {
    VoskSockAddr any;
    if (vosk_os_resolve_sockaddr(nullptr, (uint16_t)port, &any) != 0 || vosk_os_bind(fd, &any) != 0) {
      ae_np_lan_udp_close();
      return false;
    }
    // Guests learn the new socket from their next JOINs: give every seat a
    // fresh grace period before it can expire.
    const uint64_t now = ae_np_lan_now_ms();
    for (AeLanSeatOwner &o : g_lnch.lan_seat_owner) o.last_join_ms = now;
  }
  return true;
}

void ae_np_lan_udp_close() {
  vosk_os_socket_destroy(&g_lnch.lan_udp);
  g_lnch.lan_udp = -1;
  // The links end with the socket: every seat counts as unreachable until its flag is set again.
  for (bool &ok : g_lnch.lan_peer_ok) ok = false;
}

void ae_np_lan_udp_sendto(const VoskSockAddr &to, const char *text, int length) {
  if (g_lnch.lan_udp < 0 || !text) return;
  // A negative length means that text is a terminated string to be measured here.
  vosk_os_sendto(g_lnch.lan_udp, text, length < 0 ? strlen(text) : (size_t)length, &to);
}

bool ae_np_lan_endpoint_sockaddr(const std::string &endpoint, VoskSockAddr *out) {
  char host[64];
  if (!ae_np_lan_endpoint_host(endpoint.c_str(), host)) return false;
  in_addr a;
  // inet_pton accepts only a numeric IPv4 address, so a host name is refused without a lookup.
  if (inet_pton(AF_INET, host, &a) != 1) return false;
  memset(out, 0, sizeof *out);
  out->sin_family = AF_INET;
  out->sin_addr = a;
  out->sin_port = htons((uint16_t)ae_np_lan_endpoint_port(endpoint.c_str()));
  return true;
}

bool ae_np_lan_send_to_host(const char *text) {
  // Works only for a guest of a remote host with an open socket. True means that a send was tried,
  // not that the datagram arrived.
  if (!g_lnch.joined_lan || !g_lnch.remote_lan || g_lnch.lan_udp < 0) return false;
  VoskSockAddr to;
  if (!ae_np_lan_endpoint_sockaddr(g_lnch.lan_endpoint, &to)) return false;
  ae_np_lan_udp_sendto(to, text);
  return true;
}

void ae_np_lan_send_memcard_offer_to_host() {
  char buf[192];
  snprintf(buf, sizeof buf, "VELQ5 MEMCARD\n%s\n%d\n%d\n", ae_np_lan_local_player_id(),
           g_lnch.memcard_offer.has_card ? 1 : 0, g_lnch.memcard_offer.share ? 1 : 0);
  ae_np_lan_send_to_host(buf);
}

namespace {

struct Updates {
  // The same lobby state in three message versions, with their lengths; a length of 0 or less
  // leaves that version out.
  char v3[1536], v4[2048], v5[2304];
  int n3, n4, n5;
};

void build_updates(const AeLanLobbyState &state, Updates *u) {
  // The legacy names are synced in a copy because the caller's state is const. The host's BIOS row
  // is refreshed before the messages are built, so a changed local offer is already in place.
  AeLanLobbyState copy = state;
  ae_np_lan_sync_legacy_names(copy);
  if (g_lnch.hosting_lan) ae_np_lan_refresh_local_bios_row(copy.host_seat);
  u->n3 = ae_np_lan_build_update(3, copy, u->v3, sizeof u->v3);
  u->n4 = ae_np_lan_build_update(4, copy, u->v4, sizeof u->v4);
  u->n5 = ae_np_lan_build_update(5, copy, u->v5, sizeof u->v5);
}

void send_updates(const Updates &u, const VoskSockAddr &to) {
  if (u.n3 > 0) ae_np_lan_udp_sendto(to, u.v3, u.n3);
  if (u.n4 > 0) ae_np_lan_udp_sendto(to, u.v4, u.n4);
  if (u.n5 > 0) ae_np_lan_udp_sendto(to, u.v5, u.n5);
}

}  // namespace

void ae_np_lan_send_update_to_peers(const AeLanLobbyState &state) {
  Updates u;
  // Built once for all peers, so each of them gets the same bytes.
  build_updates(state, &u);
  for (int i = 0; i < 8; i++)
    if (g_lnch.lan_peer_ok[i]) send_updates(u, g_lnch.lan_peers[i]);
}

void ae_np_lan_send_update_to(const AeLanLobbyState &state, const VoskSockAddr &to) {
  Updates u;
  build_updates(state, &u);
  send_updates(u, to);
}

int ae_np_lan_broadcast(int fd, const char *text, int length, int port) {
  if (fd < 0 || port < 1 || port > 65535) return 0;
  vosk_os_setsockopt_broadcast(fd, 1);
  uint32_t targets[17];
  int n = vosk_ipv4_broadcasts(targets, 16);
  if (n < 0) n = 0;
  if (n > 16) n = 16;
  targets[n++] = 0xFFFFFFFFu;
  int sent = 0;
  for (int i = 0; i < n; i++) {
    VoskSockAddr to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(targets[i]);
    to.sin_port = htons((uint16_t)port);
    // The comparison adds 0 or 1, so the result counts targets, not bytes: with two interface
    // broadcasts it is at most 3.
    sent += vosk_os_sendto(fd, text, (size_t)length, &to) >= 0;
  }
  return sent;
}

void ae_np_lan_clear_seat(AeLanLobbyState &state, int seat) {
  if (seat < 0 || seat >= AE_LAN_MAX_SEATS) return;
  // Names and ids are cleared in the caller's state, which the caller must write itself; the rows
  // and links below are live and change at once.
  state.seat_names[seat].clear();
  state.seat_ids[seat].clear();
  ae_np_lan_bios_row_reset(seat);
  ae_np_lan_memcard_row_clear(seat);
  g_lnch.lan_peer_ok[seat] = false;
  g_lnch.lan_seat_owner[seat] = AeLanSeatOwner{};
}

void ae_np_lan_swap_seat_links(int a, int b) {
  if (a < 0 || b < 0 || a >= 8 || b >= 8) return;
  // Address, flag and owner record move as one, so that a player is still reached at the right
  // address after changing seats.
  std::swap(g_lnch.lan_peers[a], g_lnch.lan_peers[b]);
  std::swap(g_lnch.lan_peer_ok[a], g_lnch.lan_peer_ok[b]);
  std::swap(g_lnch.lan_seat_owner[a], g_lnch.lan_seat_owner[b]);
}

void ae_np_lan_forget_room() {
  for (AeLanSeatOwner &o : g_lnch.lan_seat_owner) o = AeLanSeatOwner{};
  // Kicks hold for one room only, so a player kept out of the last one may join the next.
  g_lnch.lan_kicked.clear();
  g_lnch.lan_beacon_announce_ms = 0;
  ae_np_lan_reply_budget_reset();
}

bool ae_np_lan_is_kicked(const std::string &id) {
  return std::find(g_lnch.lan_kicked.begin(), g_lnch.lan_kicked.end(), id) != g_lnch.lan_kicked.end();
}

void ae_np_lan_chat_push(const char *player_id, const char *name, const char *text, int system) {
  int at;
  // The log is a ring whose head is the oldest line. While there is room a new line goes behind
  // the last one; after that it replaces the oldest. In a full ring of 4 with head 3, the line
  // lands at index 3 and the head wraps to 0.
  if (g_lnch.lan_chat_count < AE_LAN_CHAT_LINES) {
    at = (g_lnch.lan_chat_head + g_lnch.lan_chat_count) % AE_LAN_CHAT_LINES;
    g_lnch.lan_chat_count++;
  } else {
    at = g_lnch.lan_chat_head;
    g_lnch.lan_chat_head = (g_lnch.lan_chat_head + 1) % AE_LAN_CHAT_LINES;
    // Once the ring is full, this and lan_chat_seq both grow by one per line, so their difference
    // stays the same.
    g_lnch.lan_chat_seq_base++;
  }
  AeLanChatEntry &e = g_lnch.lan_chat[at];
  memset(&e, 0, sizeof e);
  snprintf(e.player_id, sizeof e.player_id, "%s", player_id ? player_id : "");
  snprintf(e.name, sizeof e.name, "%s", name ? name : "");
  snprintf(e.text, sizeof e.text, "%s", text ? text : "");
  e.system = system;
  // The filter works on the stored copy, after it has been cut to fit; system lines skip it.
  if (!system) vosk_chat_filter_apply(e.text, sizeof e.text);
  g_lnch.lan_chat_seq++;
}

void ae_np_lan_chat_announce(const char *name, const char *event) {
  if (!name || !*name) return;
  char text[224];
  snprintf(text, sizeof text, "%s %s", name, event);
  if (!text[0]) return;
  ae_np_lan_chat_push("", "", text, 1);
  char buf[448];
  // The id and name lines are left empty, matching the system line pushed to the local log.
  const int n = snprintf(buf, sizeof buf, "VELQ5 CHAT\n\n\n%s\n", text);
  for (int i = 0; i < 8; i++)
    if (g_lnch.lan_peer_ok[i]) ae_np_lan_udp_sendto(g_lnch.lan_peers[i], buf, n < (int)sizeof buf ? n : (int)sizeof buf - 1);
}

int ae_np_lan_chat_send(const char *text) {
  const std::string clean = ae_np_lan_chat_clean(text);
  if (clean.empty()) return -1;
  const char *id = ae_np_lan_local_player_id();
  char buf[448];
  if (g_lnch.joined_lan) {
    // A guest's line is not added to its own log here; it only goes to the host as a request.
    snprintf(buf, sizeof buf, "VELQ5 CHATREQ\n%s\n%s\n", id, clean.c_str());
    return ae_np_lan_send_to_host(buf) ? 0 : -1;
  }
  if (!g_lnch.hosting_lan) return -1;
  AeLanLobbyState s;
  if (!ae_np_read_lan_state(&s)) return -1;
  const std::string &name = s.seat_names[s.host_seat];
  ae_np_lan_chat_push(id, name.c_str(), clean.c_str(), 0);
  // snprintf returns the length it needed, not the length it wrote. For n = 500 the loop below
  // therefore sends 447 bytes, the part that really is in buf.
  const int n = snprintf(buf, sizeof buf, "VELQ5 CHAT\n%s\n%s\n%s\n", id, name.c_str(), clean.c_str());
  for (int i = 0; i < 8; i++)
    if (g_lnch.lan_peer_ok[i]) ae_np_lan_udp_sendto(g_lnch.lan_peers[i], buf, n < (int)sizeof buf ? n : (int)sizeof buf - 1);
  return 0;
}

bool ae_np_lan_source_is_local(const VoskSockAddr &from) {
  if (from.sin_family != AF_INET) return false;
  const uint32_t a = ntohl(from.sin_addr.s_addr);
  return (a >> 24) == 127 || (a >> 16) == 0xA9FE || (a >> 24) == 10 || (a >> 20) == 0xAC1 || (a >> 16) == 0xC0A8;
}

/*
 * Carries out seat changes on the LAN host and turns a guest's wishes into datagrams to that host;
 * outside a LAN lobby the calls go to the online lobby client. On the host a change reads the
 * lobby state, alters the seats, writes the state back and only then sends it to the peers.
 * g_lnch.lan_swap holds one incoming question and the progress of one outgoing request.
 */
#include "lobby/lan/lan_seats.h"

#include <stdio.h>
#include <string.h>

#include <utility>

#include "lobby/lan/lan_settings.h"
#include "lobby/lan/lan_socket.h"
#include "lobby/lan/lan_state.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "lobby/online/psx_lobby.h"


namespace {

bool in_lan() { return g_lnch.hosting_lan || g_lnch.joined_lan; }

// Exchanges two seats' players (names, ids, addresses and offer rows); the
// host seat follows its player.
void exchange(AeLanLobbyState &s, int a, int b) {
  // Changes the caller's copy of the state and the live arrays in g_lnch together. The arrays are
  // not undone by dropping the copy, so a caller whose write fails must call this again with the
  // same seats.
  std::swap(s.seat_names[a], s.seat_names[b]);
  std::swap(s.seat_ids[a], s.seat_ids[b]);
  if (s.host_seat == a)
    s.host_seat = b;
  else if (s.host_seat == b)
    s.host_seat = a;
  // Links and offer rows exist for seats 0 to 7 only.
  if (a < 8 && b < 8) {
    ae_np_lan_swap_seat_links(a, b);
    ae_np_lan_swap_seat_rows(a, b);
  }
}

// An empty id is never looked up, because a cleared seat has an empty id too.
int find_id(const AeLanLobbyState &s, const char *id) { return id && *id ? ae_np_lan_find_slot_by_id(s, id) : -1; }

}  // namespace

void ae_np_lan_swap_reset() { g_lnch.lan_swap = AeLanSeatSwap{}; }

int ae_np_lan_swap_seats(int a, int b) {
  AeLanLobbyState s;
  // Both seats must differ and lie below s.slots; swapping a seat with itself counts as refused.
  if (!ae_np_read_lan_state(&s) || a < 0 || b < 0 || a >= s.slots || b >= s.slots || a == b) return 0;
  exchange(s, a, b);
  ae_np_lan_sync_legacy_names(s);
  if (!ae_np_write_lan_state(s)) {
    exchange(s, a, b);  // the links and rows follow the file
    return 0;
  }
  ae_np_lan_send_update_to_peers(s);
  return 1;
}

void ae_np_lan_host_seat_answer(const char *answerer_id, const char *requester_id, bool accept) {
  AeLanLobbyState s;
  if (!ae_np_read_lan_state(&s)) return;
  // Both players are found by id, not by a remembered seat, since either may have moved or left
  // after the question was asked. A missing player, a refusal and a failed write all leave done at
  // 0.
  const int a = find_id(s, answerer_id), r = find_id(s, requester_id);
  int done = 0;
  if (accept && a >= 0 && r >= 0) done = ae_np_lan_swap_seats(a, r);
  const char *self = ae_np_lan_local_player_id();
  // A request made by the host itself needs no datagram: its result goes straight into lan_swap.
  if (requester_id && strcmp(requester_id, self) == 0) {
    g_lnch.lan_swap.outgoing = done ? 2 : -1;
    return;
  }
  // The swap has just moved the requester's address along with the player, so the seat is looked
  // up again. After seats 2 and 5 are exchanged, a requester who sat in 2 is reached through
  // lan_peers[5].
  AeLanLobbyState now;
  if (!ae_np_read_lan_state(&now)) return;
  const int seat = find_id(now, requester_id);
  if (seat >= 0 && seat < 8 && g_lnch.lan_peer_ok[seat])
    ae_np_lan_udp_sendto(g_lnch.lan_peers[seat], done ? "VELQ5 SWAPRES\n1\n" : "VELQ5 SWAPRES\n0\n");
}

int ae_np_seat_move_self(void *, int seat) {
  if (g_lnch.hosting_lan) {
    AeLanLobbyState s;
    if (!ae_np_read_lan_state(&s)) return -1;
    // The host moves directly only into an empty seat; a taken one goes through
    // ae_np_seat_swap_request, where its player is asked.
    if (seat < 0 || seat >= s.slots || seat == s.host_seat || !s.seat_names[seat].empty()) return -1;
    return ae_np_lan_swap_seats(s.host_seat, seat) ? 0 : -1;
  }
  if (g_lnch.joined_lan) {
    char buf[96];
    snprintf(buf, sizeof buf, "VELQ5 SEATMOVE\n%s\n%d\n", ae_np_lan_local_player_id(), seat);
    // For a guest, 0 means the request was sent, not that the seat has changed.
    return ae_np_lan_send_to_host(buf) ? 0 : -1;
  }
  return psx_lobby_seat_move_self(seat);
}

int ae_np_seat_swap_request(void *, int seat) {
  if (g_lnch.hosting_lan) {
    AeLanLobbyState s;
    // The target must be another player with a known address, and a second request is refused
    // while one is waiting. The test against 8 comes before lan_peer_ok is indexed.
    if (!ae_np_read_lan_state(&s) || seat < 0 || seat >= 8 || seat >= s.slots || seat == s.host_seat ||
        s.seat_names[seat].empty() || g_lnch.lan_swap.outgoing == 1 || !g_lnch.lan_peer_ok[seat])
      return -1;
    char buf[224];
    snprintf(buf, sizeof buf, "VELQ5 SWAPASK\n%s\n%s\n%d\n", ae_np_lan_local_player_id(),
             s.seat_names[s.host_seat].c_str(), s.host_seat);
    ae_np_lan_udp_sendto(g_lnch.lan_peers[seat], buf);
    g_lnch.lan_swap.outgoing = 1;
    return 0;
  }
  if (g_lnch.joined_lan) {
    if (g_lnch.lan_swap.outgoing == 1) return -1;
    char buf[96];
    // The message is the same as for a plain move; the difference is that the guest now marks
    // itself as waiting, which blocks a further request until outgoing changes.
    snprintf(buf, sizeof buf, "VELQ5 SEATMOVE\n%s\n%d\n", ae_np_lan_local_player_id(), seat);
    if (!ae_np_lan_send_to_host(buf)) return -1;
    g_lnch.lan_swap.outgoing = 1;
    return 0;
  }
  return psx_lobby_seat_swap_request(seat);
}

int ae_np_seat_swap_incoming(void *, char *name, size_t size, int *seat_out) {
  if (!in_lan()) return psx_lobby_seat_swap_incoming(name, size, seat_out);
  // With no question pending the outputs stay untouched; otherwise either of them may be null.
  if (!g_lnch.lan_swap.incoming) return 0;
  if (name && size) snprintf(name, size, "%s", g_lnch.lan_swap.requester_name);
  if (seat_out) *seat_out = g_lnch.lan_swap.requester_seat;
  return 1;
}

int ae_np_seat_swap_respond(void *, int accept) {
  if (!in_lan()) return psx_lobby_seat_swap_respond(accept);
  if (!g_lnch.lan_swap.incoming) return -1;
  // An answered request is over: the question is not asked again.
  if (g_lnch.hosting_lan) {
    g_lnch.lan_swap.incoming = 0;
    // The host returns 0 once the answer is handled, even when the swap itself could not be done.
    ae_np_lan_host_seat_answer(ae_np_lan_local_player_id(), g_lnch.lan_swap.requester_id, accept != 0);
    return 0;
  }
  char buf[160];
  snprintf(buf, sizeof buf, "VELQ5 SWAPANS\n%s\n%s\n%d\n", ae_np_lan_local_player_id(), g_lnch.lan_swap.requester_id,
           accept ? 1 : 0);
  // The question stays pending when the answer cannot be sent, so the player can answer again.
  if (!ae_np_lan_send_to_host(buf)) return -1;
  g_lnch.lan_swap.incoming = 0;
  return 0;
}

int ae_np_seat_swap_outgoing(void *) { return in_lan() ? g_lnch.lan_swap.outgoing : psx_lobby_seat_swap_outgoing(); }

void ae_np_seat_swap_clear(void *) {
  if (!in_lan()) {
    psx_lobby_seat_swap_clear();
    return;
  }
  // Only a result (2 or -1) is cleared; a waiting request stays, so that its answer still has a
  // place to land.
  if (g_lnch.lan_swap.outgoing != 1) g_lnch.lan_swap.outgoing = 0;
}

int ae_np_move_member(void *, int from, int to) {
  if (from < 0 || to < 0 || from == to) return -1;
  if (g_lnch.joined_lan) return -1;
  if (!g_lnch.hosting_lan) return psx_lobby_is_host() ? psx_lobby_move_member(from, to) : -1;
  AeLanLobbyState s;
  // Both seats are known to be non-negative here, so testing the larger one against s.slots covers
  // the two.
  if (!ae_np_read_lan_state(&s) || (from > to ? from : to) >= s.slots) return -1;
  // The players' offers move with them, as in a swap, so a start settles
  // from the right rows.
  exchange(s, from, to);
  // A move by the host also takes back a start, which ae_np_lan_swap_seats does not do.
  s.started = false;
  ae_np_lan_sync_legacy_names(s);
  if (!ae_np_write_lan_state(s)) {
    exchange(s, from, to);
    return -1;
  }
  ae_np_lan_send_update_to_peers(s);
  return 0;
}

int ae_np_kick_member(void *, int seat) {
  if (g_lnch.joined_lan) return -1;
  if (!g_lnch.hosting_lan) return psx_lobby_is_host() ? psx_lobby_kick(seat) : -1;
  AeLanLobbyState s;
  if (!ae_np_read_lan_state(&s) || seat < 0 || seat >= s.slots || seat == s.host_seat || s.seat_names[seat].empty())
    return -1;
  // Copied before the seat is cleared: the chat line needs the name, the kicked list the id, and
  // the KICK datagram the address.
  const std::string name = s.seat_names[seat];
  const std::string id = s.seat_ids[seat];
  const bool had_peer = seat < 8 && g_lnch.lan_peer_ok[seat];
  const VoskSockAddr peer = g_lnch.lan_peers[seat];
  s.seat_names[seat].clear();
  s.seat_ids[seat].clear();
  s.started = false;
  ae_np_lan_sync_legacy_names(s);
  // A failed write returns before the kicked list and the seat's link are touched, so the player
  // keeps both.
  if (!ae_np_write_lan_state(s)) return -1;
  // The id stays out for the room's life: a lost KICK or a JOIN already in
  // flight must not seat the player again.
  if (!id.empty() && !ae_np_lan_is_kicked(id)) g_lnch.lan_kicked.push_back(id);
  ae_np_lan_clear_seat(s, seat);
  // The seat's link is already marked unusable, so the update below no longer reaches this player
  // and the KICK goes to the saved address.
  if (had_peer) ae_np_lan_udp_sendto(peer, "VELQ1 KICK\n");
  ae_np_lan_send_update_to_peers(s);
  ae_np_lan_chat_announce(name.c_str(), "was kicked.");
  return 0;
}

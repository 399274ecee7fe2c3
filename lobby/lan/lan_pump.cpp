// The per-frame LAN pump: a host announces its room, admits and expires
// guests, relays chat and seat requests; a guest keeps itself registered
// and applies what its host sends.
#include <arpa/inet.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lobby/lan/lan_discovery.h"
#include "lobby/lan/lan_host.h"
#include "lobby/lan/lan_join.h"
#include "lobby/lan/lan_reply_budget.h"
#include "lobby/lan/lan_seats.h"
#include "lobby/lan/lan_settings.h"
#include "lobby/lan/lan_socket.h"
#include "lobby/lan/lan_start_wait.h"
#include "lobby/lan/lan_wire.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "net/netplay_bios_settle.h"

namespace {

// Beacons are for browsers that are listening; a BROWSE is answered at once and does not wait for
// this interval.
constexpr uint64_t kBeaconMs = 2000;
// A guest repeats its JOIN at this interval. The repeats keep its seat from expiring and fetch a
// fresh UPDATE, so a lost datagram is made good by a later one.
constexpr uint64_t kJoinPulseMs = 400;
constexpr uint64_t kPumpGapMs = 1000;
// Datagrams taken per pump step: a flood waits for the next frames rather
// than hold the pump, whose long steps would read as a pause and spare the
// silent seats their expiry.
constexpr int kDatagramsPerPump = 256;

// Seat requests name a player id that others in the room can learn, so the sender must also match
// the address recorded at that seat's last JOIN. The range test comes first because id lookups
// return -1 for unknown players.
bool seat_sent_from(int seat, const VoskSockAddr &from) {
  return seat >= 0 && seat < 8 && g_lnch.lan_peer_ok[seat] && vosk_os_sockaddr_equal(&g_lnch.lan_peers[seat], &from);
}

int id_seat(const AeLanLobbyState &s, const std::string &id) { return ae_np_lan_find_slot_by_id(s, id.c_str()); }

void send_err(const VoskSockAddr &to, const char *reason) {
  printf("morvathen: LAN join refused (%s)\n", reason);
  char buf[64];
  snprintf(buf, sizeof buf, "VELQ1 ERR\n%s\n", reason);
  ae_np_lan_udp_sendto(to, buf);
}

// Lets host_join tell a keep-alive from a JOIN that brings a new BIOS offer.
bool rows_equal(const AeLanSeatBios &a, const AeLanSeatBios &b) {
  return a.valid == b.valid && a.prefers_openbios == b.prefers_openbios && a.can_openbios == b.can_openbios &&
         a.has_retail == b.has_retail && a.retail_crc == b.retail_crc;
}

bool rows_equal(const AeLanSeatMemcard &a, const AeLanSeatMemcard &b) {
  return a.present == b.present && a.has_card == b.has_card && a.share == b.share;
}

// A JOIN for an id that holds a seat is taken only from the address that
// seat's player first joined from. After the host reopened its socket (its
// recorded addresses forgotten) the player may come back from a new port of
// the same machine.
bool join_allowed(int seat, const VoskSockAddr &from) {
  const AeLanSeatOwner &o = g_lnch.lan_seat_owner[seat];
  if (!o.valid) return false;  // the host's own seat, or a guest of this machine's file
  // Example: a seat first joined from port 5000. Port 5000 is accepted again at any time, while
  // port 6000 of the same machine is accepted only when lan_peer_ok is clear. Another machine is
  // refused.
  if (vosk_os_sockaddr_equal(&o.address, &from)) return true;
  return !g_lnch.lan_peer_ok[seat] && o.address.sin_addr.s_addr == from.sin_addr.s_addr;
}

// Handles both first JOINs and the keep-alives that follow, told apart by whether the id already
// has a seat. Kicked ids, wrong passwords and full rooms get an ERR, while a JOIN from the wrong
// address or beyond the reply budget gets silence. A legacy JOIN carries no appendix, so null is
// stored for it.
void host_join(const AeLanJoin &j, const VoskSockAddr &from, bool legacy) {
  if (j.player_id.empty()) return;
  if (ae_np_lan_is_kicked(j.player_id)) {
    send_err(from, "kicked");
    return;
  }
  AeLanLobbyState s;
  if (!ae_np_read_lan_state(&s)) return;
  // An open room takes whatever password a guest typed.
  if (!s.password.empty() && j.password != s.password) {
    send_err(from, "bad_password");
    return;
  }
  const int had = id_seat(s, j.player_id);
  if (had >= 0 && had != s.host_seat && !join_allowed(had, from)) return;
  // A first JOIN is answered with the whole lobby: only within the budget.
  if (had < 0 && !ae_np_lan_reply_budget_take(from, ae_np_lan_now_ms())) return;
  // True means the start logic has dealt with this JOIN. Returning here matters because the code
  // below clears started and would undo the start.
  if (ae_np_lan_start_answers_join(had, from)) return;
  // Name and started flag are saved before seating, which may rename the player and is followed by
  // clearing started. They are needed for the comparison below.
  const std::string old_name = had >= 0 ? s.seat_names[had] : std::string();
  const bool was_started = s.started;
  const int seat = ae_np_lan_seat_guest(s, j.player_id.c_str(), j.name.c_str());
  if (seat < 0) {
    send_err(from, "full");
    return;
  }
  // Copies taken before the appendix overwrites the rows. For a seat of 8 or more, index 0 only
  // keeps the access in range, and the comparison then skips both copies.
  const AeLanSeatBios old_bios = g_lnch.lan_slot_bios[seat < 8 ? seat : 0];
  const AeLanSeatMemcard old_mc = g_lnch.lan_slot_memcard[seat < 8 ? seat : 0];
  if (seat < 8) ae_np_lan_store_join_appendix(seat, legacy ? nullptr : j.appendix);
  // A guest repeating the same JOIN every 400 ms gives false here and costs one UPDATE to itself.
  // A new seat, a new name, a changed offer or a cancelled start gives true, which writes the file
  // and informs every peer.
  const bool changed = had < 0 || was_started || s.seat_names[seat] != old_name ||
                       (seat < 8 && (!rows_equal(old_bios, g_lnch.lan_slot_bios[seat]) ||
                                     !rows_equal(old_mc, g_lnch.lan_slot_memcard[seat])));
  s.started = false;
  ae_np_lan_sync_legacy_names(s);
  // A keep-alive JOIN changes nothing: the file stays, and only its sender
  // gets the lobby again.
  if (changed && !ae_np_write_lan_state(s)) return;
  if (seat < 8) {
    // Recorded before the UPDATE goes to the peers, so that a new guest is already among them and
    // gets its answer. last_join_ms is what host_expire_seats measures silence from.
    g_lnch.lan_peers[seat] = from;
    g_lnch.lan_peer_ok[seat] = true;
    AeLanSeatOwner &o = g_lnch.lan_seat_owner[seat];
    o.valid = 1;
    o.address = from;
    o.last_join_ms = ae_np_lan_now_ms();
  }
  if (!changed) {
    ae_np_lan_send_update_to(s, from);
    return;
  }
  ae_np_lan_send_update_to_peers(s);
  if (had < 0 && !s.seat_names[seat].empty()) ae_np_lan_chat_announce(s.seat_names[seat].c_str(), "has joined.");
}

// Shared by LEAVE and expiry. With seat -1 nobody is removed, but started is still cleared and the
// room is written and sent. The departure is announced only once the file has been written.
void free_seat_and_announce(AeLanLobbyState &s, int seat) {
  std::string name;
  if (seat >= 0) {
    // The name must be copied first, because clearing the seat erases it and the chat line still
    // needs it.
    name = s.seat_names[seat];
    ae_np_lan_clear_seat(s, seat);
  }
  s.started = false;
  ae_np_lan_sync_legacy_names(s);
  if (!ae_np_write_lan_state(s)) return;
  ae_np_lan_send_update_to_peers(s);
  if (!name.empty()) ae_np_lan_chat_announce(name.c_str(), "has left.");
}

// A VELQ3 LEAVE names a player id and a VELQ1 LEAVE a display name. The host's own seat is never
// chosen by any of the branches.
void host_leave(const char *body, bool by_id, const VoskSockAddr &from) {
  AeLanLines r{body};
  std::string who;
  r.next(&who, 1024);
  AeLanLobbyState s;
  if (!ae_np_read_lan_state(&s)) return;
  int seat = -1;
  if (!who.empty() && by_id) {
    seat = id_seat(s, ae_np_lan_clean_field(who.c_str(), AE_LAN_ID_MAX));
    if (seat == s.host_seat) seat = -1;
  } else if (!who.empty()) {
    seat = ae_np_lan_find_guest_slot_by_name(s, ae_np_lan_clean_field(who.c_str(), AE_LAN_NAME_MAX).c_str());
  } else {
    // A LEAVE with an empty first line means the first occupied guest seat. With host seat 0, seat
    // 1 empty and seat 2 taken, that is seat 2, and the sender must still match its address.
    for (int i = 0; i < s.slots && seat < 0; i++)
      if (i != s.host_seat && !s.seat_names[i].empty()) seat = i;
  }
  if (seat >= 0 && !seat_sent_from(seat, from)) return;
  // Saved because the seat is already empty when ae_np_lan_start_seat_left is told who went.
  const std::string name = seat >= 0 ? s.seat_names[seat] : std::string();
  free_seat_and_announce(s, seat);
  ae_np_lan_start_seat_left(seat, name);
}

// An empty target seat is taken at once. If the host sits there, the request is stored in lan_swap
// for this launcher's page to answer. If another guest sits there, it is forwarded as SWAPASK and
// the decision comes back as SWAPANS.
void host_seatmove(const char *body, const VoskSockAddr &from) {
  AeLanLines r{body};
  std::string id, t;
  if (!r.next(&id, 1024)) return;
  r.next(&t, 64);
  AeLanLobbyState s;
  if (!ae_np_read_lan_state(&s)) return;
  const int me = id_seat(s, id), target = (int)ae_np_lan_strtol(t);
  // seat_sent_from also rejects an unknown id, whose seat is -1, so `me` is a valid index from
  // here on.
  if (!seat_sent_from(me, from) || target < 0 || target >= s.slots || target == me) return;
  if (s.seat_names[target].empty()) {
    ae_np_lan_swap_seats(me, target);
  } else if (target == s.host_seat) {
    g_lnch.lan_swap.incoming = 1;
    snprintf(g_lnch.lan_swap.requester_id, sizeof g_lnch.lan_swap.requester_id, "%s", id.c_str());
    snprintf(g_lnch.lan_swap.requester_name, sizeof g_lnch.lan_swap.requester_name, "%s", s.seat_names[me].c_str());
    g_lnch.lan_swap.requester_seat = me;
  } else if (target < 8 && g_lnch.lan_peer_ok[target]) {
    char buf[224];
    snprintf(buf, sizeof buf, "VELQ5 SWAPASK\n%s\n%s\n%d\n", id.c_str(), s.seat_names[me].c_str(), me);
    ae_np_lan_udp_sendto(g_lnch.lan_peers[target], buf);
  }
}

void host_swapans(const char *body, const VoskSockAddr &from) {
  AeLanLines r{body};
  std::string answerer, requester, accept;
  if (!r.next(&answerer, 1024) || !r.next(&requester, 1024)) return;
  r.next(&accept, 64);
  AeLanLobbyState s;
  // The address check applies to the player who answers, since it is that player's seat being
  // given up. The requester is only named.
  if (!ae_np_read_lan_state(&s) || !seat_sent_from(id_seat(s, answerer), from)) return;
  ae_np_lan_host_seat_answer(answerer.c_str(), requester.c_str(), ae_np_lan_strtol(accept) != 0);
}

void host_chatreq(const char *body, const VoskSockAddr &from) {
  AeLanLines r{body};
  std::string id, text;
  if (!r.next(&id, 1024)) return;
  r.next(&text, 1024);
  const std::string clean = ae_np_lan_chat_clean(text.c_str());
  if (clean.empty()) return;
  AeLanLobbyState s;
  if (!ae_np_read_lan_state(&s)) return;
  const int seat = id_seat(s, id);
  if (!seat_sent_from(seat, from)) return;
  // The host is not in its own peer table, so it adds the line to its own chat here. The name
  // comes from the seat, not from the datagram, so a guest cannot speak under another name.
  ae_np_lan_chat_push(id.c_str(), s.seat_names[seat].c_str(), clean.c_str(), 0);
  char buf[448];
  const int n = snprintf(buf, sizeof buf, "VELQ5 CHAT\n%s\n%s\n%s\n", id.c_str(), s.seat_names[seat].c_str(), clean.c_str());
  // The sender gets its own line back this way. snprintf returns the length it wanted, so a text
  // of 500 bytes is sent as the 447 that fit in the buffer.
  for (int i = 0; i < 8; i++)
    if (g_lnch.lan_peer_ok[i]) ae_np_lan_udp_sendto(g_lnch.lan_peers[i], buf, n < (int)sizeof buf ? n : (int)sizeof buf - 1);
}

void host_memcard(const char *body, const VoskSockAddr &from) {
  AeLanLines r{body};
  std::string id, has, share;
  if (!r.next(&id, 1024) || !r.next(&has, 64)) return;
  r.next(&share, 64);
  AeLanLobbyState s;
  if (!ae_np_read_lan_state(&s)) return;
  const int seat = id_seat(s, id);
  if (!seat_sent_from(seat, from) || seat == s.host_seat) return;
  // The offer lives only in the seat rows, so the state file is not rewritten; the UPDATE carries
  // it to the peers.
  g_lnch.lan_slot_memcard[seat] = AeLanSeatMemcard{1, ae_np_lan_strtol(has) != 0, ae_np_lan_strtol(share) != 0};
  ae_np_lan_send_update_to_peers(s);
}

// Dispatches by the first line, and unknown text is dropped. PING and BROWSE are answered only for
// local sources; a BROWSE also needs a room that has not started and costs reply budget, because a
// beacon is sent to someone who holds no seat.
void host_datagram(char *text, const VoskSockAddr &from) {
  AeLanJoin j;
  const char *b;
  if (strncmp(text, "VELQ1 PING", 10) == 0) {
    if (ae_np_lan_source_is_local(from)) ae_np_lan_udp_sendto(from, "VELQ1 PONG\n");
  } else if (strncmp(text, "VELQ1 BROWSE", 12) == 0) {
    AeLanLobbyState s;
    if (!ae_np_lan_source_is_local(from) || !ae_np_read_lan_state(&s) || s.started ||
        !ae_np_lan_reply_budget_take(from, ae_np_lan_now_ms()))
      return;
    char buf[AE_LAN_BEACON_BYTES];
    const int n = ae_np_lan_format_beacon(buf, sizeof buf, s);
    if (n > 0) ae_np_lan_udp_sendto(from, buf, n);
  } else if ((b = ae_np_lan_body(text, "VELQ3 JOIN\n"))) {
    if (ae_np_lan_parse_join3(b, &j)) host_join(j, from, false);
  } else if ((b = ae_np_lan_body(text, "VELQ1 JOIN\n"))) {
    if (!ae_np_lan_parse_join1(b, &j)) return;
    // This JOIN form supplies no player id, so one is derived from address and port. The same
    // socket gives the same id each time, which lets its keep-alives find their seat again.
    j.player_id = ae_np_lan_legacy_id(ntohl(from.sin_addr.s_addr), ntohs(from.sin_port));
    host_join(j, from, true);
  } else if ((b = ae_np_lan_body(text, "VELQ5 SEATMOVE\n"))) {
    host_seatmove(b, from);
  } else if ((b = ae_np_lan_body(text, "VELQ5 SWAPANS\n"))) {
    host_swapans(b, from);
  } else if ((b = ae_np_lan_body(text, "VELQ5 CHATREQ\n"))) {
    host_chatreq(b, from);
  } else if ((b = ae_np_lan_body(text, "VELQ5 MEMCARD\n"))) {
    host_memcard(b, from);
  } else if ((b = ae_np_lan_body(text, "VELQ5 STARTACK\n"))) {
    ae_np_lan_host_start_ack(b, from);
  } else if ((b = ae_np_lan_body(text, "VELQ3 LEAVE\n"))) {
    host_leave(b, true, from);
  } else if ((b = ae_np_lan_body(text, "VELQ1 LEAVE\n"))) {
    host_leave(b, false, from);
  }
}

// Guest seats that fell silent: a crashed or unplugged guest must not hold
// its seat into a start.
void host_expire_seats() {
  const uint64_t now = ae_np_lan_now_ms();
  // Seats that acknowledged a start fall silent: nothing expires until it launched.
  if (g_lnch.lan_start_wait.active) return;
  // A pump that did not run for a while (a match, a stalled page) heard no
  // JOINs either: every seat gets a fresh grace period.
  static uint64_t last_step = 0;
  // The return above leaves last_step untouched, so a start wait longer than 1000 ms counts as a
  // gap too. After it, guests get the full expiry time again instead of being dropped on the first
  // step.
  if (last_step != 0 && now - last_step > kPumpGapMs)
    for (AeLanSeatOwner &o : g_lnch.lan_seat_owner) o.last_join_ms = now;
  last_step = now;
  bool any = false;
  // A first pass over memory alone, so the state file is read only when some seat has really
  // expired.
  for (const AeLanSeatOwner &o : g_lnch.lan_seat_owner) any = any || (o.valid && now - o.last_join_ms > AE_LAN_SEAT_EXPIRY_MS);
  if (!any) return;
  AeLanLobbyState s;
  if (!ae_np_read_lan_state(&s)) return;
  for (int i = 0; i < 8; i++) {
    const AeLanSeatOwner &o = g_lnch.lan_seat_owner[i];
    if (!o.valid || now - o.last_join_ms <= AE_LAN_SEAT_EXPIRY_MS) continue;
    // An owner record for a seat outside the room, or for the host's seat, has no guest to remove;
    // only the record is cleared.
    if (i >= s.slots || i == s.host_seat) {
      g_lnch.lan_seat_owner[i] = AeLanSeatOwner{};
      continue;
    }
    // Uses the same `s` for each expired seat, so a second expiry in this pass builds on the first
    // and does not bring the earlier guest back.
    free_seat_and_announce(s, i);
  }
}

// Used when an UPDATE no longer lists this player. Closing the socket also ends receive_loop,
// which tests lan_udp before each datagram.
void guest_dropped() {
  g_lnch.lan_endpoint.clear();
  g_lnch.joined_lan = false;
  g_lnch.remote_lan = false;
  g_lnch.lan_my_slot = -1;
  ae_np_lan_udp_close();
}

// The host ended the membership itself by KICK or ERR, so no LEAVE is sent back.
void guest_leave_locally() {
  g_lnch.lan_endpoint.clear();
  g_lnch.joined_lan = false;
  g_lnch.remote_lan = false;
  g_lnch.remote_lan_state = AeLanLobbyState{};
  ae_np_lan_udp_close();
}

void guest_own_seat(const AeLanLobbyState &s, bool refresh_memcard) {
  const int seat = ae_np_lan_find_slot_by_id(s, ae_np_lan_local_player_id());
  if (seat < 0) {
    guest_dropped();
    return;
  }
  g_lnch.lan_my_slot = seat;
  ae_np_lan_refresh_local_bios_row(seat);
  if (!refresh_memcard) return;
  // Copied before ae_np_lan_sync_local_slot_memcard replaces the row with the local offer. The
  // copy shows what the host believes, and the offer is sent again only if that differs. Once the
  // host's UPDATE agrees, the sending stops, and a lost MEMCARD datagram is repeated after the
  // next UPDATE.
  const AeLanSeatMemcard host_row = seat < 8 ? g_lnch.lan_slot_memcard[seat] : AeLanSeatMemcard{};
  ae_np_lan_sync_local_slot_memcard();
  const PsxLobbyMemcardOffer &o = g_lnch.memcard_offer;
  if (o.present && (!host_row.present || host_row.has_card != (o.has_card != 0) || host_row.share != (o.share != 0)))
    ae_np_lan_send_memcard_offer_to_host();
}

void guest_start(const char *body) {
  AeLanLobbyState &s = g_lnch.remote_lan_state;
  s.started = true;
  AeLanLines r{body};
  std::string l;
  const bool lf = r.next(&l, 64);
  if (!l.empty()) {
    const unsigned long v = strtoul(l.c_str(), nullptr, 10);
    // Zero, text that is not a number, or a value above 32 bits keeps the session id already
    // known.
    if (v != 0 && v <= 0xFFFFFFFFul) g_lnch.lan_session_id = s.session_id = (uint32_t)v;
  }
  // Reset before the optional fields are read, so a short START cannot carry over the card flag or
  // BIOS token of an earlier match. Delay, prediction and rollback keep their current values
  // instead.
  g_lnch.lan_guest_memcard_active = 0;
  ae_np_set_session_bios_token("", 0);
  if (lf) {
    // Input delay, prediction, rollback, session BIOS token, guest memory
    // card, retail CRC; the first missing or empty line ends the fields.
    std::string token, crc;
    // With the lines "3", "4", "1" and then an empty one, delay becomes 3, prediction 4 and
    // rollback on. The empty token line ends the loop, so token and CRC stay empty and the guest
    // card stays off.
    for (int field = 0; field < 6; field++) {
      const bool more = r.next(&l, 64);
      if (l.empty()) break;
      const int v = (int)ae_np_lan_strtol(l);
      // Values from the network are forced into range: a delay of 30 becomes 20, and 0 becomes 2.
      if (field == 0) g_lnch.lobby_input_delay = ae_np_clamp(v, 2, 20);
      if (field == 1) g_lnch.lobby_input_prediction = ae_np_clamp(v, 2, 16);
      if (field == 2) g_lnch.rollback = v != 0;
      if (field == 3) token = l;
      if (field == 4) g_lnch.lan_guest_memcard_active = v != 0;
      if (field == 5) crc = l;
      if (!more) break;
    }
    ae_np_set_session_bios_token(token.c_str(), netplay_bios_parse_crc(crc.c_str()));
  }
  // Acknowledged last, when the settings for the match are already in place.
  ae_np_lan_guest_ack_start();
}

void guest_datagram(char *text, const VoskSockAddr &from) {
  VoskSockAddr host;
  // Only the host this guest joined may change its state; datagrams from other addresses or ports
  // are dropped.
  if (!ae_np_lan_endpoint_sockaddr(g_lnch.lan_endpoint, &host) || !vosk_os_sockaddr_equal(&host, &from)) return;
  const char *b;
  // The parsers work on a copy, so an UPDATE that fails halfway leaves the current room untouched.
  AeLanLobbyState copy = g_lnch.remote_lan_state;
  int gmc = 0;
  if ((b = ae_np_lan_body(text, "VELQ5 SWAPASK\n"))) {
    AeLanLines r{b};
    std::string id, name, seat;
    if (!r.next(&id, 1024) || !r.next(&name, 1024)) return;
    r.next(&seat, 64);
    g_lnch.lan_swap.incoming = 1;
    snprintf(g_lnch.lan_swap.requester_id, sizeof g_lnch.lan_swap.requester_id, "%s",
             ae_np_lan_clean_field(id.c_str(), AE_LAN_ID_MAX).c_str());
    snprintf(g_lnch.lan_swap.requester_name, sizeof g_lnch.lan_swap.requester_name, "%s",
             ae_np_lan_clean_field(name.c_str(), AE_LAN_NAME_MAX).c_str());
    g_lnch.lan_swap.requester_seat = (int)ae_np_lan_strtol(seat);
  } else if ((b = ae_np_lan_body(text, "VELQ5 SWAPRES\n"))) {
    AeLanLines r{b};
    std::string v;
    r.next(&v, 64);
    // 2 records an accepted swap and -1 a declined one, which ends the wait of the player who
    // asked.
    g_lnch.lan_swap.outgoing = ae_np_lan_strtol(v) ? 2 : -1;
  } else if ((b = ae_np_lan_body(text, "VELQ5 CHAT\n"))) {
    AeLanLines r{b};
    std::string id, name, t;
    if (!r.next(&id, 1024) || !r.next(&name, 1024)) return;
    r.next(&t, 1024);
    if (t.empty()) return;
    const std::string n = ae_np_lan_clean_field(name.c_str(), AE_LAN_NAME_MAX);
    // An empty name sets the last argument to 1, which marks a line that no player spoke.
    ae_np_lan_chat_push(ae_np_lan_clean_field(id.c_str(), AE_LAN_ID_MAX).c_str(), n.c_str(),
                        ae_np_lan_chat_clean(t.c_str()).c_str(), n.empty() ? 1 : 0);
  } else if ((b = ae_np_lan_body(text, "VELQ5 UPDATE\n"))) {
    if (ae_np_lan_parse_velq45_update(5, b, &copy, &gmc) != 0) return;
    g_lnch.lan_guest_memcard_allow = gmc;
    // The endpoint the guest joined by is kept over whatever the UPDATE left there, since
    // lan_endpoint is what the guest sends to and checks senders against. The other UPDATE
    // branches do the same.
    copy.endpoint = g_lnch.lan_endpoint;
    g_lnch.remote_lan_state = copy;
    // Only this form of UPDATE asks for the memory card comparison; the VELQ4 and VELQ3 branches
    // pass false.
    guest_own_seat(copy, true);
  } else if ((b = ae_np_lan_body(text, "VELQ4 UPDATE\n"))) {
    if (ae_np_lan_parse_velq45_update(4, b, &copy, nullptr) != 0) return;
    copy.endpoint = g_lnch.lan_endpoint;
    g_lnch.remote_lan_state = copy;
    guest_own_seat(copy, false);
  } else if ((b = ae_np_lan_body(text, "VELQ3 UPDATE\n"))) {
    if (ae_np_lan_parse_velq3_update(b, &copy) != 0) return;
    copy.endpoint = g_lnch.lan_endpoint;
    g_lnch.remote_lan_state = copy;
    guest_own_seat(copy, false);
  } else if ((b = ae_np_lan_body(text, "VELQ2 UPDATE\n"))) {
    if (ae_np_lan_parse_velq2_update(b, &copy) != 0) return;
    copy.endpoint = g_lnch.lan_endpoint;
    g_lnch.remote_lan_state = copy;
    const int mine = g_lnch.lan_my_slot;
    // With no id lookup in this form, the remembered seat stands as long as someone is in it.
    // Otherwise the seat is searched by name, and the guest drops out if that fails too.
    if (mine < 0 || mine >= copy.slots || copy.seat_names[mine].empty()) {
      g_lnch.lan_my_slot = ae_np_lan_find_guest_slot_by_name(copy, ae_np_lan_local_display_name().c_str());
      if (g_lnch.lan_my_slot < 0) guest_dropped();
    }
  } else if ((b = ae_np_lan_body(text, "VELQ1 UPDATE\n"))) {
    if (ae_np_lan_parse_velq1_update(b, &copy) != 0) return;
    copy.endpoint = g_lnch.lan_endpoint;
    g_lnch.remote_lan_state = copy;
    if (copy.seat_names[1 - copy.host_seat] == ae_np_lan_local_display_name())
      g_lnch.lan_my_slot = 1 - copy.host_seat;
    else
      guest_dropped();
  } else if ((b = ae_np_lan_body(text, "VELQ1 START\n"))) {
    guest_start(b);
  } else if (ae_np_lan_body(text, "VELQ1 KICK\n") || ae_np_lan_body(text, "VELQ1 ERR\n")) {
    guest_leave_locally();
  }
}

// A guest seated through the shared file has remote_lan clear and matches neither branch, because
// it follows the room by reading the file.
void handle_datagram(char *text, const VoskSockAddr &from) {
  if (g_lnch.hosting_lan)
    host_datagram(text, from);
  else if (g_lnch.joined_lan && g_lnch.remote_lan)
    guest_datagram(text, from);
}

void receive_loop() {
  char buf[AE_LAN_RECV_BYTES];
  // lan_udp is tested on every turn because a handler may close it, for instance on a KICK.
  for (int taken = 0; g_lnch.lan_udp >= 0 && taken < kDatagramsPerPump; taken++) {
    VoskSockAddr from;
    int wb = 0;
    const int n = vosk_os_recvfrom(g_lnch.lan_udp, buf, sizeof buf - 1, &from, &wb);
    if (n < 0) break;
    buf[n] = 0;
    handle_datagram(buf, from);
  }
}

}  // namespace

void ae_np_lan_udp_pump() {
  // Runs first, so a join that succeeds in this step is already a guest role for the code below.
  ae_np_lan_join_pump();
  if (g_lnch.hosting_lan) {
    AeLanLobbyState s;
    if (!ae_np_read_lan_state(&s)) return;
    const int port = ae_np_lan_endpoint_port(s.endpoint.c_str());
    // Reopens the room's own port if the socket was closed meanwhile; if that fails, the next
    // frame tries again.
    if (g_lnch.lan_udp < 0 && !ae_np_lan_udp_ensure(true, port)) return;
    const uint64_t now = ae_np_lan_now_ms();
    // An announce time of 0 sends the first beacon at once. A started room stops announcing
    // itself.
    if (!s.started && (g_lnch.lan_beacon_announce_ms == 0 ||
                       (int64_t)(now - g_lnch.lan_beacon_announce_ms) >= (int64_t)kBeaconMs)) {
      g_lnch.lan_beacon_announce_ms = now;
      char buf[AE_LAN_BEACON_BYTES];
      const int n = ae_np_lan_format_beacon(buf, sizeof buf, s);
      if (n > 0) ae_np_lan_broadcast(g_lnch.lan_udp, buf, n, port);
    }
    // Waiting datagrams are read before host_expire_seats runs, so a keep-alive already in the
    // queue renews its seat before silence is judged.
    receive_loop();
    ae_np_lan_start_pump();
    host_expire_seats();
    return;
  }
  if (!g_lnch.joined_lan || !g_lnch.remote_lan) return;
  if (g_lnch.lan_udp < 0 && !ae_np_lan_udp_ensure(false, 0)) return;
  const uint64_t now = ae_np_lan_now_ms();
  // With the last pulse at 10000, a frame at 10390 sends nothing and one at 10400 sends the JOIN.
  // The time is stored before the endpoint is resolved, so a failure is also retried only once per
  // interval.
  if (now - g_lnch.lan_join_pulse_ms >= kJoinPulseMs) {
    g_lnch.lan_join_pulse_ms = now;
    VoskSockAddr host;
    if (ae_np_lan_endpoint_sockaddr(g_lnch.lan_endpoint, &host)) {
      ae_np_lan_refresh_bios_offer(nullptr);
      char buf[AE_LAN_JOIN_BYTES];
      const int n = ae_np_lan_format_join(buf, sizeof buf, ae_np_lan_local_player_id(),
                                          ae_np_lan_local_display_name().c_str(),
                                          g_lnch.remote_lan_state.password.c_str());
      ae_np_lan_udp_sendto(host, buf, n);
    }
  }
  receive_loop();
}

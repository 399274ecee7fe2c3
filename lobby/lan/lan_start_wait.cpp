/*
 * Carries one announced start from its first START to its end: the announcement builds the
 * datagram once, marks each connected guest seat as waiting and sends to it, and the pump repeats
 * the same text to seats still waiting. An acknowledgement clears its seat, and the last one ends
 * the wait. A time-out, or a planned seat that leaves, takes the give-up path, which marks the
 * lobby as not started. The steps share g_lnch.lan_start_wait; until the announcement sets its
 * active flag, acknowledgements, JOIN answers and the pump do nothing.
 */
#include "lobby/lan/lan_start_wait.h"

#include <stdio.h>
#include <string.h>

#include "config/host_options.h"
#include "lobby/lan/lan_settings.h"
#include "lobby/lan/lan_socket.h"
#include "lobby/lan/lan_wire.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "lobby/online/psx_lobby.h"
#include "util/psx_log.h"

namespace {

AeLanBiosOfferRefresh s_bios_offer_refresh = nullptr;

// The START datagram of a settled start.
std::string start_datagram(uint32_t session_id, bool guest_memcard) {
  // The CRC line stays empty when no retail CRC is set. Delay and prediction are clamped on the
  // way out: a delay of 1 is sent as 2, one of 25 as 20.
  char crc[16] = "";
  if (g_lnch.session_bios_crc) snprintf(crc, sizeof crc, "%08x", g_lnch.session_bios_crc);
  char buf[256];
  snprintf(buf, sizeof buf, "VELQ1 START\n%u\n%d\n%d\n%d\n%s\n%d\n%s\n", session_id,
           ae_np_clamp(g_lnch.lobby_input_delay, 2, 20), ae_np_clamp(g_lnch.lobby_input_prediction, 2, 16),
           g_lnch.rollback ? 1 : 0, g_lnch.session_bios[0] ? g_lnch.session_bios : "openbios", guest_memcard ? 1 : 0,
           crc);
  return buf;
}

// The test hook that loses the host's first START datagram on the way out.
bool lose_this_start() {
  static bool lost = false;
  if (lost || !psx_host_options()->lan_lose_first_start) return false;
  lost = true;
  psx_log(PSX_LOG_INFO, "morvathen: LAN test hook: first START datagram lost\n");
  return true;
}

void send_start_to(int seat) {
  // The test hook is asked last, so a seat without a recorded address does not use it up.
  if (seat < 0 || seat >= 8 || !g_lnch.lan_peer_ok[seat] || lose_this_start()) return;
  const std::string &d = g_lnch.lan_start_wait.datagram;
  ae_np_lan_udp_sendto(g_lnch.lan_peers[seat], d.c_str(), (int)d.size());
}

// The start is given up: the host is told `why` (logged after "given up: ")
// and `text`, the lobby is no longer started, its guests hear it.
void start_give_up(const std::string &why, const std::string &text) {
  // The wait ends before the early return below, so the pump stops resending even when the room
  // cannot be read. Guests get the update only after the write succeeded.
  g_lnch.lan_start_wait.active = false;
  printf("morvathen: LAN start given up: %s\n", why.c_str());
  psx_lobby_set_last_error(text.c_str());
  ae_np_set_session_bios_token("", 0);
  AeLanLobbyState s;
  if (!ae_np_read_lan_state(&s)) return;
  s.started = false;
  if (ae_np_write_lan_state(s)) ae_np_lan_send_update_to_peers(s);
}

void start_timed_out() {
  const AeLanStartWait &w = g_lnch.lan_start_wait;
  AeLanLobbyState s;
  const bool read = ae_np_read_lan_state(&s);
  // A seat is listed by number when the room is unreadable or the seat has no name: waiting[2]
  // alone then reads "No answer to START from P3."
  std::string missing;
  for (int i = 0; i < 8; i++)
    if (w.waiting[i])
      missing += (missing.empty() ? "" : ", ") +
                 (!read || s.seat_names[i].empty() ? "P" + std::to_string(i + 1) : s.seat_names[i]);
  start_give_up("no answer from " + missing, "No answer to START from " + missing + ".");
}

}  // namespace

void ae_np_lan_set_bios_offer_refresh(AeLanBiosOfferRefresh refresh) {
  s_bios_offer_refresh = refresh;
}

void ae_np_lan_refresh_bios_offer(const char *bios_path) {
  if (s_bios_offer_refresh) s_bios_offer_refresh(bios_path);
}

void ae_np_lan_sync_local_slot_bios() {
  ae_np_lan_refresh_bios_offer(nullptr);
  int seat = g_lnch.lan_my_slot;
  if (g_lnch.hosting_lan) {
    AeLanLobbyState s;
    if (!ae_np_read_lan_state(&s)) return;
    seat = s.host_seat;
  }
  if (psx_lobby_bios_offer()->present) ae_np_lan_refresh_local_bios_row(seat);
}

void ae_np_set_session_bios_token(const char *token, uint32_t crc) {
  g_lnch.session_bios[0] = 0;
  g_lnch.session_bios_crc = 0;
  // Both fields are cleared by now, so a null or unknown token leaves no BIOS chosen, and a START
  // built then says "openbios".
  if (!token || (strcmp(token, "openbios") != 0 && strcmp(token, "scph1001") != 0)) return;
  snprintf(g_lnch.session_bios, sizeof g_lnch.session_bios, "%s", token);
  if (strcmp(token, "scph1001") == 0) g_lnch.session_bios_crc = crc;
}

void ae_np_lan_start_announce(const AeLanLobbyState &s, bool guest_memcard) {
  AeLanStartWait &w = g_lnch.lan_start_wait;
  // A fresh value drops the marks of an earlier start. Later, waiting is cleared by an
  // acknowledgement while planned stays set, so a guest that has answered can still cancel the
  // start by leaving.
  w = AeLanStartWait{};
  w.active = true;
  w.began_ms = w.sent_ms = ae_np_lan_now_ms();
  w.datagram = start_datagram(s.session_id, guest_memcard);
  for (int i = 0; i < s.slots && i < 8; i++) {
    if (i == s.host_seat || !g_lnch.lan_peer_ok[i]) continue;
    w.waiting[i] = w.planned[i] = true;
    send_start_to(i);
  }
}

void ae_np_lan_host_start_ack(const char *body, const VoskSockAddr &from) {
  AeLanStartWait &w = g_lnch.lan_start_wait;
  if (!w.active) return;
  AeLanLines r{body};
  std::string id;
  r.next(&id, 1024);
  AeLanLobbyState s;
  if (!ae_np_read_lan_state(&s)) return;
  const int seat = ae_np_lan_find_slot_by_id(s, id.c_str());
  // Knowing a seat's id is not enough: the answer must come from the address recorded for that
  // seat. Extra copies of an acknowledgement do no harm, as they clear a cleared flag or find the
  // wait over.
  if (seat < 0 || seat >= 8 || !g_lnch.lan_peer_ok[seat] || !vosk_os_sockaddr_equal(&g_lnch.lan_peers[seat], &from))
    return;
  w.waiting[seat] = false;
  for (bool waiting : w.waiting)
    if (waiting) return;
  w.active = false;
}

void ae_np_lan_guest_ack_start() {
  char buf[96];
  snprintf(buf, sizeof buf, "VELQ5 STARTACK\n%s\n", ae_np_lan_local_player_id());
  // The socket closes when the match launches: an answer lost then is never
  // repeated, so it goes out three times.
  for (int i = 0; i < 3; i++) ae_np_lan_send_to_host(buf);
}

bool ae_np_lan_start_answers_join(int seat, const VoskSockAddr &from) {
  const AeLanStartWait &w = g_lnch.lan_start_wait;
  if (!w.active) return false;
  if (seat >= 0 && seat < 8 && w.waiting[seat] && g_lnch.lan_peer_ok[seat] &&
      vosk_os_sockaddr_equal(&g_lnch.lan_peers[seat], &from))
    send_start_to(seat);
  // True even when nothing was sent, so a JOIN from an unknown player or an acknowledged seat also
  // goes no further while the start waits.
  return true;
}

void ae_np_lan_start_seat_left(int seat, const std::string &name) {
  AeLanStartWait &w = g_lnch.lan_start_wait;
  if (!w.active || seat < 0 || seat >= 8 || !w.planned[seat]) return;
  const std::string who = name.empty() ? "P" + std::to_string(seat + 1) : name;
  start_give_up(who + " left the lobby", who + " left the lobby before the match started.");
}

void ae_np_lan_start_pump() {
  AeLanStartWait &w = g_lnch.lan_start_wait;
  if (!w.active) return;
  const uint64_t now = ae_np_lan_now_ms();
  // Tested before the resend, so the step that gives up sends no START. With began_ms at 1000, the
  // first pump at 9000 or later gives up.
  if (now - w.began_ms >= AE_LAN_START_TIMEOUT_MS) {
    start_timed_out();
    return;
  }
  if (now - w.sent_ms < AE_LAN_START_RESEND_MS) return;
  w.sent_ms = now;
  for (int i = 0; i < 8; i++)
    if (w.waiting[i]) send_start_to(i);
}

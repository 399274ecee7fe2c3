/*
 * Runs a LAN join as a small state machine in g_join: ae_np_join sends a PING and returns, and
 * ae_np_lan_join_pump moves from probe to handshake as answers arrive. Once the host has answered,
 * the seat is taken either in the shared state file or by a JOIN datagram. Every started join ends
 * in finish, which closes the probe socket and stores the result the page polls. The shared LAN
 * socket and the guest fields in g_lnch belong to the join only from the handshake on.
 */
#include "lobby/lan/lan_join.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "lobby/lan/lan_discovery.h"
#include "lobby/lan/lan_host.h"
#include "lobby/lan/lan_settings.h"
#include "lobby/lan/lan_socket.h"
#include "lobby/lan/lan_start_wait.h"
#include "lobby/lan/lan_state.h"
#include "lobby/lan/lan_wire.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "lobby/online/psx_lobby.h"
#include "net/vosk_platform.h"

namespace {

constexpr uint64_t kProbeMs = 750;
constexpr uint64_t kHandshakeMs = 1000;

enum Phase { kIdle, kProbe, kHandshake };

// probe_fd is open only during kProbe; the handshake uses g_lnch.lan_udp instead. record collects
// the room as the host describes it and becomes remote_lan_state when the join succeeds.
struct Join {
  Phase phase = kIdle;
  int result = 0;
  std::string target;
  std::string password;
  VoskSockAddr host{};
  int probe_fd = -1;
  uint64_t deadline = 0;
  AeLanLobbyState record;
};

Join g_join;

// A join that failed tells the page through the lobby's error code.
void finish(int result) {
  vosk_os_socket_destroy(&g_join.probe_fd);
  g_join.probe_fd = -1;
  g_join.phase = kIdle;
  g_join.result = result;
  // A cancelled join passes 0 and so leaves no error behind. Codes other than -2 and -3 read as
  // refused.
  if (result < 0)
    psx_lobby_set_last_error(result == -2   ? "lan_join_password"
                             : result == -3 ? "lan_join_no_answer"
                                            : "lan_join_refused");
}

// The handshake opened the shared LAN socket, which finish does not close, so the guest role is
// dropped first.
void fail_handshake(int code) {
  ae_np_lan_drop_guest_role();
  finish(code);
}

// Same machine: the room's file lies beside this executable.
bool join_through_file() {
  AeLanLobbyState room;
  // remote_lan is cleared just for this read, so the state comes from the file and not from the
  // copy a remote guest holds. Returning false means the room is not in this machine's file and
  // the handshake should follow; true means the join has ended, well or badly.
  const bool remote = g_lnch.remote_lan;
  g_lnch.remote_lan = false;
  const bool ok = ae_np_read_lan_state(&room);
  g_lnch.remote_lan = remote;
  if (!ok || g_lnch.hosting_lan || room.endpoint != g_join.target) return false;
  if (room.password != g_join.password) {
    finish(-2);
    return true;
  }
  const int seat = ae_np_lan_seat_guest(room, ae_np_lan_local_player_id(), ae_np_lan_local_display_name().c_str());
  if (seat < 0) {
    finish(-1);
    return true;
  }
  // A new player changes who would play, so an earlier start no longer holds.
  room.started = false;
  ae_np_lan_sync_legacy_names(room);
  g_lnch.remote_lan = false;
  g_lnch.remote_lan_state = AeLanLobbyState{};
  if (!ae_np_write_lan_state(room)) {
    finish(-1);
    return true;
  }
  g_lnch.hosting_lan = false;
  g_lnch.joined_lan = true;
  g_lnch.lan_my_slot = seat;
  g_lnch.lan_endpoint = room.endpoint;
  finish(0);
  return true;
}

void start_handshake() {
  ae_np_lan_udp_close();
  g_join.record = AeLanLobbyState{};
  g_join.record.lobby_name = "Direct";
  g_join.record.game_name = g_lnch.netplay_game_name[0] ? g_lnch.netplay_game_name : "PSX";
  g_join.record.endpoint = g_join.target;
  // The keep-alive JOINs take the password from remote_lan_state, which begins as this record.
  g_join.record.password = g_join.password;
  // A guest does not need a fixed port, so it passes 0 instead of the room's port.
  if (!ae_np_lan_udp_ensure(false, 0)) {
    fail_handshake(-3);
    return;
  }
  // The appendix carries this seat's BIOS offer as it is now.
  ae_np_lan_refresh_bios_offer(nullptr);
  char buf[AE_LAN_JOIN_BYTES];
  const int n = ae_np_lan_format_join(buf, sizeof buf, ae_np_lan_local_player_id(),
                                      ae_np_lan_local_display_name().c_str(), g_join.password.c_str());
  // The JOIN is sent once. If it or its answer is lost, the handshake ends with -3 after 1000 ms.
  ae_np_lan_udp_sendto(g_join.host, buf, n);
  g_join.phase = kHandshake;
  g_join.deadline = ae_np_lan_now_ms() + kHandshakeMs;
}

void succeed(int seat) {
  g_lnch.remote_lan = true;
  g_lnch.remote_lan_state = g_join.record;
  ae_np_lan_sync_legacy_names(g_lnch.remote_lan_state);
  g_lnch.hosting_lan = false;
  g_lnch.joined_lan = true;
  g_lnch.lan_my_slot = seat;
  g_lnch.lan_endpoint = g_join.target;
  // The handshake's JOIN counts as the first pulse, so the next keep-alive waits its full
  // interval.
  g_lnch.lan_join_pulse_ms = ae_np_lan_now_ms();
  finish(0);
}

// One answer of the host during the handshake; true when the join ended.
bool handshake_answer(const char *text) {
  const std::string me = ae_np_lan_local_display_name();
  AeLanLobbyState &r = g_join.record;
  if (const char *b = ae_np_lan_body(text, "VELQ1 ERR\n")) {
    // Only bad_password maps to -2; other reasons, such as full or kicked, become -1.
    fail_handshake(strncmp(b, "bad_password", 12) == 0 ? -2 : -1);
    return true;
  }
  if (const char *b = ae_np_lan_body(text, "VELQ3 UPDATE\n")) {
    // An UPDATE that does not parse is ignored, and the join keeps waiting until its deadline.
    if (ae_np_lan_parse_velq3_update(b, &r) != 0) return false;
    r.endpoint = g_join.target;
    const int seat = ae_np_lan_find_slot_by_id(r, ae_np_lan_local_player_id());
    if (seat < 0)
      fail_handshake(-1);
    else
      succeed(seat);
    return true;
  }
  if (const char *b = ae_np_lan_body(text, "VELQ2 UPDATE\n")) {
    if (ae_np_lan_parse_velq2_update(b, &r) != 0) return false;
    r.endpoint = g_join.target;
    int seat = -1;
    // This UPDATE is matched by name, not by id. An exact match wins; the second loop accepts a
    // name that merely begins with ours, because the host may have altered it to keep names
    // distinct.
    for (int i = 0; i < r.slots && seat < 0; i++)
      if (i != r.host_seat && r.seat_names[i] == me) seat = i;
    for (int i = 0; i < r.slots && seat < 0; i++)
      if (i != r.host_seat && !r.seat_names[i].empty() && r.seat_names[i].compare(0, me.size(), me) == 0) seat = i;
    if (seat < 0)
      fail_handshake(-1);
    else
      succeed(seat);
    return true;
  }
  if (const char *b = ae_np_lan_body(text, "VELQ1 UPDATE\n")) {
    if (ae_np_lan_parse_velq1_update(b, &r) != 0) return false;
    r.endpoint = g_join.target;
    // A room of this form has two seats, so the guest's is the one the host does not hold: host
    // seat 0 gives 1, and host seat 1 gives 0.
    if (r.seat_names[1 - r.host_seat] == me)
      succeed(1 - r.host_seat);
    else
      fail_handshake(-1);
    return true;
  }
  return false;
}

}  // namespace

int ae_np_join(void *, const char *lobby_id, const char *password, char *bind) {
  bool use_default = !bind || !*bind;
  if (!use_default) {
    const char *colon = strrchr(bind, ':');
    // A bind without a port, or with port 0, is replaced by the default, since a peer needs a real
    // port to reach.
    use_default = !colon || !colon[1] || strtol(colon + 1, nullptr, 10) == 0;
  }
  if (use_default && bind) snprintf(bind, 64, "0.0.0.0:7778");
  if (!lobby_id || strncmp(lobby_id, "lan:", 4) != 0) {
    ae_np_lan_join_cancel();
    if (g_lnch.hosting_lan) ae_np_lan_close_hosted_room();
    ae_np_lan_drop_guest_role();
    g_lnch.hosting_lan = false;
    return psx_lobby_join(lobby_id ? lobby_id : "", password ? password : "", bind ? bind : "0.0.0.0:7778");
  }
  const std::string target = lobby_id + 4;
  if (target.empty()) return -1;
  ae_np_lan_join_cancel();
  if (psx_lobby_in_lobby()) psx_lobby_leave();
  if (const AeLanDiscovered *row = ae_np_lan_discovered_find(target.c_str())) {
    // The page can show the room's settings at once; a START from the host may replace them later.
    g_lnch.lobby_input_delay = row->input_delay;
    g_lnch.lobby_input_prediction = row->prediction;
    g_lnch.rollback = row->rollback;
  }
  VoskSockAddr host;
  // A bare address means the default port.
  const std::string with_port = target.find(':') == std::string::npos ? target + ":7777" : target;
  if (!ae_np_lan_endpoint_sockaddr(with_port, &host)) return -3;
  int fd = vosk_os_socket_create_dgram();
  if (fd < 0) return -3;
  if (vosk_os_set_nonblocking(fd) != 0) {
    vosk_os_socket_destroy(&fd);
    return -3;
  }
  // A room hosted here stays open for now. It is closed only after the PONG, so an unreachable
  // target costs nothing.
  vosk_os_sendto(fd, "VELQ1 PING\n", 11, &host);
  g_join = Join{};
  g_join.phase = kProbe;
  g_join.result = AE_LAN_JOIN_PENDING;
  g_join.target = target;
  g_join.password = ae_np_lan_clean_field(password ? password : "", 255);
  g_join.host = host;
  g_join.probe_fd = fd;
  g_join.deadline = ae_np_lan_now_ms() + kProbeMs;
  return AE_LAN_JOIN_PENDING;
}

int ae_np_lan_join_result() { return g_join.result; }

void ae_np_lan_join_cancel() {
  // Must come before finish, which resets the phase to kIdle. During the probe there is no guest
  // role to undo.
  if (g_join.phase == kHandshake) ae_np_lan_drop_guest_role();
  if (g_join.phase != kIdle) finish(0);
}

void ae_np_lan_join_pump() {
  if (g_join.phase == kProbe) {
    char buf[64];
    bool pong = false;
    for (;;) {
      VoskSockAddr from;
      int wb = 0;
      const int n = vosk_os_recvfrom(g_join.probe_fd, buf, sizeof buf - 1, &from, &wb);
      if (n < 0) break;
      buf[n] = 0;
      // Only the address is compared, not the port, and the whole queue is read before the
      // deadline is tested. A PONG already waiting therefore counts even if this frame comes late.
      if (from.sin_addr.s_addr == g_join.host.sin_addr.s_addr && strncmp(buf, "VELQ1 PONG", 10) == 0) pong = true;
    }
    if (!pong) {
      // The signed difference gives the time past the deadline. With deadline 1750, a clock of
      // 1000 gives -750 and waits, while 1750 gives 0 and ends the join.
      if ((int64_t)(ae_np_lan_now_ms() - g_join.deadline) >= 0) finish(-3);
      return;
    }
    vosk_os_socket_destroy(&g_join.probe_fd);
    g_join.probe_fd = -1;
    // Joining another room ends the one this launcher hosts.
    if (g_lnch.hosting_lan) ae_np_lan_close_hosted_room();
    if (join_through_file()) return;
    start_handshake();
    return;
  }
  if (g_join.phase != kHandshake) return;
  char buf[AE_LAN_RECV_BYTES];
  for (;;) {
    VoskSockAddr from;
    int wb = 0;
    const int n = vosk_os_recvfrom(g_lnch.lan_udp, buf, sizeof buf - 1, &from, &wb);
    if (n < 0) break;
    buf[n] = 0;
    // Unlike the probe, the handshake demands the host's full address and port, because the answer
    // decides the seat.
    if (!vosk_os_sockaddr_equal(&from, &g_join.host)) continue;
    if (handshake_answer(buf)) return;
  }
  if ((int64_t)(ae_np_lan_now_ms() - g_join.deadline) >= 0) fail_handshake(-3);
}

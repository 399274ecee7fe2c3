/* Waiting-room latency over ICE: a probe connection of its own toward the
   room's peer, signalled through the room, with its path report. */
#include <stdio.h>
#include <string.h>

#include "lobby/online/psx_lobby_internal.h"
#include "net/psx_lobby_json.h"
#include "net/vosk_address.h"
#include "net/vosk_stun.h"
#include "net/vosk_ice_rtt.h"
#include "net/vosk_platform.h"
#include "util/psx_log.h"

namespace {

// Keeps one ICE probe running between this client and the room's first peer, and shares what it
// measures. lobby_ice_rtt_step drives it: open_probe creates the probe when there is none, queued
// room signals are fed in, and the round trip and selected path are read back. The probe's own
// signals leave through lobby_ice_rtt_emit. The statics remember which peer and relay setting the
// open probe was built for, so a change of either replaces it.
VoskIceRtt *g_ice_rtt = nullptr;
char g_ice_rtt_peer_id[40];
int g_ice_rtt_force_relay = 0;
uint64_t g_ice_rtt_last_log_ms = 0;
char g_ice_path_reported[16];
uint64_t g_ice_path_report_ms = 0;
int s_last_report = -1;

void lobby_ice_rtt_emit(const VoskIceSignal *s, void *) {
  if (s) (void)psx_lobby_send_signal(s->kind, s->flag, s->text);
}

// A port outside 1 to 65535 falls back to the usual STUN and TURN port, so 0 and 70000 both give
// 3478.
uint16_t port_or_3478(int port) { return port > 0 && port <= 65535 ? (uint16_t)port : 3478; }

bool open_probe(const char *peer, int force_relay) {
  const PsxLobbyTurnCredentials &t = g_lc.turn;
  VoskIceConfig c{};
  // The host gathers at once; the guest answers the host's description (two
  // seats that both waited for the other's would never connect).
  c.controlling = c.gather_immediately = g_lc.is_host ? 1 : 0;
  c.stun_host = t.stun_host[0] ? t.stun_host : VOSK_STUN_DEFAULT_HOST;
  c.stun_port = t.stun_host[0] ? port_or_3478(t.stun_port) : VOSK_STUN_DEFAULT_PORT;
  const bool turn = t.turn_host[0] && t.username[0] && t.password[0];
  if (turn) {
    c.turn_host = t.turn_host;
    c.turn_port = port_or_3478(t.turn_port);
    c.turn_user = t.username;
    c.turn_password = t.password;
  }
  // Forced relay cannot work without complete TURN credentials; nothing is opened, and
  // lobby_ice_rtt_step tries again on its next call.
  if (force_relay && !turn) return false;
  c.force_relay = force_relay ? 1 : 0;
  VoskIpv4Candidate addrs[8];
  if (vosk_ipv4_enumerate(addrs, 8) > 0) c.local_bind = addrs[0].address;
  if (vosk_ice_rtt_open(&g_ice_rtt, &c, lobby_ice_rtt_emit, nullptr) != 0) return false;
  copy_text(g_ice_rtt_peer_id, sizeof g_ice_rtt_peer_id, peer);
  g_ice_rtt_force_relay = force_relay;
  psx_log(PSX_LOG_INFO, "psx_lobby: ICE RTT probe start (controlling=%d force_relay=%d)\n", c.controlling, force_relay);
  return true;
}

// Folds the ICE path names into the three classes that are reported; any other name gives null,
// and the step then sends no report.
const char *path_class(const char *path) {
  if (!strcmp(path, "host") || !strncmp(path, "srflx", 5) || !strncmp(path, "prflx", 5)) return "direct";
  if (!strcmp(path, "relay")) return "relay";
  if (!strcmp(path, "failed")) return "fail";
  return nullptr;
}

}  // namespace

int lobby_ice_rtt_close(void) {
  vosk_ice_rtt_close(&g_ice_rtt);
  g_ice_rtt_peer_id[0] = '\0';
  g_ice_path_reported[0] = '\0';
  g_ice_rtt_force_relay = 0;
  g_ice_rtt_last_log_ms = g_ice_path_report_ms = 0;
  const int keep = g_lc.launch_pending || g_lc.room_probes_stopped;
  if (!keep) g_lc.signal_accept = 0;
  return keep;
}

/* The ICE step of the pump, with valid relay credentials. */
void lobby_ice_rtt_step(void) {
  const char *peer = lobby_first_peer_id();
  if (!peer[0]) {
    lobby_ice_rtt_close();
    return;
  }
  const int force_relay = g_lc.caps.present && g_lc.caps.force_turn;
  g_lc.signal_accept = 1;
  if (g_ice_rtt && (strcmp(g_ice_rtt_peer_id, peer) != 0 || g_ice_rtt_force_relay != force_relay)) {
    lobby_ice_rtt_close();
    // Signals still queued belong to the exchange just closed and must not reach the next probe.
    psx_lobby_clear_signals();
    // The close may have turned acceptance off, and the new probe needs the peer's answers.
    g_lc.signal_accept = 1;
  }
  if (!g_ice_rtt && !open_probe(peer, force_relay)) return;
  static VoskIceSignal s;
  while (psx_lobby_poll_ice_signal(&s)) vosk_ice_rtt_push_signal(&g_ice_rtt, &s);
  vosk_ice_rtt_pump(g_ice_rtt);
  const int ms = vosk_ice_rtt_ms(g_ice_rtt);
  if (ms >= 0) {
    lobby_rtt_store_for_peer(g_ice_rtt_peer_id, ms);
    // Only the guest sends its figure, and only when it changes; handle_signal takes type 102 at
    // the other end.
    if (!g_lc.is_host && ms != s_last_report) {
      char t[16];
      snprintf(t, sizeof t, "%d", ms);
      (void)psx_lobby_send_signal(102, 0, t);
      s_last_report = ms;
    }
  }
  char path[16];
  vosk_ice_rtt_selected_path(g_ice_rtt, path, sizeof path);
  const uint64_t now = vosk_os_monotonic_ms();
  if (!g_ice_rtt_last_log_ms || now - g_ice_rtt_last_log_ms >= 3000) {
    psx_log(PSX_LOG_INFO, "psx_lobby: ICE RTT state=%s path=%s rtt=%d\n",
            vosk_ice_state_name(vosk_ice_rtt_state(&g_ice_rtt)), path, ms);
    // Zero means not logged yet, so a clock reading of 0 is stored as 1.
    g_ice_rtt_last_log_ms = now ? now : 1;
  }
  const char *cls = path_class(path);
  if (!cls || g_lc.member_count != 2) return;
  // A new class is reported at once, an unchanged one after 10 seconds: last sent at 5000, it goes
  // out again from 15000.
  if (strcmp(cls, g_ice_path_reported) != 0 || now - g_ice_path_report_ms > 9999) {
    char buf[64];
    snprintf(buf, sizeof buf, "{\"op\":\"path_report\",\"path\":\"%s\"}", cls);
    queue_send(buf);
    copy_text(g_ice_path_reported, sizeof g_ice_path_reported, cls);
    g_ice_path_report_ms = now ? now : 1;
    psx_log(PSX_LOG_INFO, "psx_lobby: path_report %s (telemetry)\n", cls);
  }
}

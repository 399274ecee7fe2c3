/* Lobby pump, room signals, relay credentials, host endpoint advertising and
   the acceptance of a launch. */
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <atomic>
#include <thread>

#include "lobby/online/psx_lobby_internal.h"
#include "net/vosk_ice_agent.h"
#include "net/psx_lobby_json.h"
#include "net/vosk_platform.h"
#include "net/vosk_stun.h"
#include "util/psx_log.h"

namespace {

// Drives host_adv_step: 0 is idle, 1 is armed or waiting for the worker, 2 is finished.
// lobby_host_adv_arm enters 1 and lobby_host_adv_reset returns to 0 from anywhere. Nothing is
// advertised again from 2 until the next arm.
int g_host_adv_state = 0;
// Monotonic time until which an armed round waits for TURN credentials before it goes ahead
// without them.
uint64_t g_host_adv_deadline_ms = 0;

/* The public-endpoint discovery takes up to four STUN exchanges; it runs on
   a worker so that the pump never blocks. */
struct Discovery {
  // While the worker runs it owns result and rc. The pump thread fills the inputs before the start
  // and reads the outputs only after done is seen as 1.
  std::thread thread;
  std::atomic<int> done{0};
  char stun_host[128];
  int stun_port;
  char bind[64];
  char fallback[64];
  char result[64];
  int rc;
};
Discovery *g_discovery = nullptr;

int64_t wall_secs() { return (int64_t)time(nullptr); }

// Rejects unusable, loopback, link-local, private and multicast or higher ranges, and also a
// missing or zero port. For instance 172 followed by 31 is private, while 172 followed by 32
// passes.
bool endpoint_is_public_ipv4(const char *ep) {
  char host[64];
  const char *c = strrchr(ep, ':');
  // The length test leaves room for the terminator, so a host part of 64 or more characters is
  // refused rather than cut.
  if (!c || (size_t)(c - ep) >= sizeof host) return false;
  memcpy(host, ep, (size_t)(c - ep));
  host[c - ep] = '\0';
  int o[4];
  if (!parse_ipv4_dotted(host, o) || endpoint_port(ep) == 0) return false;
  if (o[0] == 0 || o[0] == 10 || o[0] == 127 || o[0] >= 224) return false;
  if ((o[0] == 169 && o[1] == 254) || (o[0] == 172 && o[1] >= 16 && o[1] <= 31) || (o[0] == 192 && o[1] == 168))
    return false;
  return true;
}

// Worker body. Attempts 0 and 1 ask the given STUN host, 2 and 3 the library's default; even
// attempts use the real bind, odd ones the wildcard fallback. With no STUN host all four use the
// default. The first public mapping ends the loop.
void discovery_run(Discovery *d) {
  d->rc = -1;
  for (int attempt = 0; attempt < 4; attempt++) {
    VoskExternalIpv4Config cfg;
    vosk_external_ipv4_config_init(&cfg);
    if (attempt < 2 && d->stun_host[0]) {
      cfg.host = d->stun_host;
      cfg.port = (uint16_t)d->stun_port;
    }
    const char *bind = (attempt & 1) ? d->fallback : d->bind;
    char out[64] = "";
    int rc = vosk_external_udp_endpoint_discover(&cfg, bind, out, sizeof out);
    // A successful exchange that mapped a private address is recorded as -1, so rc is 0 only when
    // result holds a public endpoint.
    d->rc = rc == 0 ? -1 : rc;
    if (rc == 0 && endpoint_is_public_ipv4(out)) {
      memcpy(d->result, out, sizeof d->result);
      d->rc = 0;
      break;
    }
    if (rc == 0)
      psx_log(PSX_LOG_INFO, "psx_lobby: STUN mapped private %s (bind=%s stun=%s) — retrying\n", out, bind,
              d->stun_host[0] ? d->stun_host : "(default)");
  }
  // The release store pairs with the acquire load in host_adv_step and makes result and rc visible
  // there, so it has to stay the last write.
  d->done.store(1, std::memory_order_release);
}

// The join must come before the delete: the worker writes into this object, and destroying a
// std::thread that is still joinable terminates the process.
void discovery_drop() {
  if (!g_discovery) return;
  g_discovery->thread.join();
  delete g_discovery;
  g_discovery = nullptr;
}

// Updates the LAN beacon in every case, but tells the server only when there is an endpoint to
// tell. State 2 makes this happen once per arm.
void advertise_finish() {
  lobby_lan_beacon_publish_update();
  g_host_adv_state = 2;
  if (g_lc.join.host_endpoint[0]) {
    char e[136], buf[200];
    json_escape(g_lc.join.host_endpoint, e, sizeof e);
    snprintf(buf, sizeof buf, "{\"op\":\"set_host_endpoint\",\"host_endpoint\":\"%s\"}", e);
    queue_and_flush(buf);
    psx_log(PSX_LOG_INFO, "psx_lobby: advertised host_endpoint=%s (LAN via local beacon)\n", g_lc.join.host_endpoint);
  }
}

void host_adv_step() {
  if (g_host_adv_state != 1) return;
  // Advertising makes sense only for a host still waiting in its room, so leaving or a pending
  // launch cancels the round and its worker.
  if (!g_lc.is_host || !g_lc.in_lobby || g_lc.launch_pending) {
    lobby_host_adv_reset();
    return;
  }
  // With a server relay the peers talk to the relay, so the host's own endpoint is not needed.
  if (using_server_input_relay()) {
    g_host_adv_state = 2;
    return;
  }
  if (g_discovery) {
    // Not finished yet; a later pump looks again.
    if (!g_discovery->done.load(std::memory_order_acquire)) return;
    if (g_discovery->rc == 0) {
      memcpy(g_lc.join.host_endpoint, g_discovery->result, sizeof g_lc.join.host_endpoint);
    } else {
      // On failure the earlier endpoint stays in place and is still advertised below if it is not
      // empty.
      const char *kept = g_lc.join.host_endpoint[0] ? g_lc.join.host_endpoint : "(none)";
      psx_log(PSX_LOG_INFO, "psx_lobby: STUN advertise failed (%d) — keeping %s%s\n", g_discovery->rc, kept,
              endpoint_is_public_ipv4(g_lc.join.host_endpoint) ? "" : " (use LAN beacon for local list RTT)");
    }
    discovery_drop();
    advertise_finish();
    return;
  }
  // Credentials bring the preferred STUN host, so the round waits for them, but no longer than the
  // deadline. With an arm at 1000 ms and no credentials, discovery starts at the first pump from
  // 1500 ms on.
  if (!g_lc.turn.valid && vosk_os_monotonic_ms() < g_host_adv_deadline_ms) return;
  if (!g_lc.bind[0]) {
    g_host_adv_state = 2;
    return;
  }
  // A loopback endpoint is advertised as it stands, without asking STUN for a public mapping.
  if (lobby_is_loopback_name(g_lc.join.host_endpoint)) {
    advertise_finish();
    return;
  }
  // The fallback bind keeps the port of the real bind, so that a mapping found through it is for
  // the port the game uses.
  int port = endpoint_port(g_lc.bind);
  if (!port) port = 7777;
  // All inputs are copied into the object because the worker must not read g_lc, which the pump
  // keeps changing.
  Discovery *d = new Discovery{};
  copy_text(d->stun_host, sizeof d->stun_host, g_lc.turn.valid ? g_lc.turn.stun_host : "");
  d->stun_port = g_lc.turn.stun_port > 0 ? g_lc.turn.stun_port : 3478;
  copy_text(d->bind, sizeof d->bind, g_lc.bind);
  snprintf(d->fallback, sizeof d->fallback, "0.0.0.0:%d", port);
  g_discovery = d;
  d->thread = std::thread(discovery_run, d);
}

// When the ring is full the oldest signal gives way to the new one. Head and tail are equal both
// when empty and when full, so sig_count alone tells the two apart.
void signal_ring_push(const PsxLobbySignal &s) {
  if (g_lc.sig_count == PSX_LOBBY_SIGNALS) {
    g_lc.sig_head = (g_lc.sig_head + 1) % PSX_LOBBY_SIGNALS;
    g_lc.sig_count--;
  }
  g_lc.signals[g_lc.sig_tail] = s;
  g_lc.sig_tail = (g_lc.sig_tail + 1) % PSX_LOBBY_SIGNALS;
  g_lc.sig_count++;
}

}  // namespace

// Starts a round with a 500 ms grace period. A worker already running is left alone, and its
// result then serves this round.
void lobby_host_adv_arm(void) {
  g_host_adv_state = 1;
  g_host_adv_deadline_ms = vosk_os_monotonic_ms() + 500;
}

void lobby_host_adv_reset(void) {
  g_host_adv_state = 0;
  g_host_adv_deadline_ms = 0;
  discovery_drop();
}

/* Only the peer's signals reach the session: with three or more members
   another member's description would look like a restart of the peer. */
void lobby_queue_signal(const char *text) {
  if (!g_lc.signal_accept) return;
  PsxLobbySignal s{};
  json_get_str(text, "from_player_id", s.from_player_id, sizeof s.from_player_id);
  // A peer named by psx_lobby_set_signal_peer wins; otherwise the first other member counts as the
  // peer. With neither, the signal is dropped.
  const char *peer = g_lc.signal_peer[0] ? g_lc.signal_peer : lobby_first_peer_id();
  if (!peer[0] || strcmp(s.from_player_id, peer) != 0) return;
  s.type = (int)json_get_int(text, "type", 0);
  s.flag = (int)json_get_int(text, "flag", 0);
  json_get_str(text, "text", s.text, sizeof s.text);
  signal_ring_push(s);
}

void lobby_turn_from_json(const char *text) {
  // Wiped first, so a refused reply leaves no older credentials behind.
  memset(&g_lc.turn, 0, sizeof g_lc.turn);
  PsxLobbyTurnCredentials &t = g_lc.turn;
  // A refusal keeps the request marked, so that the pump does not ask again
  // at every round trip; psx_lobby_request_turn_credentials still can.
  g_lc.turn_requested = !json_get_bool(text, "ok", 0);
  if (g_lc.turn_requested) {
    char err[64];
    json_get_str(text, "error", err, sizeof err);
    psx_log(PSX_LOG_INFO, "psx_lobby: turn_credentials failed (%s) — online ICE requires Coturn (or PSX_NET_TURN_* / "
            "PSX_NET_ALLOW_STUN_ONLY=1)\n",
            err[0] ? err : "unknown");
    return;
  }
  json_get_str(text, "stun_host", t.stun_host, sizeof t.stun_host);
  json_get_str(text, "turn_host", t.turn_host, sizeof t.turn_host);
  json_get_str(text, "username", t.username, sizeof t.username);
  json_get_str(text, "password", t.password, sizeof t.password);
  t.stun_port = (int)json_get_int(text, "stun_port", 3478);
  t.turn_port = (int)json_get_int(text, "turn_port", 3478);
  t.ttl_secs = (uint32_t)json_get_int(text, "ttl_secs", 86400);
  // Host, user name and password of the TURN server are all required. The STUN host may be
  // missing; discovery then uses the library's default.
  if (t.turn_host[0] && t.username[0] && t.password[0]) {
    t.valid = 1;
    // Wall-clock time of arrival, from which both credential functions below compute the age.
    t.fetched_at = wall_secs();
    psx_log(PSX_LOG_INFO, "psx_lobby: turn_credentials ok stun=%s:%d turn=%s:%d user=%s ttl=%us\n",
            t.stun_host[0] ? t.stun_host : "(none)", t.stun_port, t.turn_host, t.turn_port, t.username, t.ttl_secs);
  } else {
    memset(&g_lc.turn, 0, sizeof g_lc.turn);
    psx_log(PSX_LOG_INFO, "psx_lobby: turn_credentials ok but incomplete fields\n");
  }
}

// Takes over the server's launch message in a fixed order: endpoints, caps, relay, own bind and
// peer, seats, and then the check whether this side can start. Only a launch that passes sets
// launch_pending.
void lobby_accept_launch(const char *text) {
  PsxLobbyJoinInfo &j = g_lc.join;
  char relay[64];
  json_get_str(text, "host_endpoint", j.host_endpoint, sizeof j.host_endpoint);
  json_get_str(text, "guest_endpoint", j.guest_endpoint, sizeof j.guest_endpoint);
  json_get_str(text, "relay_endpoint", relay, sizeof relay);
  // The current value is the default, so a key missing from the message leaves the field
  // unchanged.
  j.player_count = (int)json_get_int(text, "player_count", j.player_count);
  j.max_slots = (int)json_get_int(text, "max_slots", j.max_slots);
  j.session_id = (int)json_get_int(text, "session_id", j.session_id);
  parse_match_caps_json(text, &g_lc.caps);
  const int rport = endpoint_port(relay);
  if (relay[0] && rport) {
    char rhost[64];
    size_t hl = (size_t)(strrchr(relay, ':') - relay);
    memcpy(rhost, relay, hl);
    rhost[hl] = '\0';
    const char *repl = nullptr;
    // A relay host that is not private is swapped for the address of the lobby connection when
    // that is private or loopback, since the server is then reached locally. A loopback relay host
    // is otherwise replaced by the configured server name, because loopback would point at this
    // machine. The port is kept.
    if (!lobby_is_private_ipv4(rhost)) {
      if (lobby_is_private_ipv4(g_lc.peer_addr) || lobby_is_loopback_name(g_lc.peer_addr))
        repl = g_lc.peer_addr;
      else if (lobby_is_loopback_name(rhost) && g_lc.host[0] && !lobby_is_loopback_name(g_lc.host))
        repl = g_lc.host;
    }
    if (repl && strcmp(repl, rhost) != 0) {
      char next[64];
      int n = snprintf(next, sizeof next, "%s:%d", repl, rport);
      // At most 63 characters, so the text and its terminator fit into relay.
      if (n >= 1 && n <= 63) {
        psx_log(PSX_LOG_INFO, "psx_lobby: relay_endpoint %s → %s (WS peer/host)\n", relay, next);
        memcpy(relay, next, sizeof relay);
      }
    }
    // Both sides get the same endpoint, which using_server_input_relay also recognises as a relay.
    memcpy(j.host_endpoint, relay, sizeof j.host_endpoint);
    memcpy(j.guest_endpoint, relay, sizeof j.guest_endpoint);
    // The force flag counts only while caps are present, so defaults are filled in first when the
    // message had none.
    if (!g_lc.caps.present) {
      psx_lobby_match_caps_defaults(&g_lc.caps);
      g_lc.caps.present = 1;
    }
    g_lc.caps.force_input_relay = 1;
  } else if (g_lc.caps.present) {
    // Without a relay endpoint, a flag left in the caps must not force the relay.
    g_lc.caps.force_input_relay = 0;
  }
  // Needs the final endpoints and caps from above, and must run before peer_missing is worked out
  // from session_peer.
  fill_peer_bind_from_join();
  parse_slots_array(text);
  const bool relay_on = using_server_input_relay();
  const int count = j.player_count < 2 ? j.max_slots : j.player_count;
  const bool peer_missing = !j.session_peer[0] || endpoint_port(j.session_peer) == 0;
  char transport[24];
  json_get_str(text, "transport", transport, sizeof transport);
  bool ok;
  const char *why = "missing_endpoints";
  if (strcmp(transport, "ice_p2p") == 0 && !relay_on) {
    psx_log(PSX_LOG_INFO, "psx_lobby: launch transport=ice_p2p refused — online lobbies require SFU (§108; upgrade lobby "
            "server)\n");
    ok = false;
    why = "sfu_required";
  } else if (relay_on) {
    ok = !peer_missing;
  } else if (!j.host_endpoint[0]) {
    ok = false;
  } else if (!g_lc.is_host) {
    ok = !peer_missing;
  } else {
    // A host of two needs the guest's endpoint. With three or more, one guest endpoint cannot
    // stand for all guests, so the host may start without it.
    ok = count > 2 || j.guest_endpoint[0];
  }
  if (!ok) {
    psx_lobby_set_last_error(why);
    g_lc.launch_pending = 0;
    return;
  }
  j.last_error[0] = '\0';
  g_lc.launch_pending = 1;
  g_lc.room_probes_stopped = 1;
  lobby_room_probes_close();
  // Signals of an earlier attempt are dropped before acceptance is switched on, so the session
  // starts with an empty ring.
  psx_lobby_clear_signals();
  g_lc.signal_accept = 1;
  lobby_host_adv_reset();
}

extern "C" {

// One step of the lobby, to be called repeatedly. Until the WebSocket is open it only advances the
// connection; after that it sends, receives and runs the advertising, LAN and latency steps.
void psx_lobby_pump(void) {
  automatch_pump_probe();
  if (lobby_connect_worker_done()) lobby_finish_connect_worker();
  if (!psx_lobby_connected()) return;
  if (!g_lc.ws_open) {
    lobby_complete_upgrade();
    return;
  }
  lobby_flush_queue();
  lobby_receive_open();
  // Receiving can end the connection, so it is checked again before the steps that rely on it.
  if (!psx_lobby_connected()) return;
  host_adv_step();
  lobby_lan_pump();
  if (lobby_lan_heard_new() && g_lc.lobby_count > 0 && !lobby_list_rtt_active()) lobby_list_rtt_start(0);
  lobby_rtt_pump();
  // ICE latency probes run only in a waiting room with at least two members; in any other state
  // they are closed.
  if (g_lc.in_lobby && !g_lc.launch_pending && !g_lc.room_probes_stopped && g_lc.member_count >= 2) {
    if (psx_lobby_turn_credentials()->valid) {
      lobby_ice_rtt_step();
    } else if (!g_lc.turn_requested) {
      queue_send("{\"op\":\"get_turn_credentials\"}");
      // Marks the request as open, so the following pumps do not repeat it while the reply is on
      // its way.
      g_lc.turn_requested = 1;
    }
  } else {
    lobby_ice_rtt_close();
  }
  lobby_list_rtt_pump();
  // Sends what the steps above queued without waiting for the next pump.
  lobby_flush_queue();
}

// Writes directly once the socket is open and queues before that. The large buffers are static, so
// calls must not overlap. The 256 extra bytes hold the fixed text, the numbers and an id of up to
// 87 characters.
int psx_lobby_send_signal(int type, int flag, const char *text) {
  if (!psx_lobby_connected() || !g_lc.in_lobby) return -1;
  static char e_text[4096];
  char e_id[88];
  static char buf[4096 + 256];
  json_escape(text ? text : "", e_text, sizeof e_text);
  json_escape(g_lc.join.lobby_id, e_id, sizeof e_id);
  snprintf(buf, sizeof buf,
           "{\"op\":\"signal\",\"lobby_id\":\"%s\",\"to_player_id\":\"\",\"type\":%d,\"flag\":%d,\"text\":\"%s\"}", e_id,
           type, flag, e_text);
  if (g_lc.ws_open) return lobby_write_text(buf);
  queue_send(buf);
  return 0;
}

// Takes the oldest signal. Each output may be null, but the signal is consumed all the same.
int psx_lobby_poll_signal(int *type, int *flag, char *text, size_t size) {
  if (!g_lc.sig_count) return 0;
  const PsxLobbySignal &s = g_lc.signals[g_lc.sig_head];
  if (type) *type = s.type;
  if (flag) *flag = s.flag;
  if (text && size) copy_text(text, size, s.text);
  g_lc.sig_head = (g_lc.sig_head + 1) % PSX_LOBBY_SIGNALS;
  g_lc.sig_count--;
  return 1;
}

int psx_lobby_poll_ice_signal(VoskIceSignal *out) {
  int type = 0, flag = 0;
  // The null test comes first, so a call without an output leaves the ring untouched. This drains
  // the same ring as psx_lobby_poll_signal.
  if (!out || !psx_lobby_poll_signal(&type, &flag, out->text, sizeof out->text)) return 0;
  out->kind = vosk_ice_signal_as_remote(type);
  out->flag = (uint8_t)flag;
  return 1;
}

void psx_lobby_clear_signals(void) { g_lc.sig_head = g_lc.sig_tail = g_lc.sig_count = 0; }
void psx_lobby_set_ice_signal_accept(int on) { g_lc.signal_accept = on ? 1 : 0; }
void psx_lobby_set_signal_peer(const char *player_id) {
  copy_text(g_lc.signal_peer, sizeof g_lc.signal_peer, player_id ? player_id : "");
}

int psx_lobby_request_turn_credentials(void) {
  if (!psx_lobby_connected()) return -1;
  const PsxLobbyTurnCredentials &t = g_lc.turn;
  const int64_t now = wall_secs();
  // Credentials count as fresh until 60 seconds before they expire: with a ttl of 86400 a new
  // request goes out from an age of 86340. The signed cast makes a ttl under 60 negative, so such
  // credentials are renewed at once. A clock set back also counts as stale.
  if (t.valid && t.fetched_at && t.ttl_secs && now >= t.fetched_at &&
      now - t.fetched_at < (int64_t)t.ttl_secs - 60)
    return 0;
  queue_send("{\"op\":\"get_turn_credentials\"}");
  g_lc.turn_requested = 1;
  return 0;
}

// Expires credentials on reading. Clearing turn_requested lets the pump ask for new ones. The
// pointer leads to the live state, so its contents change with the next reply or expiry.
const PsxLobbyTurnCredentials *psx_lobby_turn_credentials(void) {
  PsxLobbyTurnCredentials &t = g_lc.turn;
  const int64_t now = wall_secs();
  if (t.valid && t.fetched_at && t.ttl_secs && (now < t.fetched_at || now - t.fetched_at >= (int64_t)t.ttl_secs)) {
    memset(&t, 0, sizeof t);
    g_lc.turn_requested = 0;
  }
  return &t;
}

int psx_lobby_launch_pending(void) { return g_lc.launch_pending; }

// Leaves room_probes_stopped as it is, so the pump keeps ICE probes off for as long as that flag
// stays set.
void psx_lobby_clear_launch_pending(void) {
  g_lc.launch_pending = 0;
  lobby_ice_rtt_close();
  lobby_room_probes_close();
}

void psx_lobby_set_last_error(const char *text) {
  copy_text(g_lc.join.last_error, sizeof g_lc.join.last_error, text ? text : "");
}

}  // extern "C"

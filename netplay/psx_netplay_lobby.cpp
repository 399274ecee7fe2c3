// The session's side of the online lobby: the lobby pump during a match, the
// ICE signalling bridge, and the ICE transport's settings (relay credentials
// from the lobby or the environment). A room's match always takes the
// server's input relay, so ICE runs only between seats that know each
// other's address: its signals travel over a link between the bind and peer
// addresses.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "config/host_options.h"
#include "lobby/online/psx_lobby.h"
#include "net/vosk_address.h"
#include "net/vosk_ice_link.h"
#include "net/vosk_platform.h"
#include "net/vosk_stun.h"
#include "netplay/psx_netplay_state.h"
#include "util/psx_log.h"

namespace {

// Owned copies of the ICE strings handed to the agent.
struct IceStrings {
  char stun_host[128];
  char turn_host[128];
  // np_start_ice and np_ice_settings hand out pointers into this struct, so its strings must stay
  // put; the next start overwrites them.
  char turn_user[192];
  char turn_pass[128];
  char bind[64];
  uint16_t stun_port, turn_port;
  int have_turn;
} g_ice;

VoskIceLink *g_link;

uint16_t port_or(int port, uint16_t fallback) {
  // The range check comes before the narrowing, which would otherwise turn 70000 into 4464.
  return port > 0 && port <= 65535 ? uint16_t(port) : fallback;
}

void copy(char *dst, size_t cap, const char *src) {
  // Null becomes an empty string, and text longer than the buffer is cut but still terminated.
  std::snprintf(dst, cap, "%s", src ? src : "");
}

// Relay credentials: the lobby's (asked for when missing), then the
// environment's over them.
void take_relay_settings() {
  // Clearing first keeps a previous match's credentials and bind address out of this one.
  std::memset(&g_ice, 0, sizeof g_ice);
  copy(g_ice.stun_host, sizeof g_ice.stun_host, VOSK_STUN_DEFAULT_HOST);
  g_ice.stun_port = VOSK_STUN_DEFAULT_PORT;
  if (psx_lobby_connected() && !psx_lobby_turn_credentials()->valid) {
    psx_lobby_request_turn_credentials();
    // Blocks the caller for about two seconds at most, 200 waits of 10 ms. The lobby is pumped
    // inside the loop so that the reply can be noticed; on a timeout the start goes on without the
    // lobby's relay.
    for (int i = 0; i < 200 && !psx_lobby_turn_credentials()->valid; ++i) {
      psx_lobby_pump();
      usleep(10000);
    }
  }
  const PsxLobbyTurnCredentials *t = psx_lobby_turn_credentials();
  if (t->valid) {
    // A lobby answer without a STUN host keeps the default host and port.
    if (t->stun_host[0]) {
      copy(g_ice.stun_host, sizeof g_ice.stun_host, t->stun_host);
      g_ice.stun_port = port_or(t->stun_port, 3478);
    }
    copy(g_ice.turn_host, sizeof g_ice.turn_host, t->turn_host);
    g_ice.turn_port = port_or(t->turn_port, 3478);
    copy(g_ice.turn_user, sizeof g_ice.turn_user, t->username);
    copy(g_ice.turn_pass, sizeof g_ice.turn_pass, t->password);
    g_ice.have_turn = 1;
  }
  const PsxHostOptions *o = psx_host_options();
  if (o->net_stun_host[0]) {
    copy(g_ice.stun_host, sizeof g_ice.stun_host, o->net_stun_host);
    // A negative port keeps the one chosen so far, even though the host changes; 0 or a value
    // above 65535 does the same through the fallback.
    if (o->net_stun_port >= 0) g_ice.stun_port = port_or(o->net_stun_port, g_ice.stun_port ? g_ice.stun_port : 3478);
  }
  // The override needs host, user and password together; a partial set leaves the lobby's
  // credentials whole rather than mixing the two.
  if (o->net_turn_host[0] && o->net_turn_user[0] && o->net_turn_pass[0]) {
    copy(g_ice.turn_host, sizeof g_ice.turn_host, o->net_turn_host);
    copy(g_ice.turn_user, sizeof g_ice.turn_user, o->net_turn_user);
    copy(g_ice.turn_pass, sizeof g_ice.turn_pass, o->net_turn_pass);
    g_ice.turn_port = port_or(o->net_turn_port, 3478);
    g_ice.have_turn = 1;
  }
  if (!g_ice.stun_port) g_ice.stun_port = VOSK_STUN_DEFAULT_PORT;
}

// The agent's address: the host of the seat's bind text when it names one
// (a seat bound to loopback talks over loopback), else the first interface's.
void take_bind_address(const char *bind) {
  char host[64];
  uint16_t port = 0;
  if (bind && vosk_os_parse_hostport(bind, host, sizeof host, &port) == 0 && host[0] && std::strcmp(host, "0.0.0.0")) {
    copy(g_ice.bind, sizeof g_ice.bind, host);
    return;
  }
  VoskIpv4Candidate addrs[8];
  // With no interface found the text stays empty from the earlier clearing, and np_start_ice then
  // passes a null bind.
  if (vosk_ipv4_enumerate(addrs, 8) > 0) copy(g_ice.bind, sizeof g_ice.bind, addrs[0].address);
}

}  // namespace

extern "C" {

void host_on_signal(const VoskIceSignal *signal, void *) {
  // The session's outgoing signals take the link only; incoming ones are drained from both the
  // lobby and the link.
  if (signal) (void)vosk_ice_link_send(g_link, signal);
}

void drain_lobby_signals(void) {
  // Without a session nothing is polled, so no signal is taken out of a queue only to be dropped.
  if (!g_np.session) return;
  // One static buffer serves both loops, so this must not run on two threads at once.
  static VoskIceSignal s;
  while (psx_lobby_poll_ice_signal(&s)) vosk_session_push_signal(g_np.session, &s);
  while (vosk_ice_link_poll(g_link, &s)) vosk_session_push_signal(g_np.session, &s);
}

void np_ice_link_close(void) {
  vosk_ice_link_close(g_link);
  g_link = nullptr;
}

void np_lobby_pump(void) {
  // The lobby is pumped before the drain, so signals it has just received reach the session in the
  // same call.
  if (g_np.ice || psx_lobby_connected()) psx_lobby_pump();
  drain_lobby_signals();
}

int np_lobby_room_match(void) {
  return psx_lobby_connected() && psx_lobby_in_lobby();
}

// The hosts are borrowed pointers into g_ice, not copies: the caller must not free them, and the
// next np_start_ice rewrites their text.
void np_ice_settings(NpIceSettings *out) {
  out->stun_host = g_ice.stun_host;
  out->turn_host = g_ice.turn_host;
  out->stun_port = g_ice.stun_port;
  out->turn_port = g_ice.turn_port;
  out->have_turn = g_ice.have_turn;
}

// Returns 0 once the session has started ICE, and -4 on every refusal. The settings are taken
// before the bind address because taking them clears the whole struct, the bind text included.
int np_start_ice(VoskSession *session, int host_seat, int force_turn_config, const char *bind, const char *peer,
                 uint32_t session_id) {
  np_ice_link_close();
  take_relay_settings();
  take_bind_address(bind);
  VoskIceConfig ic{};
  ic.stun_host = g_ice.stun_host;
  ic.stun_port = g_ice.stun_port;
  ic.local_bind = g_ice.bind[0] ? g_ice.bind : nullptr;
  ic.gather_immediately = host_seat ? 1 : 0;
  // ICE needs one controlling agent in a pair, and the host seat takes that role.
  ic.controlling = host_seat ? 1 : 0;
  if (g_ice.have_turn) {
    ic.turn_host = g_ice.turn_host;
    ic.turn_port = g_ice.turn_port;
    ic.turn_user = g_ice.turn_user;
    ic.turn_password = g_ice.turn_pass;
    psx_log(PSX_LOG_INFO, "psx_netplay: ICE stun=%s:%u turn=%s:%u user=%s bind=%s\n", g_ice.stun_host,
            unsigned(g_ice.stun_port), g_ice.turn_host, unsigned(g_ice.turn_port), g_ice.turn_user,
            g_ice.bind[0] ? g_ice.bind : "(any)");
  } else {
    psx_log(PSX_LOG_INFO,
            "psx_netplay: ICE STUN-only (no TURN) stun=%s:%u bind=%s \xE2\x80\x94 online Velq requires Coturn "
            "(lobby get_turn_credentials or PSX_NET_TURN_*); set PSX_NET_ALLOW_STUN_ONLY=1 to override\n",
            g_ice.stun_host, unsigned(g_ice.stun_port), g_ice.bind[0] ? g_ice.bind : "(any)");
    // Without a relay the start is refused before any link is opened, unless the option allows
    // STUN alone.
    if (!psx_host_options()->net_allow_stun_only) return -4;
  }
  const int ft = psx_host_options()->net_force_turn;
  // The local option wins when it is 0 or more: 0 switches relay-only off even if the match asks
  // for it, and -1 leaves the choice to force_turn_config.
  const bool relay_only = ft >= 0 ? ft != 0 : force_turn_config != 0;
  if (relay_only) {
    // Reached only when STUN alone was allowed above; relay-only with no relay would leave no
    // usable candidate.
    if (!g_ice.have_turn) {
      psx_log(PSX_LOG_INFO,
              "psx_netplay: FORCE_TURN requires Coturn credentials (lobby get_turn_credentials or "
              "PSX_NET_TURN_*)\n");
      return -4;
    }
    ic.force_relay = 1;
    psx_log(PSX_LOG_INFO,
            "psx_netplay: FORCE_TURN \xE2\x80\x94 ICE will use relay-only candidates (host match_caps / all "
            "peers)\n");
  }
  // The link opens before ICE starts, because the host seat gathers at once and host_on_signal
  // needs somewhere to send the results.
  g_link = vosk_ice_link_open(bind, peer, session_id);
  if (!g_link) {
    psx_log(PSX_LOG_ERROR, "psx_netplay: ICE signalling link cannot open (bind=%s peer=%s)\n", bind, peer);
    return -4;
  }
  if (vosk_session_start_ice(session, &ic) != 0) {
    psx_log(PSX_LOG_ERROR, "psx_netplay: start_ice failed; refusing unsafe LAN fallback for an online lobby\n");
    // A failed start leaves no link behind for later pumps to poll.
    np_ice_link_close();
    return -4;
  }
  return 0;
}

}  // extern "C"

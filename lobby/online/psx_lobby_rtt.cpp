/* Waiting-room latency: the UDP round-trip probe toward the room's peer, the
   per-seat table and the guests' reports to the room. */
#include <stdio.h>
#include <string.h>

#include "lobby/online/psx_lobby_internal.h"
#include "net/vosk_lan_beacon.h"
#include "net/vosk_platform.h"
#include "net/vosk_rtt_probe.h"
#include "util/psx_log.h"

namespace {

// Opened by lobby_rtt_ensure when null, and shared by the pump and the close functions below.
VoskRttProbe *g_rtt_probe = nullptr;
VoskLanBeacon *g_lan_beacon_pub = nullptr;
VoskLanBeacon *g_lan_beacon_listen = nullptr;
int g_lan_heard_new = 0;

// Turns a seat number into a slot of g_lc.seat_rtt: seats 0 to 7 map to themselves, and the four
// spectator seats from base map to 8 to 11. With no base set, base is 64, so seat 65 gives 9;
// other seats give -1, which callers must check before indexing.
int seat_index(int seat) {
  int base = g_lc.join.spectator_slot_base > 0 ? g_lc.join.spectator_slot_base : 64;
  if (seat >= 0 && seat <= 7) return seat;
  if (seat >= base && seat < base + 4) return 8 + seat - base;
  return -1;
}

void lobby_rtt_ensure() {
  if (!g_rtt_probe) {
    const char *bind = g_lc.bind;
    // A guest in a room of more than two slots opens the probe without the lobby's bind address.
    if (!g_lc.is_host && g_lc.join.max_slots > 2) bind = nullptr;
    if (vosk_rtt_probe_open(&g_rtt_probe, bind) != 0) return;
  }
  const char *peer = g_lc.join.session_peer;
  // Without a session peer that has a port, a guest falls back to the host's endpoint. A host has
  // no such fallback, so its probe stays without a peer until session_peer is filled; this
  // function runs on each active pump step and picks it up then.
  if (!(peer[0] && endpoint_port(peer))) peer = g_lc.is_host ? "" : g_lc.join.host_endpoint;
  if (peer[0] && endpoint_port(peer) && !vosk_rtt_probe_peer_known(g_rtt_probe))
    (void)vosk_rtt_probe_set_peer(g_rtt_probe, peer);
}

}  // namespace

void lobby_rtt_store_for_peer(const char *player_id, int ms) {
  if (!player_id || !player_id[0]) return;
  // -1 is the reset value of a seat, so a negative sample is raised to 0 to stay distinct from it.
  if (ms < 0) ms = 0;
  for (int i = 0; i < g_lc.member_count; i++) {
    if (strcmp(g_lc.members[i].player_id, player_id) != 0) continue;
    int idx = seat_index(g_lc.members[i].seat);
    if (idx >= 0 && g_lc.seat_rtt[idx] < ms) g_lc.seat_rtt[idx] = ms;
    return;
  }
}

void lobby_rtt_reset_seats(void) {
  for (int &r : g_lc.seat_rtt) r = -1;
}

void lobby_room_probes_close(void) { vosk_rtt_probe_close(&g_rtt_probe); }

extern "C" void psx_lobby_resume_waiting_room_rtt(void) {
  // The flag must be cleared or lobby_rtt_pump would keep closing the probe. Both probes are
  // closed here so that the next pump step starts again through lobby_rtt_ensure.
  g_lc.room_probes_stopped = 0;
  lobby_ice_rtt_close();
  lobby_room_probes_close();
}

int lobby_lan_heard_new(void) { return g_lan_heard_new; }

void lobby_probes_close_all(void) {
  lobby_ice_rtt_close();
  lobby_room_probes_close();
  lobby_list_rtt_close();
  vosk_lan_beacon_close(&g_lan_beacon_pub);
  vosk_lan_beacon_close(&g_lan_beacon_listen);
}

void lobby_lan_beacon_publish_update(void) {
  // Returns without closing an open beacon; lobby_lan_pump closes it once the launch is pending or
  // the lobby is left.
  if (!g_lc.is_host || !g_lc.in_lobby || g_lc.launch_pending || !g_lc.join.lobby_id[0]) return;
  if (!vosk_lan_endpoint_ok(g_lc.bind)) {
    vosk_lan_beacon_close(&g_lan_beacon_pub);
    return;
  }
  if (!g_lan_beacon_pub && vosk_lan_beacon_publish_open(&g_lan_beacon_pub, 0) != 0) return;
  if (vosk_lan_beacon_publish_set(g_lan_beacon_pub, g_lc.join.lobby_id, g_lc.bind, g_lc.game_name) == 0)
    psx_log(PSX_LOG_INFO, "psx_lobby: LAN beacon publish %s → %s\n", g_lc.join.lobby_id, g_lc.bind);
}

/* The LAN beacon step of the pump: a host announces its room, everyone else
   listens for rooms of the list reachable on this network. */
void lobby_lan_pump(void) {
  if (g_lc.in_lobby) {
    if (g_lc.launch_pending) {
      vosk_lan_beacon_close(&g_lan_beacon_pub);
    } else {
      // The update runs from here only while no beacon is open, so a failed open is tried again on
      // the next step. Changed room details on an open beacon need a direct call to
      // lobby_lan_beacon_publish_update.
      if (!g_lan_beacon_pub) lobby_lan_beacon_publish_update();
      if (g_lan_beacon_pub) (void)vosk_lan_beacon_publish_tick(g_lan_beacon_pub);
    }
  } else {
    vosk_lan_beacon_close(&g_lan_beacon_pub);
  }
  // Cleared before the early returns, so lobby_lan_heard_new tells of the latest step only.
  g_lan_heard_new = 0;
  const bool listen = !g_lc.in_lobby || (!g_lc.is_host && !g_lc.launch_pending);
  if (!listen) return;
  if (!g_lan_beacon_listen && vosk_lan_beacon_listen_open(&g_lan_beacon_listen, 0) != 0) return;
  g_lan_heard_new = vosk_lan_beacon_listen_pump(g_lan_beacon_listen) > 0;
}

int psx_lobby_lan_endpoint(const char *lobby_id, char *endpoint, size_t cap) {
  return vosk_lan_beacon_lookup(g_lan_beacon_listen, lobby_id, endpoint, cap);
}

/* One pump step of the waiting-room UDP probe. */
void lobby_rtt_pump(void) {
  if (!g_lc.in_lobby || g_lc.launch_pending || g_lc.room_probes_stopped || using_server_input_relay()) {
    lobby_room_probes_close();
    return;
  }
  lobby_rtt_ensure();
  if (!g_rtt_probe) return;
  int ms = -1;
  // Takes all samples already waiting. They are credited to the first peer, and a guest also sends
  // each one to the room as decimal text.
  while (vosk_rtt_probe_pump(g_rtt_probe, &ms) == 1) {
    const char *peer = lobby_first_peer_id();
    if (ms < 0 || !peer[0]) continue;
    lobby_rtt_store_for_peer(peer, ms);
    if (!g_lc.is_host) {
      char t[16];
      snprintf(t, sizeof t, "%d", ms);
      (void)psx_lobby_send_signal(102, 0, t);
    }
  }
  const uint64_t now = vosk_os_monotonic_ms();
  // next_ping_ms moves only when a ping is due and the peer is known, so the first ping leaves as
  // soon as there is a peer. A ping at 10000 ms puts the next at 12500 or later.
  if (now >= g_lc.next_ping_ms && vosk_rtt_probe_peer_known(g_rtt_probe)) {
    (void)vosk_rtt_probe_ping(g_rtt_probe);
    g_lc.next_ping_ms = now + 2500;
  }
}

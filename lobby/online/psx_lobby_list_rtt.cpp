/* Round trips to the listed rooms: one probe pings every room's reachable
   endpoints once (its LAN beacon, LAN endpoints on this machine's networks,
   other private endpoints, then its public endpoint); the first answer per
   room wins. Only numeric endpoints are pinged, so the pump never waits on
   name resolution. */
#include <arpa/inet.h>
#include <string.h>

#include "lobby/online/psx_lobby_internal.h"
#include "net/psx_lobby_json.h"
#include "net/vosk_address.h"
#include "net/vosk_platform.h"
#include "net/vosk_rtt_probe.h"

namespace {

// Measures the round trip to listed rooms in one batch of pings. lobby_list_rtt_start opens the
// probe, picks candidate endpoints per row and files each ping in the parallel g_list_rtt_*
// arrays, where one index describes one ping. lobby_list_rtt_pump matches answers to those
// entries, writes rtt_ms into the row and closes the probe once nothing is pending or time is up.
// Rows are held by index into g_lc.lobbies, so a batch belongs to the list it was started for.
constexpr int kMaxPending = 160;

VoskRttProbe *g_list_rtt_probe = nullptr;
int g_list_rtt_active = 0;
uint64_t g_list_rtt_deadline_ms = 0;
int g_list_rtt_pend_count = 0;
int g_list_rtt_pend_active[kMaxPending];
uint64_t g_list_rtt_sent_ts[kMaxPending];
int g_list_rtt_lobby_idx[kMaxPending];
VoskSockAddr g_list_rtt_addr[kMaxPending];
int g_list_rtt_on_next_list = 0;

bool numeric_endpoint(const char *ep, int octets[4]) {
  char host[20];
  const char *c = strrchr(ep, ':');
  if (!c || (size_t)(c - ep) >= sizeof host || endpoint_port(ep) == 0) return false;
  memcpy(host, ep, (size_t)(c - ep));
  host[c - ep] = '\0';
  return parse_ipv4_dotted(host, octets) == 1;
}

bool private_octets(const int o[4]) {
  return o[0] == 10 || (o[0] == 172 && o[1] >= 16 && o[1] <= 31) || (o[0] == 192 && o[1] == 168);
}

void clear_pending() {
  g_list_rtt_pend_count = 0;
  memset(g_list_rtt_pend_active, 0, sizeof g_list_rtt_pend_active);
}

void close_list_probe() {
  vosk_rtt_probe_close(&g_list_rtt_probe);
  g_list_rtt_active = 0;
  g_list_rtt_deadline_ms = 0;
  clear_pending();
}

}  // namespace

void lobby_list_rtt_request_full(void) { g_list_rtt_on_next_list = 1; }
// Reads the request and clears it, so one request forces one full measurement, on the next list
// handled.
int lobby_list_rtt_take_full(void) {
  int f = g_list_rtt_on_next_list;
  g_list_rtt_on_next_list = 0;
  return f;
}
int lobby_list_rtt_active(void) { return g_list_rtt_active; }

void lobby_list_rtt_start(int force) {
  // An earlier batch ends here, because its row indexes refer to the list as it was.
  close_list_probe();
  if (g_lc.lobby_count == 0) return;
  if (vosk_rtt_probe_open(&g_list_rtt_probe, nullptr) != 0) return;
  g_list_rtt_probe->any_sender = 1;
  /* This machine's private networks, by their first three octets. */
  int nets[8][3];
  int net_count = 0;
  VoskIpv4Candidate ifs[16];
  int n_if = vosk_ipv4_enumerate(ifs, 16);
  for (int i = 0; i < n_if && i < 16 && net_count < 8; i++) {
    int o[4];
    if (parse_ipv4_dotted(ifs[i].address, o) && private_octets(o)) {
      nets[net_count][0] = o[0];
      nets[net_count][1] = o[1];
      nets[net_count][2] = o[2];
      net_count++;
    }
  }
  auto on_my_net = [&](const int o[4]) {
    for (int i = 0; i < net_count; i++)
      if (nets[i][0] == o[0] && nets[i][1] == o[1] && nets[i][2] == o[2]) return true;
    return false;
  };
  for (int r = 0; r < g_lc.lobby_count; r++) {
    PsxLobbyListEntry &row = g_lc.lobbies[r];
    if (force)
      row.rtt_ms = -1;
    else if (row.rtt_ms >= 0)
      continue;
    const char *cand[5];
    int nc = 0;
    auto add = [&](const char *ep) {
      int o[4];
      if (nc >= 5 || !ep || !numeric_endpoint(ep, o)) return;
      for (int i = 0; i < nc; i++)
        if (strcmp(cand[i], ep) == 0) return;
      cand[nc++] = ep;
    };
    char beacon[64];
    if (row.lobby_id[0] && psx_lobby_lan_endpoint(row.lobby_id, beacon, sizeof beacon)) add(beacon);
    for (int pass = 0; pass < 2; pass++)
      for (int i = 0; i < row.lan_endpoint_count && i < 4; i++) {
        int o[4];
        if (!numeric_endpoint(row.lan_endpoints[i], o) || !private_octets(o)) continue;
        if ((pass == 0) == (net_count > 0 && on_my_net(o))) add(row.lan_endpoints[i]);
      }
    add(row.host_endpoint);
    for (int i = 0; i < nc && g_list_rtt_pend_count < kMaxPending; i++) {
      uint64_t sent = 0;
      if (vosk_rtt_probe_set_peer(g_list_rtt_probe, cand[i]) != 0) continue;
      if (vosk_rtt_probe_ping_ts(g_list_rtt_probe, &sent) != 0) continue;
      int k = g_list_rtt_pend_count++;
      g_list_rtt_pend_active[k] = 1;
      g_list_rtt_sent_ts[k] = sent;
      g_list_rtt_lobby_idx[k] = r;
      // The peer is copied now, since the next set_peer replaces it.
      g_list_rtt_addr[k] = g_list_rtt_probe->peer;
    }
  }
  if (g_list_rtt_pend_count == 0) {
    close_list_probe();
    return;
  }
  g_list_rtt_active = 1;
  g_list_rtt_deadline_ms = vosk_os_monotonic_ms() + 1500;
}

void lobby_list_rtt_pump(void) {
  if (!g_list_rtt_active || !g_list_rtt_probe) return;
  int rtt = -1;
  uint64_t stamp = 0;
  while (vosk_rtt_probe_pump_ex(g_list_rtt_probe, &rtt, &stamp) == 1) {
    for (int k = 0; k < g_list_rtt_pend_count; k++) {
      // Pings sent close together could share a send stamp, so the sender's address must match
      // too.
      if (!g_list_rtt_pend_active[k] || g_list_rtt_sent_ts[k] != stamp ||
          !vosk_os_sockaddr_equal(&g_list_rtt_addr[k], &g_list_rtt_probe->last_from))
        continue;
      const int row = g_list_rtt_lobby_idx[k];
      // The index is checked again because an empty list can arrive without a new start.
      if (row < g_lc.lobby_count && g_lc.lobbies[row].rtt_ms < 0) g_lc.lobbies[row].rtt_ms = rtt;
      // The first answer settles the room; its other pings are dropped, and later answers to them
      // match nothing.
      for (int j = 0; j < g_list_rtt_pend_count; j++)
        if (g_list_rtt_lobby_idx[j] == row) g_list_rtt_pend_active[j] = 0;
      break;
    }
  }
  bool any = false;
  for (int k = 0; k < g_list_rtt_pend_count && !any; k++) any = g_list_rtt_pend_active[k];
  // Rooms that did not answer within 1500 ms keep -1 and are pinged again by the next unforced
  // start.
  if (!any || vosk_os_monotonic_ms() >= g_list_rtt_deadline_ms) close_list_probe();
}

void lobby_list_rtt_close(void) {
  close_list_probe();
  g_list_rtt_on_next_list = 0;
}

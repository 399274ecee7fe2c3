/*
 * Starts a netplay match from a LAN or online lobby and turns the started lobby into a launch
 * record. The host's request settles one BIOS for the session and decides on the guest's memory
 * card; on a LAN it then writes the started state and tells the peers, online it hands the result
 * to the lobby. Afterwards ae_np_launch_pending is polled: for a LAN it builds the record once and
 * parks it in g_lnch.pending_direct_launch, where ae_np_fill_launch finds it.
 * ae_np_lobby_after_match undoes the started state so that the same lobby can play again. The
 * steps share their results through g_lnch.
 */
#include "frontend/lan/lan_start.h"

#include <stdio.h>
#include <string.h>

#include <filesystem>

#include "core/psx_bios_backend.h"
#include "util/exe_dir.h"
#include "util/psx_log.h"
#include "lobby/lan/lan_discovery.h"
#include "lobby/lan/lan_settings.h"
#include "lobby/lan/lan_socket.h"
#include "lobby/lan/lan_start_wait.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "frontend/lobby_launch.h"
#include "lobby/lan/netplay_settings_ops.h"
#include "frontend/psx_launcher_adapter.h"
#include "launcher/launcher_settings.h"
#include "media/bios_resolve.h"
#include "net/netplay_bios_settle.h"
#include "lobby/online/psx_lobby.h"

namespace fs = std::filesystem;


namespace {

// The CRC of a recognised retail image at `path` (not the bundled one; a dump
// whose module was prepared counts), else 0.
uint32_t retail_crc_of(const fs::path &path, const fs::path &exe_dir) {
  // With an error_code the file test reports a bad path as false instead of throwing.
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return 0;
  uint32_t crc = 0;
  const PsxBiosBackend *b = bios_backend_prepared_for_file(path, exe_dir, &crc);
  if (!b || b == psx_bios_bundled()) return 0;
  return crc;
}

// A name or an id alone is enough to hold a seat when slots are planned.
bool seat_taken(const AeLanLobbyState &s, int seat) {
  return !s.seat_names[seat].empty() || !s.seat_ids[seat].empty();
}

// Returns 0 once the start is announced and -1 when it is refused. Before the state is written, a
// refusal leaves the stored lobby unstarted.
int lan_request_start(const PelmoraLauncherCSettings *settings) {
  AeLanLobbyState s;
  if (!ae_np_read_lan_state(&s)) return -1;
  int seated = 0;
  for (int i = 0; i < s.slots && i < 8; i++) seated += !s.seat_names[i].empty();
  // A match needs two named seats, the host's included.
  if (seated < 2) return -1;
  // The host's own offer is recomputed from the current settings before the seats are compared, so
  // a BIOS picked just now counts.
  ae_np_refresh_bios_offer(settings && settings->bios_path[0] ? settings->bios_path : nullptr);
  const bool reread = ae_np_read_lan_state(&s);
  ae_np_lan_sync_local_slot_bios();
  NetplayBiosCandidate c[8];
  // Candidates are packed without gaps: names in seats 0 and 2 fill c[0] and c[1]. The host is
  // therefore marked by comparing seat numbers, not positions in c.
  int n = 0;
  for (int i = 0; i < s.slots && i < 8; i++) {
    if (s.seat_names[i].empty()) continue;
    const AeLanSeatBios &r = g_lnch.lan_slot_bios[i];
    c[n++] =
        NetplayBiosCandidate{r.valid, r.can_openbios, r.has_retail, r.prefers_openbios, r.retail_crc, i == s.host_seat};
  }
  const NetplayBiosDecision d = netplay_bios_settle(c, n);
  if (d.decision == NETPLAY_BIOS_REFUSE) {
    char text[192];
    netplay_bios_describe_refusal(d, c, n, text, sizeof text);
    printf("morvathen: LAN start refused: %s\n", text);
    psx_lobby_set_last_error(text);
    // An empty token means that no BIOS is settled; a guest in that state is not ready to launch,
    // as lan_launch_ready shows.
    ae_np_set_session_bios_token("", 0);
    return -1;
  }
  char token[16] = "openbios";
  uint32_t crc = 0;
  // The settled token replaces the default only when the second read of the state succeeded;
  // otherwise the session keeps "openbios" with CRC 0.
  if (reread) {
    snprintf(token, sizeof token, "%s", netplay_bios_token(d));
    crc = d.crc;
  }
  ae_np_set_session_bios_token(token[0] ? token : "openbios", crc);
  ae_np_log_settled_bios("LAN");
  s.started = true;
  // The id moves on with each start and skips 0 when it wraps: 7 becomes 8, 0xFFFFFFFF becomes 1.
  // ae_np_lan_fill_launch also replaces 0 by 1.
  s.session_id = s.session_id == 0xFFFFFFFFu ? 1u : s.session_id + 1u;
  g_lnch.lan_session_id = s.session_id;
  // The state is stored before the peers are told, so a failed write ends the start without an
  // update sent.
  if (!ae_np_write_lan_state(s)) return -1;
  ae_np_lan_send_update_to_peers(s);
  ae_np_lan_sync_local_slot_memcard();
  const AeLanSeatMemcard &p2 = g_lnch.lan_slot_memcard[1];
  // P2's card is a guest's: a host who sits in P2 brings none.
  const bool memcard = g_lnch.guest_memcard && s.slots > 1 && s.host_seat != 1 && seat_taken(s, 1) && p2.present &&
                       p2.has_card && p2.share;
  // ae_np_lan_fill_launch reads this flag later, so it has to be set before the launch record is
  // built.
  g_lnch.lan_guest_memcard_active = memcard ? 1 : 0;
  printf("morvathen: LAN guest memcard (P2 card as slot 2) = %s\n", memcard ? "on" : "off");
  ae_np_lan_start_announce(s, memcard);
  return 0;
}

int online_request_start(const PelmoraLauncherCSettings *settings) {
  ae_np_refresh_bios_offer(settings && settings->bios_path[0] ? settings->bios_path : nullptr);
  psx_lobby_set_ready(1);
  PsxLobbyMatchCaps caps = ae_netplay_caps_from_settings(settings);
  bool memcard = false;
  const char *host = psx_lobby_host_player_id();
  // With guest_memcard off the loop does not run and the card stays out. Otherwise the card must
  // come from a non-spectator in seat 1 who has and shares one and is not the known host.
  for (int i = 0; g_lnch.guest_memcard && i < psx_lobby_member_count(); i++) {
    PsxLobbyMember m;
    if (psx_lobby_member_get(i, &m) && m.seat == 1 && !m.spectator && m.has_memcard_offer && m.has_card && m.share &&
        !(host && strcmp(m.player_id, host) == 0))
      memcard = true;
  }
  caps.guest_memcard_active = memcard ? 1 : 0;
  printf("morvathen: lobby guest memcard (P2 card as slot 2) = %s\n", memcard ? "on" : "off");
  char refusal[192] = "";
  // Only a result of 1 is a refusal; with other results the start goes on with what was written
  // into caps.
  if (psx_lobby_settle_session_bios(caps.session_bios, sizeof caps.session_bios, &caps.session_bios_crc, refusal,
                                    sizeof refusal) == 1) {
    printf("morvathen: lobby start refused: %s\n", refusal);
    psx_lobby_set_last_error(refusal);
    ae_np_set_session_bios_token("", 0);
    return -1;
  }
  ae_np_set_session_bios_token(caps.session_bios[0] ? caps.session_bios : "openbios", caps.session_bios_crc);
  ae_np_log_settled_bios("lobby");
  return psx_lobby_request_start(&caps);
}

// The state in s may be used only after a true result. A host waits until lan_start_wait is no
// longer active, a guest until it has a session BIOS token.
bool lan_launch_ready(AeLanLobbyState *s) {
  if (!(g_lnch.hosting_lan || g_lnch.joined_lan) || !ae_np_read_lan_state(s) || !s->started) return false;
  if (g_lnch.hosting_lan) return !g_lnch.lan_start_wait.active;
  return g_lnch.session_bios[0] != 0;
}

}  // namespace

// Works out which BIOSes this machine can bring and which it prefers, and hands the offer to the
// lobby. The first recognised retail image counts, in the order given path, cached path, then one
// discovered near the program.
void ae_np_refresh_bios_offer(const char *bios_path) {
  PsxLobbyBiosOffer o{1, 0, 0, 0, 0};
  o.can_openbios = s_openbios_allowed && psx_bios_bundled() ? 1 : 0;
  const fs::path exe_dir = exe_dir_from_argv(g_lnch.argv0.empty() ? nullptr : g_lnch.argv0.c_str());
  const fs::path given = bios_path && *bios_path ? resolve_bios_path(bios_path, exe_dir) : fs::path();
  const fs::path cached = read_cached_path(g_lnch.argv0.empty() ? nullptr : g_lnch.argv0.c_str(), "bios.cfg");
  uint32_t crc = retail_crc_of(given, exe_dir);
  if (!crc) crc = retail_crc_of(cached, exe_dir);
  if (!crc) crc = retail_crc_of(discover_retail_bios_near(exe_dir), exe_dir);
  // A retail image alone is not enough: without a selectable BIOS backend it is not offered.
  if (crc && psx_bios_has_selectable()) {
    o.can_scph1001 = 1;
    o.retail_crc = crc;
  }
  // The preference follows the given or cached path, not a discovered image. If only a discovered
  // dump exists and the bundled BIOS is usable, retail is offered but prefers_openbios stays 1.
  const fs::path chosen = !given.empty() ? given : cached;
  o.prefers_openbios = retail_crc_of(chosen, exe_dir) || (!o.can_openbios && o.can_scph1001) ? 0 : 1;
  psx_lobby_set_bios_offer(&o);
}

void ae_np_log_settled_bios(const char *who) {
  if (strcmp(g_lnch.session_bios, "scph1001") == 0 && g_lnch.session_bios_crc) {
    char retail[32];
    netplay_bios_describe_crc(g_lnch.session_bios_crc, retail, sizeof retail);
    printf("morvathen: %s settled session BIOS = %s (retail %s, crc %08x)\n", who, g_lnch.session_bios, retail,
           g_lnch.session_bios_crc);
    return;
  }
  printf("morvathen: %s settled session BIOS = %s\n", who, g_lnch.session_bios[0] ? g_lnch.session_bios : "openbios");
}

// Aspect 1 gives 16:9 and 2 gives 21:9; other values, like null settings, give 4:3.
PsxLobbyMatchCaps ae_netplay_caps_from_settings(const PelmoraLauncherCSettings *s) {
  PsxLobbyMatchCaps c{};
  c.aspect_num = s && s->aspect == 1 ? 16 : s && s->aspect == 2 ? 21 : 4;
  c.aspect_den = s && (s->aspect == 1 || s->aspect == 2) ? 9 : 3;
  c.turbo_loads = s && s->turbo_loads ? 1 : 0;
  c.auto_skip_fmv = s && s->skip_fmv ? 1 : 0;
  ae_np_caps_apply_rules(&c);
  // This comes after the rules, so the user's setting overrides what they left in multitap_analog;
  // without settings their value stands.
  if (s) c.multitap_analog = s->multitap_analog ? 1 : 0;
  return c;
}

// LAN hosting goes first. A LAN guest gets -1 even if it also hosts an online lobby, since only a
// host may start.
int ae_np_request_start(void *, const PelmoraLauncherCSettings *settings) {
  if (g_lnch.hosting_lan) return lan_request_start(settings);
  if (!g_lnch.joined_lan && psx_lobby_in_lobby() && psx_lobby_is_host()) return online_request_start(settings);
  return -1;
}

int ae_np_lan_fill_launch(const AeLanLobbyState &s, bool is_host, int local_seat, PelmoraLauncherCNetplayLaunch *out) {
  int seats[8], n = 0;
  for (int i = 0; i < s.slots && i < 8; i++)
    if (seat_taken(s, i)) seats[n++] = i;
  AeSlotPlan plan;
  ae_np_plan_session_slots(seats, n, s.host_seat, is_host ? s.host_seat : local_seat, is_host, &plan);
  // A session has at most 3 slots: a lobby of 4 with four planned seats is refused below, with
  // *out left untouched.
  const int slots = s.slots < 3 ? s.slots : 3;
  if (plan.local_slot < 0 || plan.seat_count > slots) {
    psx_log(PSX_LOG_ERROR, "netplay: this peer (seat %d) is not in the start's seat table - refusing to launch\n",
            local_seat);
    return 0;
  }
  PelmoraLauncherCNetplayLaunch l{};
  l.valid = 1;
  l.local_slot = plan.local_slot;
  l.input_player = -1;
  l.session_id = s.session_id ? s.session_id : 1u;
  l.input_delay = g_lnch.lobby_input_delay;
  l.prediction = g_lnch.lobby_input_prediction;
  l.slots = slots;
  l.seat_count = plan.seat_count;
  l.occupied_mask = plan.occupied_mask;
  // The length is that of the destination, so plan.seat_map must be at least as large.
  memcpy(l.seat_map, plan.seat_map, sizeof l.seat_map);
  l.seat_map_valid = 1;
  l.rollback = g_lnch.rollback != 0;
  l.guest_memcard = g_lnch.lan_guest_memcard_active != 0;
  l.lan = 1;
  if (is_host) {
    // The host binds the port after the last colon: "host:7000" gives 7000, while "host" or
    // "host:" gives 7777. A guest binds port 0, letting the system pick one, and takes the
    // endpoint as its peer.
    const size_t colon = s.endpoint.rfind(':');
    snprintf(l.bind, sizeof l.bind, "0.0.0.0:%s",
             colon == std::string::npos || colon + 1 >= s.endpoint.size() ? "7777" : s.endpoint.c_str() + colon + 1);
  } else {
    snprintf(l.bind, sizeof l.bind, "0.0.0.0:0");
    snprintf(l.peer, sizeof l.peer, "%s", s.endpoint.c_str());
  }
  *out = l;
  return 1;
}

int ae_np_launch_pending(void *) {
  // A record already built is kept, so repeated polls do not close the socket or plan the slots
  // again.
  if (g_lnch.pending_direct_launch.valid) return 1;
  AeLanLobbyState s;
  if (!lan_launch_ready(&s)) return psx_lobby_launch_pending();
  // The host's lobby socket uses the endpoint's port, which the match is to bind as well, so it is
  // closed first.
  ae_np_lan_udp_close();
  const bool host = g_lnch.hosting_lan;
  PelmoraLauncherCNetplayLaunch l{};
  if (!ae_np_lan_fill_launch(s, host, host ? s.host_seat : g_lnch.lan_my_slot, &l)) {
    // Refused: the lobby stays, no longer started.
    s.started = false;
    // Once this is stored, the next poll finds no started LAN lobby and does not retry the refused
    // seat table.
    ae_np_write_lan_state(s);
    ae_np_set_session_bios_token("", 0);
    psx_lobby_set_last_error("netplay_start_failed");
    return 0;
  }
  g_lnch.lan_session_id = l.session_id;
  g_lnch.pending_direct_launch = l;
  return 1;
}

void ae_np_clear_launch_pending(void *) {
  g_lnch.pending_direct_launch = PelmoraLauncherCNetplayLaunch{};
  psx_lobby_clear_launch_pending();
}

int ae_np_fill_launch(void *, PelmoraLauncherCNetplayLaunch *out) {
  if (!out) return 0;
  // Filling does not use the record up; it stays pending until ae_np_clear_launch_pending or
  // ae_np_lobby_after_match drops it.
  if (g_lnch.pending_direct_launch.valid) {
    *out = g_lnch.pending_direct_launch;
    return 1;
  }
  return ae_np_fill_online_launch(out, g_lnch.game_players);
}

void ae_np_lobby_after_match() {
  g_lnch.pending_direct_launch = PelmoraLauncherCNetplayLaunch{};
  // Without the old token a guest cannot count as ready for the next start until a new one is
  // settled.
  ae_np_set_session_bios_token("", 0);
  g_lnch.lan_start_wait = AeLanStartWait{};
  if (psx_lobby_in_lobby()) psx_lobby_set_ready(0);
  psx_lobby_clear_launch_pending();
  if (!g_lnch.hosting_lan && !g_lnch.joined_lan) return;
  AeLanLobbyState s;
  if (ae_np_read_lan_state(&s)) {
    // Left set, the flag would let the next poll launch the finished match again.
    s.started = false;
    ae_np_write_lan_state(s);
  }
  ae_np_lan_udp_close();
  if (g_lnch.hosting_lan) {
    // The host reopens its socket on the endpoint's port before sending, so the peers learn that
    // the lobby is open again; with no endpoint nothing is sent.
    if (!s.endpoint.empty() && ae_np_lan_udp_ensure(true, ae_np_lan_endpoint_port(s.endpoint.c_str())))
      ae_np_lan_send_update_to_peers(s);
  } else if (g_lnch.remote_lan) {
    ae_np_lan_udp_ensure(false, 0);
    g_lnch.lan_join_pulse_ms = 0;
  }
}

// Netplay start and shutdown, and the driver's accessors.
#include <pthread.h>
#include <sched.h>

#include <cstdio>
#include <cstring>

#include "core/psx_netplay_hooks.h"
#include "devices/sio.h"
#include "machine/machine_control.h"
#include "netplay/psx_netplay_cd_bisect.h"
#include "netplay/psx_netplay_diag.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_sched.h"
#include "netplay/psx_netplay_state.h"
#include "snapshots/savestate_slots.h"
#include "util/psx_log.h"

PsxNetplayState g_np;
NetplayStarvation g_starv;
// A negative entry means the slot has no pad port. The table counts while g_np_port_map_valid is
// set; shutdown clears that flag and leaves the table as it is.
int32_t g_np_port_of_slot[4] = {-1, -1, -1, -1};
int32_t g_np_port_map_valid;
int32_t g_np_host_spectates;
int32_t g_np_slot_count;

namespace {

constexpr uint32_t kMagicVosk = 0x4B534F56u;  // "VOSK" as a little-endian word

int clamp(int v, int lo, int hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

int hook_active() {
  return np_active();
}

// Two seats on one machine each keep to a half of the CPUs this process may
// use (the first half the host's), not of every CPU the machine has: a run
// held to some CPUs stays on them.
void pin_loopback_thread(bool host) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  const int n = CPU_COUNT(&allowed);
  // Three CPUs or fewer are not worth splitting, since one seat would be left with a single CPU.
  if (n <= 3) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  // The bounds are ranks among the allowed CPUs, not CPU numbers, and k counts those ranks. With
  // CPUs 2 to 9 allowed, n is 8: the host takes ranks 0 to 3, CPUs 2 to 5, and the other seat
  // takes CPUs 6 to 9. An odd count gives the extra CPU to the other seat.
  const int lo = host ? 0 : n / 2, hi = host ? n / 2 : n;
  for (int c = 0, k = 0; c < CPU_SETSIZE && k < hi; ++c) {
    if (!CPU_ISSET(c, &allowed)) continue;
    if (k >= lo) CPU_SET(c, &set);
    k++;
  }
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

u32 hook_sim_tick() {
  return g_np.session ? vosk_session_sim_tick(g_np.session) : 0;
}

int hook_is_resimulating() {
  return psx_netplay_rb_is_resimulating();
}

// Fills a zeroed table, so an entry not set here stays null. Shutdown takes the hooks out again
// with a null table.
void register_hooks() {
  PsxNetplayHooks h{};
  h.active = hook_active;
  h.pump = np_pump;
  h.sim_tick = hook_sim_tick;
  h.is_resimulating = hook_is_resimulating;
  h.cd_bisect_active = np_cd_bisect_active;
  psx_netplay_set_hooks(&h);
}

// Compares text and resolves no name: "127." covers the whole 127 block, "localhost" counts only
// with a port after it, and an empty peer is not loopback.
bool is_loopback(const char *peer) {
  return !std::strncmp(peer, "127.", 4) || !std::strncmp(peer, "localhost:", 10) || !std::strncmp(peer, "::1:", 4) ||
         !std::strcmp(peer, "::1");
}

// Three pads when the seats reach port 2.
int pads_wanted(int seats) {
  if (g_np_port_map_valid) {
    int highest = -1;
    for (int s = 0; s < seats && s < 4; ++s)
      if (g_np_port_of_slot[s] > highest) highest = g_np_port_of_slot[s];
    return highest > 1;
  }
  return seats > (g_np_host_spectates ? 3 : 2);
}

void log_host_spectates(int seats) {
  int ports = seats - 1;
  if (g_np_port_map_valid) {
    // Any negative port becomes -1 so that highest + 1 gives 0 ports when nothing is mapped. A map
    // of -1, 0, 1 for three seats has its highest port at 1 and so reports 2 ports.
    int highest = g_np_port_of_slot[0] < 0 ? -1 : g_np_port_of_slot[0];
    for (int s = 0; s < seats && s < 4; ++s)
      if (g_np_port_of_slot[s] > highest) highest = g_np_port_of_slot[s];
    ports = highest + 1;
  }
  psx_log(PSX_LOG_INFO,
          "morvathen: HOST SPECTATES - slot 0 runs the match with a muted pad; %d pad port(s) at session slot - "
          "1\n",
          ports);
}

}  // namespace

extern "C" {

// Returns 0 once the session runs, -1 for a disabled config or an unusable relay slot, -2 when the
// session cannot be created, -3 when the LAN transport fails and -4 when the relay path has no
// peer; a failed ICE start hands on its own code. A session already running is closed first, so it
// is gone even if the new start then fails.
int psx_netplay_start(const PsxNetplayConfig *c) {
  if (!c || !c->enabled) return -1;
  if (g_np.session) psx_netplay_shutdown();
  // A spectating host uses up a slot without a pad port, so a fourth seat is allowed in that case.
  const int seats = clamp(c->slots, 2, c->host_spectates ? 4 : 3);
  g_np_host_spectates = c->host_spectates ? 1 : 0;
  g_np_port_map_valid = c->port_map_valid ? 1 : 0;
  if (g_np_port_map_valid) {
    std::memcpy(g_np_port_of_slot, c->port_of_slot, sizeof g_np_port_of_slot);
    psx_log(PSX_LOG_INFO, "morvathen: netplay slot->port map:");
    for (int s = 0; s < seats && s < 4; ++s) psx_log(PSX_LOG_INFO, " %d->%d", s, g_np_port_of_slot[s]);
    psx_log(PSX_LOG_INFO, "\n");
  } else {
    for (int32_t &p : g_np_port_of_slot) p = -1;
  }
  int local = clamp(c->slot, 0, seats - 1);
  int relay = 0;
  if (c->spectator) {
    // The number must fit the 8-bit relay_seat and lie above the playing seats. With three seats,
    // 3 is the lowest one accepted and 2 is refused.
    if (c->relay_slot < 1 || c->relay_slot > 255 || c->relay_slot < seats) {
      psx_log(PSX_LOG_ERROR,
              "morvathen: spectator without a usable relay slot (%d, seats=%d) \xE2\x80\x94 refusing to start\n",
              c->relay_slot, seats);
      return -1;
    }
    // One past the last playing seat: it matches no seat's index, and as it is at least 2, the
    // tests for slot 0 do not take a spectator for the host.
    local = seats;
    relay = c->relay_slot;
  }
  int delay = clamp(c->delay, 0, 20);
  uint32_t session_id = c->session_id ? c->session_id : 1;
  // One bit for each seat: three seats give 0x7.
  const uint32_t all = (1u << seats) - 1u;
  uint32_t mask = c->occupied_mask;
  if (!mask) {
    mask = all;
  } else {
    // The own seat counts as occupied whatever the config says, and bits past the last seat are
    // dropped. With three seats, slot 1 and a mask of 0x9, the result is 0x3.
    mask = (mask | (1u << clamp(c->slot, 0, seats - 1))) & all;
    if (mask != all)
      psx_log(PSX_LOG_INFO, "psx_netplay: occupied_mask=0x%x (sparse seats get local neutral inputs)\n", mask);
  }
  const int input_player = c->input_player >= 0 && c->input_player <= 2 ? c->input_player : 0;

  VoskSessionConfig sc{};
  sc.seats = uint8_t(seats);
  sc.local_seat = uint8_t(local);
  sc.relay_seat = uint8_t(relay);
  sc.input_delay = uint8_t(delay);
  sc.redundancy = 3;
  sc.session_id = session_id;
  sc.magic = kMagicVosk;
  sc.occupied_mask = mask;
  // Transport 2 rules the relay out; otherwise the config's force flag or a lobby room turns it
  // on, and that in turn rules ICE out on the next line.
  const bool relay_path = c->transport != 2 && (c->force_input_relay != 0 || np_lobby_room_match());
  const bool ice = c->transport == 1 && !relay_path;
  const bool rollback = c->rollback && seats == 2 && !c->spectator && !g_np_host_spectates;
  sc.rollback = rollback ? 1 : 0;
  VoskSessionCallbacks cb{};
  cb.sample_input = host_sample_local;
  cb.publish = host_publish;
  cb.on_signal = ice ? host_on_signal : nullptr;
  cb.user = &g_np;

  if (relay_path) {
    // Checked before the session is created, so there is nothing to destroy on this way out.
    if (!c->peer[0]) {
      psx_log(PSX_LOG_INFO, "psx_netplay: Velq online / force_input_relay needs a peer or SFU endpoint (empty peer)\n");
      return -4;
    }
    psx_log(PSX_LOG_INFO, "psx_netplay: server input relay \xE2\x80\x94 LAN transport to %s\n", c->peer);
  }
  VoskSession *session = vosk_session_create(&sc, &cb);
  if (!session) return -2;
  if (ice) {
    const int r = np_start_ice(session, !c->spectator && local == 0, c->force_turn, c->bind, c->peer, session_id);
    if (r != 0) {
      // g_np.session is not set yet, so shutdown could not reach this session; each failed start
      // has to destroy it here.
      vosk_session_destroy(session);
      return r;
    }
  } else {
    // The hub start is left for slot 0 with no peer to call and more than two seats. Two seats
    // take the plain start even with an empty peer.
    const int started = (c->peer[0] || c->slot != 0 || seats == 2) ? vosk_session_start_lan(session, c->bind, c->peer)
                                                                    : vosk_session_start_lan_hub(session, c->bind);
    if (started != 0) {
      vosk_session_destroy(session);
      return -3;
    }
  }
  const char *transport_label = relay_path ? "server_relay" : seats == 2 ? "p2p" : "host_relay";
  psx_netplay_diag_set_snapshot(transport_label, seats, c->player_count < 1 ? seats : c->player_count);

  // The session is stored only after its transport has started, so the failures above leave g_np
  // without one.
  g_np.session = session;
  g_np.started = 1;
  vosk_hc_reset(&g_np.hash_confirm);
  np_digests_reset();
  g_np.slot_count = g_np_slot_count = seats;
  g_np.local_slot = local;
  g_np.spectator = c->spectator ? 1 : 0;
  g_np.host_spectates = g_np_host_spectates;
  g_np.ice = ice ? 1 : 0;
  if (g_np_host_spectates) log_host_spectates(seats);
  if (g_np.spectator)
    psx_log(PSX_LOG_INFO,
            "morvathen: SPECTATING - simulating %d seat(s) from the wire, relay slot %u, contributing no input\n",
            seats, unsigned(relay));
  g_np.input_player = input_player;
  g_np.delay = delay;
  g_np.prediction = clamp(c->prediction, 2, 16);
  // The scheduler is handed addresses inside g_np, not values. That is why shutdown unbinds it
  // before g_np is wiped. Reading the signed slot through an unsigned pointer is allowed by the
  // language.
  const NpSchedHost sched{&g_np.session, &g_np.delay, &g_np.prediction,
                          reinterpret_cast<const uint32_t *>(&g_np.local_slot), np_sched_relay_forced(c->force_turn)};
  np_sched_bind(&sched);
  if (rollback)
    psx_netplay_rb_start();
  else if (c->rollback && !c->spectator)  // a spectator follows the confirmed inputs
    psx_log(PSX_LOG_INFO, "morvathen: netplay rollback needs two playing seats; running delay-based lockstep\n");
  savestate_get_integrity(&g_np.save_integrity[0], &g_np.save_integrity[1]);
  // Relies on the port map and the spectating flag, which were set from the config at the top.
  sio_set_multitap(pads_wanted(seats));
  g_np.barrier_phase = NP_PHASE_NONE;
  g_np.cards_ready = g_np.card_upload_sent = 0;
  g_np.save_staged = g_np.save_reply_sent = 0;
  g_np.load_applied = g_np.load_peer_ready = g_np.load_sync_committed = g_np.load_apply_failed = 0;
  g_np.guest_memcard = c->guest_memcard ? 1 : 0;
  // Without a guest card there is nothing to upload, so that step counts as done from the start.
  g_np.guest_card_done = !g_np.guest_memcard;
  g_np.force_input_relay = c->force_input_relay ? 1 : 0;
  g_np.session_id = session_id;
  g_np.is_host = local == 0;
  g_np.session_count++;
  g_np.frames_finished = 0;
  psx_netplay_diag_close();
  // Longer addresses are cut to fit the 64-byte fields, with the terminator kept.
  std::snprintf(g_np.bind, sizeof g_np.bind, "%s", c->bind);
  std::snprintf(g_np.peer, sizeof g_np.peer, "%s", c->peer);
  std::snprintf(g_np.route_label, sizeof g_np.route_label, "direct_ip");  // a room's match takes the relay
  // A loopback peer means both seats share this machine, so each takes its own half of the CPUs.
  if (!ice && is_loopback(c->peer)) pin_loopback_thread(g_np.is_host && !g_np.spectator);
  sio_netplay_canonicalize_session_pads(clamp(seats, 2, 3));
  np_cd_bisect_init();
  register_hooks();
  psx_log(PSX_LOG_INFO,
          "psx_netplay: started transport=%s slot=%d input_player=%d session=%u delay=%u force_input_relay=%d "
          "force_turn=%d bind=%s peer=%s\n",
          ice ? "ice" : "lan", local, input_player, session_id, unsigned(delay), g_np.force_input_relay, c->force_turn,
          c->bind, ice ? "(ice)" : c->peer);
  return 0;
}

// Also works without a session: the block that talks to the peer is skipped and the rest still
// runs. The scheduler and the rollback controller are stopped first, while the session they work
// on still exists.
void psx_netplay_shutdown(void) {
  np_sched_bind(nullptr);
  psx_netplay_rb_shutdown();
  psx_netplay_diag_close();
  if (g_np.session) {
    vosk_session_linger(g_np.session, 10000);
    // The counters have to be read before the session is destroyed below.
    VoskSessionStats st;
    vosk_session_get_stats(g_np.session, &st);
    if (st.watch_asks || st.watch_answers)
      psx_log(PSX_LOG_INFO, "psx_netplay: spectator catch-up: %u request(s) sent, %u answered\n", st.watch_asks,
              st.watch_answers);
    vosk_session_send_bye(g_np.session);
    vosk_session_destroy(g_np.session);
    g_np.session = nullptr;
  }
  np_ice_link_close();
  // Must come before the wipe: the flags that tell which sandbox was entered are fields of g_np.
  np_leave_sandboxes();
  psx_netplay_set_hooks(nullptr);
  g_np_host_spectates = g_np_port_map_valid = 0;
  // The bound CPU and the running count of sessions outlive the wipe, so both are carried across
  // it.
  CPUState *cpu = g_np.cpu;
  const uint32_t sessions = g_np.session_count;
  std::memset(&g_np, 0, sizeof g_np);
  g_np.cpu = cpu;
  g_np.session_count = sessions;
  // The wipe has zeroed this record too, so its own reset has to follow it.
  vosk_hc_reset(&g_np.hash_confirm);
  psx_netplay_cold_reset();
}

void psx_netplay_cold_reset(void) {
  np_input_cold_reset();
  np_digests_reset();
  np_starvation_clear(0);
  psx_machine_clear_resume_latches();
}

void psx_netplay_bind_cpu(CPUState *cpu) {
  g_np.cpu = cpu;
}

// Any slot but 0, a spectator's included, goes into the guest sandbox; the host goes into the card
// sandbox only when a guest card is in use. The flags keep a second call from entering a sandbox
// twice.
void psx_netplay_bind_guest_saves(void) {
  if (!g_np.session) return;
  savestate_get_integrity(&g_np.save_integrity[0], &g_np.save_integrity[1]);
  if (g_np.local_slot != 0) {
    if (!g_np.guest_sandbox) np_enter_guest_sandbox();
  } else if (g_np.guest_memcard && !g_np.host_card_sandbox) {
    np_enter_host_card_sandbox();
  }
}

int psx_netplay_is_running(void) {
  return np_active() && vosk_session_is_running(g_np.session);
}

const char *psx_netplay_transport_name(void) {
  if (!np_active()) return "none";
  return g_np.ice ? "ice" : "lan";
}

int psx_netplay_is_spectator(void) {
  return g_np.session && g_np.spectator;
}

int psx_netplay_host_spectates(void) {
  return g_np.session && g_np.host_spectates;
}

// Gives -1 without a session and the number of playing seats for a spectator, so a caller must not
// index a seat table with it unchecked.
int psx_netplay_local_slot(void) {
  return np_active() ? g_np.local_slot : -1;
}

int psx_netplay_input_player(void) {
  return np_active() ? g_np.input_player : 0;
}

int psx_netplay_is_host(void) {
  return np_active() && g_np.local_slot == 0;
}

// Without a session the result is 0 and the three outputs are left unwritten.
int psx_netplay_input_desync(uint32_t *tick, uint32_t *local, uint32_t *remote) {
  return np_active() ? vosk_session_input_desync(g_np.session, tick, local, remote) : 0;
}

int psx_netplay_peer_disconnected(uint32_t timeout_ms) {
  return np_active() ? vosk_session_peer_disconnected(g_np.session, timeout_ms) : 0;
}

int psx_netplay_spectator_lost(void) {
  return np_active() && g_np.spectator ? vosk_session_watch_lost(g_np.session) : 0;
}

void psx_netplay_touch_peer_liveness(void) {
  if (g_np.session) vosk_session_touch_peer_liveness(g_np.session);
}

// Tick 47 still gives 0 and tick 48 gives 1500, which is also the answer without a session.
uint32_t psx_netplay_running_liveness_timeout_ms(void) {
  if (!np_active()) return 1500;
  return vosk_session_sim_tick(g_np.session) < 48 ? 0 : 1500;
}

uint32_t psx_netplay_resolved_through(void) {
  return np_active() ? vosk_hc_resolved_through(&g_np.hash_confirm) : 0;
}

int psx_netplay_hash_confirm_through(uint32_t tick) {
  return np_active() ? vosk_hc_confirm_through(&g_np.hash_confirm, tick) : 0;
}

int psx_netplay_rollback_mode(void) {
  return psx_netplay_rb_running();
}

int32_t psx_netplay_remote_lead(void) {
  if (!np_active()) return 0;
  VoskSessionStats st{};
  vosk_session_get_stats(g_np.session, &st);
  return st.remote_lead;
}

// The answer is 2 without a session, and also when the session reports a delay of 0.
int psx_netplay_input_delay(void) {
  if (!np_active()) return 2;
  VoskSessionStats st{};
  vosk_session_get_stats(g_np.session, &st);
  return st.delay ? st.delay : 2;
}

}  // extern "C"

// Frame commits: every finished tick's digest, recorded, sent to the peers
// and compared with theirs.
#include <cstdio>

#include "netplay/netplay_state_digest.h"
#include "netplay/psx_netplay_diag.h"
#include "netplay/psx_netplay_state.h"
#include "util/psx_log.h"

namespace {

constexpr uint32_t kCommitRepeats = 4;  // earlier ticks each frame commit repeats

struct PartRingEntry {
  uint32_t tick;
  NetplayDigestParts parts;
  uint8_t present;
};

PartRingEntry s_part_ring[128];
bool s_diverge_logged;
bool s_diverge_seen;
uint32_t s_diverge_tick, s_diverge_local, s_diverge_peer;

}  // namespace

extern "C" {

void np_check_core_diverge(void) {
  uint32_t tick = 0, local = 0, peer = 0;
  const bool diverged = vosk_hc_peek_mismatch(&g_np.hash_confirm, &tick, &local, &peer);
  np_fork_recovery_step(diverged, tick);
  if (!diverged || s_diverge_logged) return;
  s_diverge_logged = s_diverge_seen = true;
  s_diverge_tick = tick;
  s_diverge_local = local;
  s_diverge_peer = peer;
  const PartRingEntry &e = s_part_ring[tick % 128];
  if (e.present && e.tick == tick)
    psx_log(PSX_LOG_INFO,
            "morvathen: rb FIRST CORE DIVERGE sim=%u local=%08x peer=%08x | local parts cpu=%08x clk=%08x tim=%08x "
            "ram=%08x dirty=%08x (compare peer rb live dig at same sim)\n",
            tick, local, peer, e.parts.cpu, e.parts.clk, e.parts.tim, e.parts.ram, e.parts.dirty);
  else
    psx_log(PSX_LOG_INFO,
            "morvathen: rb FIRST CORE DIVERGE sim=%u local=%08x peer=%08x (local parts aged out of ring \xE2\x80\x94 "
            "see prior rb live dig lines)\n",
            tick, local, peer);
}

void np_digests_reset(void) {
  for (PartRingEntry &e : s_part_ring) e = PartRingEntry{};
  s_diverge_logged = s_diverge_seen = false;
  s_diverge_tick = s_diverge_local = s_diverge_peer = 0;
  np_fork_recovery_clear();
}

void np_emit_frame_commit(uint32_t tick) {
  if (!g_np.cpu || !g_np.session) return;
  // Seats apply a synchronised load at their own safe points: their states
  // differ until both have loaded and the digests start again.
  if (g_np.barrier_phase == NP_PHASE_LOAD_APPLYING || g_np.barrier_phase == NP_PHASE_LOAD_READY) return;
  psx_netplay_diag_plant_desync(tick);
  np_send_frame_commit(tick, np_note_frame_digest(tick));
}

uint32_t np_note_frame_digest(uint32_t tick) {
  if (!g_np.cpu) return 0;
  // The present digest: the resume address differs between equal machines
  // stopped at different instructions of the same frame door.
  CPUState copy = *g_np.cpu;
  copy.pc = 0;
  PartRingEntry &e = s_part_ring[tick % 128];
  netplay_core_digest_parts(&copy, &e.parts);
  e.tick = tick;
  e.present = 1;
  return e.parts.core;
}

void np_send_frame_commit(uint32_t tick, uint32_t core) {
  if (!g_np.session) return;
  vosk_hc_note_local(&g_np.hash_confirm, tick, core);
  vosk_session_send_rb_frame_commit(g_np.session, tick, core);
  // The ticks before go out again: one lost datagram would hold the peer's
  // digest agreement until its record wraps.
  for (uint32_t back = 1; back <= kCommitRepeats && back <= tick; back++) {
    uint32_t again = 0;
    if (vosk_hc_local_digest(&g_np.hash_confirm, tick - back, &again))
      vosk_session_send_rb_frame_commit(g_np.session, tick - back, again);
  }
  vosk_hc_heal_stale_gap(&g_np.hash_confirm);
  psx_netplay_diag_frame_digest(tick, core);
  np_check_core_diverge();
}

void np_drain_peer_frame_commits(void) {
  if (!g_np.session) return;
  uint32_t tick = 0, digest = 0;
  bool any = false;
  const bool loading = g_np.barrier_phase == NP_PHASE_LOAD_APPLYING ||
                       (g_np.barrier_phase == NP_PHASE_LOAD_READY && !g_np.load_sync_committed);
  while (vosk_session_take_rb_frame_commit(g_np.session, &tick, &digest)) {
    if (loading) continue;  // frames of the state being replaced
    vosk_hc_note_peer(&g_np.hash_confirm, tick, digest);
    any = true;
  }
  if (!any) return;
  vosk_hc_heal_stale_gap(&g_np.hash_confirm);
  np_check_core_diverge();
}

int psx_netplay_frame_desync(uint32_t *tick, uint32_t *local, uint32_t *peer) {
  if (!s_diverge_seen) return 0;
  if (tick) *tick = s_diverge_tick;
  if (local) *local = s_diverge_local;
  if (peer) *peer = s_diverge_peer;
  return 1;
}

}  // extern "C"

// The agreed watermark's heal and its advertisement; see the header.
#include "netplay/psx_netplay_rb_agreed.h"

#include <cstdio>

#include "util/host_clock.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_episode.h"
#include "netplay/psx_netplay_rb_state.h"
#include "netplay/psx_netplay_state.h"
#include "util/psx_log.h"

namespace {

constexpr uint32_t kResolvedSends = 3;
constexpr uint64_t kHeartbeatMs = 100;

uint32_t g_adv_count;                 // advertisements since the reset
uint32_t g_local_advertised_through;  // the tick advertised last; 0 none
uint64_t g_peer_resolved_hb_last_ms;  // when it went out; 0 never

bool on_grid(uint32_t tick, uint32_t interval) {
  return interval <= 1 || tick % interval == 0;
}

// The watermark is held: some tick from min(through, newest) down to the
// oldest is in the ring, the through tick not below the oldest.
bool reachable(uint32_t oldest, uint32_t newest) {
  if (g_rb.agreed_through < oldest) return false;
  for (uint32_t t = g_rb.agreed_through < newest ? g_rb.agreed_through : newest;; t--) {
    if (zib_snap_ring_has(g_rb.ring, t)) return true;
    if (t == oldest) return false;
  }
}

}  // namespace

extern "C" {

void advertise_agreed_resolved(uint32_t tick) {
  if (!tick) return;
  vosk_rb_set_peer_convergence(psx_rb_episode_engine(), tick);
  if (tick > g_local_advertised_through && tick > psx_rb_episode_peer_resolved()) psx_rb_episode_peer_gate_rearm();
  g_adv_count++;
  const uint64_t now = psx_host_mono_ms();
  g_local_advertised_through = tick;
  g_peer_resolved_hb_last_ms = now ? now : 1;
  if (!g_np.session) return;
  for (uint32_t i = 0; i < kResolvedSends; i++) vosk_session_send_rb_resolved(g_np.session, tick);
}

uint32_t psx_rb_agreed_advertised(uint32_t *last) {
  if (last) *last = g_local_advertised_through;
  return g_adv_count;
}

void psx_rb_agreed_raise_advertised(uint32_t tick, uint64_t now_ms) {
  if (tick > g_local_advertised_through) g_local_advertised_through = tick;
  g_peer_resolved_hb_last_ms = now_ms ? now_ms : 1;
}

int psx_rb_agreed_heartbeat(uint32_t peer_resolved, uint64_t now_ms) {
  const uint32_t tick = g_local_advertised_through;
  const uint64_t last = g_peer_resolved_hb_last_ms;
  if (!tick || tick <= peer_resolved) return 0;
  if (last && last <= now_ms && now_ms - last < kHeartbeatMs) return 0;
  advertise_agreed_resolved(tick);
  g_peer_resolved_hb_last_ms = now_ms ? now_ms : 1;
  return 1;
}

void psx_rb_agreed_reset(void) {
  g_adv_count = 0;
  g_local_advertised_through = 0;
  g_peer_resolved_hb_last_ms = 0;
}

void psx_rb_agreed_set(uint32_t tick) {
  g_rb.agreed_valid = 1;
  g_rb.agreed_through = g_rb.agreed_span_low = tick;
}

int rb_agreed_heal(VoskHashConfirm *hc) {
  if (!g_rb.ring || !hc || !zib_snap_ring_count(g_rb.ring)) return PSX_RB_AGREED_KEPT;
  const uint32_t oldest = zib_snap_ring_oldest_tick(g_rb.ring), newest = zib_snap_ring_newest_tick(g_rb.ring);
  vosk_hc_heal_stale_gap(hc);
  const uint32_t h = vosk_hc_resolved_through(hc);
  const bool confirmed = vosk_hc_confirm_through(hc, h);
  const uint32_t interval = psx_netplay_rb_snap_interval();
  // Without a watermark the live advance sets it once the agreement reaches
  // a snapshot; nothing unproven is taken.
  if (!g_rb.agreed_valid || reachable(oldest, newest)) return PSX_RB_AGREED_KEPT;
  if (confirmed && g_rb.agreed_through < h && h >= oldest) {
    for (uint32_t t = h < newest ? h : newest;; t--) {
      if (zib_snap_ring_has(g_rb.ring, t) && on_grid(t, interval) && vosk_hc_confirm_through(hc, t)) {
        psx_log(PSX_LOG_INFO, "morvathen: rb agreed HEAL %u\xE2\x86\x92%u (aged out of ring; hc=%u oldest=%u)\n",
                g_rb.agreed_through, t, h, oldest);
        std::fflush(stderr);
        psx_rb_agreed_set(t);
        advertise_agreed_resolved(t);
        return PSX_RB_AGREED_HEALED;
      }
      if (t == oldest) break;
    }
  }
  // Nothing proven is held: the watermark stays below the ring and a rewind
  // waits for the agreement.
  return PSX_RB_AGREED_KEPT;
}

void heal_agreed_watermark_if_aged_out(void) {
  rb_agreed_heal(g_np.session ? &g_np.hash_confirm : nullptr);
}

}  // extern "C"

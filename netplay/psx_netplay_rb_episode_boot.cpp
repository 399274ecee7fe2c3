// The boot digest gate: tick 1 waits until both seats' tick-0 digests agree.
#include <cstdio>
#include <cstring>

#include "netplay/psx_netplay_rb_episode_impl.h"
#include "util/psx_log.h"

using namespace psx_rb_ep;

extern "C" {

// Polled until it returns 0: each call that finds a digest missing or unequal returns 1, and the
// first agreement latches boot_synced, so later calls return at once.
int psx_rb_episode_boot_hold(void) {
  if (ep.boot_synced || !g_np.session) return 0;
  uint32_t local = 0, peer = 0;
  if (!vosk_hc_local_digest(&g_np.hash_confirm, 0, &local)) {
    if (!ep.boot_logged++)
      psx_log(PSX_LOG_INFO, "morvathen: rb boot dig0 wait \xE2\x80\x94 local dig0 not published\n");
    return 1;
  }
  const uint64_t now = psx_host_mono_ms();
  // The stamp is 0 after a reset, so the first send normally goes out at once; later ones are
  // spaced by kBootRexmitMs however often this is polled.
  const bool rexmit = now - ep.boot_rexmit_ms >= kBootRexmitMs;
  if (rexmit) {
    vosk_session_send_rb_frame_commit(g_np.session, 0, local);
    ep.boot_rexmit_ms = now;
  }
  if (!vosk_hc_peer_digest(&g_np.hash_confirm, 0, &peer)) {
    if (!ep.boot_logged++)
      psx_log(PSX_LOG_ERROR, "morvathen: rb boot dig0 wait \xE2\x80\x94 peer dig0 missing (rexmit local=%08x)\n",
              local);
    return 1;
  }
  if (local != peer) {
    // The time restarts only when either digest changes, so it measures how long this same pair
    // has disagreed.
    if (!ep.boot_mismatch_ms || local != ep.boot_mismatch_local || peer != ep.boot_mismatch_peer) {
      // 0 means no mismatch, so a clock reading of 0 is stored as 1.
      ep.boot_mismatch_ms = now ? now : 1;
      ep.boot_mismatch_local = local;
      ep.boot_mismatch_peer = peer;
    }
    if (!ep.boot_mismatch_logged++)
      psx_log(PSX_LOG_ERROR,
              "morvathen: rb boot dig0 MISMATCH local=%08x peer=%08x (hold; rematch BIOS backend / HLE plan?)\n", local,
              peer);
    return 1;
  }
  ep.boot_mismatch_ms = 0;
  ep.boot_rexmit_ms = 0;
  // Sent outside the spacing because the latch below ends all further sends from here, and the
  // peer may still lack our digest.
  vosk_session_send_rb_frame_commit(g_np.session, 0, local);
  ep.boot_synced = 1;
  psx_log(PSX_LOG_INFO, "morvathen: rb boot dig0 synced core=%08x\n", local);
  std::fflush(stderr);
  return 0;
}

uint64_t psx_netplay_rb_boot_dig0_mismatch_since_ms(void) {
  return g_np.session && !ep.boot_synced ? ep.boot_mismatch_ms : 0;
}

}  // extern "C"

// Fork recovery: a digest disagreement that persists on the host of a
// rollback match, with no input mispredicted, is repaired by a state resync
// episode from the tick where the digests first differ.
#include <cstdio>

#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_episode.h"
#include "netplay/psx_netplay_rb_media.h"
#include "netplay/psx_netplay_rb_pin.h"
#include "netplay/psx_netplay_state.h"
#include "util/psx_log.h"

namespace {

constexpr uint32_t kPersistTicks = 15;    // a fork seen longer than this is recovered
constexpr uint32_t kRetryTicks = 32;      // between two attempts
constexpr uint32_t kRetryCapTicks = 256;  // between two attempts under a baseline fork cap

struct Fork {
  int valid;
  uint32_t tick, first_seen;
  int attempted;
  uint32_t attempt_at;
} s_fork;

// Movie media allow a rewind now: none is deferred (or a desync hold or a
// post-movie heal wants one), likewise for lockstep without invention.
bool media_allows() {
  const bool healing = psx_netplay_rb_fmv_desync_hold() || psx_netplay_rb_post_fmv_heal_eligible();
  return (!psx_netplay_rb_fmv_defer_rewind() || healing) && (!psx_netplay_rb_lockstep_no_invent() || healing);
}

bool may_recover(uint32_t tick) {
  return psx_netplay_rb_running() && g_np.is_host && !psx_netplay_rb_platform_fork_accepted(tick) &&
         !psx_rb_episode_own_phase() && !psx_rb_episode_following() && !psx_netplay_rb_tip_holding() &&
         !psx_netplay_rb_is_resimulating() && !psx_rb_episode_rewind_suppressed() &&
         !psx_netplay_rb_rewind_suppressed() && media_allows() && !psx_netplay_rb_fmv_episode_unsafe(tick);
}

}  // namespace

extern "C" {

void np_fork_recovery_step(int diverged, uint32_t tick) {
  if (!diverged) {
    s_fork.valid = 0;
    return;
  }
  if (!may_recover(tick)) return;
  const uint32_t now = vosk_session_sim_tick(g_np.session);
  if (!s_fork.valid || s_fork.tick != tick) {
    s_fork = Fork{1, tick, now, 0, 0};
    return;
  }
  const bool capped = psx_netplay_rb_baseline_fork_cap() != 0;
  const uint32_t retry = capped ? kRetryCapTicks : kRetryTicks;
  if (now - s_fork.first_seen <= kPersistTicks ||
      (s_fork.attempted && s_fork.attempt_at <= now && now - s_fork.attempt_at < retry))
    return;
  s_fork.attempted = 1;
  s_fork.attempt_at = now;
  psx_log(PSX_LOG_INFO,
          "morvathen: rb hc-fork recovery begin t=%u (persisted %u ticks, no pad mispredict \xE2\x80\x94 state "
          "resync episode%s)\n",
          tick, now - s_fork.first_seen, capped ? "; fork_cap backoff" : "");
  std::fflush(stderr);
  psx_netplay_rb_request_post_fmv_heal_kf();
  psx_netplay_rb_begin_rewind(tick, g_np.slot_count > 1 ? 1 : g_np.local_slot);
}

void np_fork_recovery_clear(void) {
  s_fork = Fork{};
}

}  // extern "C"

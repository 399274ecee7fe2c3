/* What the rollback snapshot policy reads of the rollback controller: the
   episode phase and load tick, the tip hold's protection, the agreed
   watermark and the movie-media windows. One record, main thread only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_RB_STATE_H
#define MORV_NETPLAY_PSX_NETPLAY_RB_STATE_H

#include <stdint.h>

#include "net/zib_snap_ring.h"

/* Episode phases: 0 live, 1 seal, 2 baseline, 3 replay, 4 verify, 5 tip hold,
   6 commit, 7 abort. */
enum { RB_LIVE = 0, RB_SEAL = 1, RB_BASELINE = 2, RB_REPLAY = 3, RB_VERIFY = 4, RB_TIP_HOLD = 5 };

typedef struct PsxNetplayRbState {
  ZibSnapRing *ring;
  uint32_t bios_id, entry_pc;
  int32_t phase;
  uint32_t load_tick;        /* of the active episode */
  uint32_t sim_tick;         /* the session's simulation tick */
  uint32_t auth_snap_through; /* highest tick saved while re-simulating */
  int32_t pending_save_valid;
  uint32_t pending_save_tick;
  int32_t pinned_kf_valid;
  uint32_t pinned_kf_tick;
  int32_t rereplay_pending;
  uint32_t rereplay_from;
  int32_t agreed_valid;
  uint32_t agreed_through, agreed_span_low;
  /* Movie media: active now, its snapshot interval, the aftermath that
     keeps every tick saved, and the highest tick saved in movie mode. */
  int32_t media_active;
  uint32_t media_interval;
  int32_t media_aftermath;
  uint32_t fmv_dense_through;
  int32_t save_ok_logged, save_deferred_logged, save_failed_logged;
  uint32_t dense_fifo[24];
  uint32_t dense_head, dense_count;
} PsxNetplayRbState;

extern PsxNetplayRbState g_rb;

#endif

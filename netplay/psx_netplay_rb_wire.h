/* Rollback episode messages from a peer, checked before the episode
   protocol takes them: a message whose fields cannot belong to any episode
   (an epoch of the wrong seat or counter 0, ticks out of order or beyond the
   span a rewind covers, a seal-row block out of bounds, a digest for tick 0)
   is malformed; one that speaks of an episode already replaced, or of
   another target than the open one, is stale. Pure functions over a view of
   the episodes, main thread only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_RB_WIRE_H
#define MORV_NETPLAY_PSX_NETPLAY_RB_WIRE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { PSX_RB_WIRE_TAKE = 0, PSX_RB_WIRE_MALFORMED = 1, PSX_RB_WIRE_STALE = 2 };

/* RB_SYNC kinds; any other kind reads as a BEGIN. */
enum { PSX_RB_SYNC_NACK = 0, PSX_RB_SYNC_BEGIN = 1, PSX_RB_SYNC_ABORT = 2, PSX_RB_SYNC_COMMIT = 3 };
/* RB_SYNC BEGIN flags: a light tip; the re-announced or extended form of an
   episode already begun; the episode carries a media key frame. */
#define PSX_RB_BEGIN_LIGHT_TIP 0x01u
#define PSX_RB_BEGIN_EXTENDED 0x02u
#define PSX_RB_BEGIN_MEDIA_KF 0x04u

/* The most ticks an episode spans from its load tick to its target. */
#define PSX_RB_WIRE_MAX_SPAN 128u

typedef struct PsxRbWireView {
  uint32_t sim_tick;     /* the local simulation tick */
  int32_t local_seat, peer_seat;
  uint32_t own_epoch;    /* the locally opened episode, 0 when none */
  uint32_t own_target;
  uint32_t follow_epoch; /* the newest peer episode followed, 0 when none */
  uint32_t follow_target;
} PsxRbWireView;

typedef struct PsxRbSyncMsg {
  uint32_t epoch, mismatch, load, target;
  uint8_t seat, kind, flags;
  int32_t from; /* the sender's seat */
} PsxRbSyncMsg;

/* Epoch ids: (counter << 3) | seat. */
static inline uint32_t psx_rb_epoch_make(uint32_t counter, uint32_t seat) {
  return (counter << 3) | (seat & 7u);
}

int psx_rb_wire_check_sync(const PsxRbWireView *v, const PsxRbSyncMsg *m);
/* Seal rows of the sender's input, rows [first_row, first_row + count)
   counted from the tick after `base`, for the episode ending at `target`. */
int psx_rb_wire_check_seal(const PsxRbWireView *v, uint32_t epoch, uint32_t base, uint32_t target, uint32_t first_row,
                           uint32_t count, int32_t from);
/* A peer's digest of an episode's load tick (baseline) or target (post). */
int psx_rb_wire_check_baseline(const PsxRbWireView *v, uint32_t epoch, uint32_t load, int32_t from);
int psx_rb_wire_check_post(const PsxRbWireView *v, uint32_t epoch, uint32_t tick, int32_t from);

#ifdef __cplusplus
}
#endif

#endif

/* How a rollback episode that failed ends: the class of the abort (sent in
   RB_SYNC ABORT with the tick both seats realign to) and the rewind cooldown
   it leaves, the plan for a peer's refusal to follow (NACK), with the guard
   that never realigns into a hole of the peer's inputs on the wire, and the
   tick a peer's abort is honoured at. Pure functions over plain records;
   main thread only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_RB_ABORT_H
#define MORV_NETPLAY_PSX_NETPLAY_RB_ABORT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Rewind cooldown of an abort class in ticks: 0, 24, 48, 90; 24 above 3. */
uint32_t psx_rb_abort_cooldown_ticks(uint32_t cls);

/* What a local abort is about. */
enum { PSX_RB_ABORT_POST = 0, PSX_RB_ABORT_BASELINE = 1, PSX_RB_ABORT_RESIM = 2, PSX_RB_ABORT_OTHER = 3 };

/* The streaks an abort reads and moves: aborts in a row, and the fork tick
   of baseline disagreements with its repeats. */
typedef struct PsxRbAbortStreak {
  uint32_t mismatch;
  uint32_t fork_tick, fork_repeats;
} PsxRbAbortStreak;

#define PSX_RB_FORK_STORM_COOLDOWN 600u
/* Baseline disagreements at one fork tick beyond this many are a storm. */
#define PSX_RB_FORK_STORM_REPEATS 3u

typedef struct PsxRbAbortPlan {
  uint32_t cls;
  uint32_t realign;    /* the tick both seats realign to, 0 none */
  uint32_t cooldown;   /* ticks of rewind cooldown from now; 0 clears it */
  int32_t fork_storm;  /* the same fork tick failed more than three times: keep live */
} PsxRbAbortPlan;

/* A local abort of kind `why` under the fork cap `fork_cap` (0 none, already
   lowered by this abort) whose realignment tick is `realign` (0 when no
   snapshot serves). A baseline disagreement counts at its fork tick: the
   fork cap, or the realignment tick without one; the same fork tick a
   fourth time in a row is a fork storm: class 2, no realignment, a cooldown
   of 600, the mismatch streak left as it was. Any other kind clears the
   fork repeats only while no fork cap stands. Then: no tick is class 3; a
   post disagreement class 0 with no cooldown; a baseline or re-simulation
   disagreement class 1, or 2 when the last abort failed too; anything else
   class 1. */
PsxRbAbortPlan psx_rb_abort_plan(PsxRbAbortStreak *s, int why, uint32_t fork_cap, uint32_t realign);

/* The rewind cooldown: local rewinds wait while the live tick is below
   `until`; setting one also asks the wire reconciliation for one sweep. */
typedef struct PsxRbCooldown {
  uint32_t until;
  int32_t sweep;
} PsxRbCooldown;

/* Raises the cooldown to live + ticks (never lowering a later one); 0 ticks
   clears it. Logs "morvathen: rb rewind cooldown until sim=%u (%s)" or
   "morvathen: rb rewind cooldown cleared (%s)". */
void psx_rb_cooldown_apply(PsxRbCooldown *c, uint32_t live, uint32_t ticks, const char *why);
int psx_rb_cooldown_active(const PsxRbCooldown *c, uint32_t live);

/* A peer's ABORT of class `cls`: for our open episode (`ours`) class 0
   clears the streak and the cooldown, any other class counts into the
   streak (class 2 at least 2) and sets its cooldown. Idle, an honoured
   realignment does the same without counting; without one only classes 2
   and 3 set their cooldown. Returns the cooldown ticks to apply, or -1 to
   leave it. */
int32_t psx_rb_peer_abort_cooldown(PsxRbAbortStreak *s, uint32_t cls, int ours, int honoured);

/* What the NACK plan reads: the refused load tick, the peer's frontier, the
   live tick, the snapshots held and the other seat's inputs on the wire.
   Our episode's snapshot is in the machine whenever a refusal comes: its
   load is asked for with the episode's BEGIN and made at the next safe
   point; a load that fails or gives way to a synchronised load ends the
   episode.
   So a refusal never keeps the live run for want of a loaded snapshot. */
typedef struct PsxRbNackView {
  uint32_t load, frontier, live;
  int (*ring_has)(uint32_t tick, void *ctx); /* null: no ring */
  uint32_t ring_newest;
  int (*wire_has)(uint32_t tick, void *ctx); /* null: one seat */
  void *ctx;
} PsxRbNackView;

enum {
  PSX_RB_NACK_PEER_AHEAD = 0, /* the peer's frontier reaches the load: it is ahead */
  PSX_RB_NACK_REALIGN = 1,    /* realign locally */
  PSX_RB_NACK_KEEP = 2        /* no snapshot to realign to: keep live */
};

typedef struct PsxRbNackPlan {
  int32_t path;
  uint32_t demote;            /* the tick the agreed records fall back to */
  uint32_t cls, realign_wire; /* sent in our ABORT */
  uint32_t realign;           /* local realignment tick, 0 none */
  int32_t cooldown;           /* ticks to set; 0 clears */
  int32_t hole;               /* a closed hole in the wire inputs after the demote tick */
  uint32_t hole_lo, hole_hi;
} PsxRbNackPlan;

PsxRbNackPlan psx_rb_nack_plan(const PsxRbNackView *v);

/* The tick to realign to for a peer's abort realigning at `peer_tick`: the
   newest held snapshot at or below it; 0 (not honoured) when none, or when
   nothing was loaded and that snapshot is not at least two ticks behind
   live. */
uint32_t psx_rb_peer_abort_realign(uint32_t peer_tick, int snap_applied, uint32_t live,
                                   int (*ring_has)(uint32_t tick, void *ctx), void *ctx);

#ifdef __cplusplus
}
#endif

#endif

/* While an episode of this seat holds at its tip (verified, not committed),
   live play runs on predictions only for the tip seal slack past its
   target; beyond it a tick is admitted only on every seat's real input with
   no button held, so the sealed inputs around the tip stay what they are
   until the hold commits. The release decision says, on every pump of a
   hold, whether to keep holding, to (re)start the quiet period or to commit:
   a hold commits once the inputs around the tip were quiet for a moment, or
   at a time cap that depends on who holds a button and how far the peer's
   inputs reach. Pure functions; main thread only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_RB_TIPHOLD_H
#define MORV_NETPLAY_PSX_NETPLAY_RB_TIPHOLD_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Ticks past a held target that may still run on predicted inputs. */
#define PSX_RB_TIP_HOLD_INVENT_SLACK 2u
/* Ticks past a held target the peer's inputs are looked at; a quiet hold
   commits at once when the simulation passed its target plus this. */
#define PSX_RB_TIP_HOLD_RUNWAY 24u

/* What the admission gate reads of one tick. `buttons` holds per seat the
   16-bit button word (active low) of the seat's input on the wire for the
   tick, or -1 when it is missing. */
typedef struct PsxRbTipHoldGateView {
  uint32_t tick, target, slack;
  uint32_t seats;
  int32_t local_seat;
  const int32_t *buttons;
} PsxRbTipHoldGateView;

/* null admits the tick: no seats, or the tick within target + slack. Past
   it "tip_hold_remote" while a remote seat's input is missing, else
   "tip_hold_buttons" while any seat (a missing local input counts as
   released) holds a button. */
const char *psx_rb_tip_hold_gate(const PsxRbTipHoldGateView *v);

/* What the release decision reads of a hold. Times in ms of the host's
   monotonic clock; ticks are simulation ticks. */
typedef struct PsxRbTipHoldView {
  uint64_t now_ms;
  uint64_t enter_ms;    /* when the hold began; 0: unknown (only the quiet test runs) */
  uint64_t quiet_t0_ms; /* start of the running quiet period; 0: none */
  uint32_t target, sim, slack, runway;
  uint32_t until;       /* a quiet hold past this simulation tick commits at once; 0: none */
  uint32_t remote_tip;  /* the highest tick of any other seat's input held */
  uint32_t coalesce_n;  /* extensions coalesced into the hold */
  int held_local;       /* the local pad holds a button now */
  int held_remote;      /* another seat's input at the target holds a button */
  int wire_pending;     /* such a seat's input changes on the wire within the runway */
  int block_quiet;      /* the wire showed a change the hold could not take in */
  int rereplay_pending; /* a re-simulation the hold deferred waits for the commit */
} PsxRbTipHoldView;

enum {
  PSX_RB_TIP_HOLD_WAIT = 0,    /* hold on; the quiet period as it is */
  PSX_RB_TIP_HOLD_CLEAR_QUIET, /* hold on; no quiet period runs */
  PSX_RB_TIP_HOLD_START_QUIET, /* hold on; the quiet period starts now */
  PSX_RB_TIP_HOLD_COMMIT,
};

/* A line the hold writes once per target while it waits. */
enum {
  PSX_RB_TIP_HOLD_NOTE_NONE = 0,
  PSX_RB_TIP_HOLD_NOTE_RACE,       /* far peer, re-simulation pending */
  PSX_RB_TIP_HOLD_NOTE_SAFETY,     /* a button held */
  PSX_RB_TIP_HOLD_NOTE_DEFER_PEER, /* the peer ahead */
};

typedef struct PsxRbTipHoldStep {
  int action;
  /* A commit by a cap: "THRASH" (value in ms), else the cap line's label
     and value; null for a commit of the quiet test. */
  const char *label;
  uint32_t value;
  int note;              /* a waiting line, written once per target */
  int clear_block_quiet; /* the block no longer stands */
  int held, pending;     /* any button held; a change expected on the wire */
  uint32_t elapsed_ms;   /* since the hold began (0 when unknown) */
} PsxRbTipHoldStep;

/* The release decision of one pump:
   - Caps count from the entry: a local button held 2000 ms, a remote one
     500 ms, none 2000 ms; the peer's inputs 8 or more ticks past the target
     400 ms.
   - Nothing held, pending or ahead: after two or more coalesced
     extensions "THRASH" 100 ms; otherwise the quiet test, and from 250 ms
     on "SAFETY" 250.
   - From 250 ms: a far peer (more than 24 ticks past the target) commits
     "RACE" 24 before 400 ms (waiting, with a note, while a re-simulation is
     pending) and by the peer rule after; a near peer that is not ahead
     holds a button's cap with a note and then commits by the plain rule;
     a near peer ahead is waited for (note) up to 400 ms, then the peer
     rule unless a button's cap still runs.
   - Peer rule: "DEFER-PEER" 400 up to 1999 ms; after that "ABSOLUTE" 2000
     when the cap is 2000, else "PEER-AHEAD" (or "REMOTE-HELD" when the peer
     is fewer than 8 ticks ahead) with the cap. Plain rule: "SAFETY" 250
     before 2000 ms, "ABSOLUTE" 2000 after, while the elapsed time (at most
     1999) is below the cap; else "REMOTE-HELD" with the cap ("PEER-AHEAD"
     when the peer is 8 or more ticks ahead).
   - Quiet test: past `until` with nothing held or ahead it commits at once;
     before target + slack, or with anything held, ahead or pending, no
     quiet period runs; else one runs (100 ms with a runway of 5 or less,
     150 ms with 10 or more, runway * 1000 / 60 between; a runway of 0 never
     ends it) and commits when it has run out.
   - The block ends when nothing is held and the wire shows no pending
     change. */
PsxRbTipHoldStep psx_rb_tip_hold_release(const PsxRbTipHoldView *v);

/* For this long after a tip hold committed (the tip-hold agreed holdoff)
   the load ceiling keeps at or below the engine's resolved tick and is not
   raised to the peer's resolved tick: the peer may still be settling the
   committed ticks. */
#define PSX_RB_TIP_HOLD_HOLDOFF_MS 300u

/* 1 while the holdoff started at `t0_ms` (0: no hold committed) runs at
   `now_ms`; a clock that went backwards keeps it running. */
int psx_rb_tip_hold_holdoff_active(uint64_t t0_ms, uint64_t now_ms);

/* The line of a step into `out` (always terminated): the commit line of a
   cap, or the step's waiting note. Returns its length; 0 (empty) when the
   step has none. */
size_t psx_rb_tip_hold_line(const PsxRbTipHoldView *v, const PsxRbTipHoldStep *s, char *out, size_t cap);

#ifdef __cplusplus
}
#endif

#endif

/* The rollback episodes of a two-seat match, agreed over the wire. A seat
   that rewinds opens an episode (RB_SYNC BEGIN with its epoch, mismatch,
   load and target ticks, its sealed inputs of the span and its baseline
   of the load tick: core, audio-video and extension digests); the peer
   follows it: it answers with its own baseline, or refuses with a NACK when
   its records no longer reach the load tick. Once the re-simulation reached
   the target, both seats post their core and audio-video digests of the
   target tick as soon as that tick ran on real inputs only (RB_POST); equal
   digests put the episode into the tip hold, where a new
   correction after its load tick extends it instead of opening another: it
   is re-simulated when the hold releases (a re-announced BEGIN with the new
   target), the peer's COMMIT below it ends it there; the release decision
   commits a quiet hold or one kept for its cap (RB_SYNC COMMIT), which
   raises the agreed watermark on both seats. A
   differing baseline or post aborts (RB_SYNC ABORT with the abort's class
   and the tick both seats realign to); the class sets a rewind cooldown.
   A follower loads the newest snapshot at or before the load tick and
   re-simulates to its tip; once the episode verified there (the posts
   matched, or the opener committed a target it posted), it decides what
   follows too (the ownership chain), leaving the commit to the opener. It
   takes its opener's extensions (the rows and post of the new target, and
   the re-simulation of one from a newly corrected tick); one inside the
   movie's lockstep window or past 64 ticks it refuses by giving the
   episode up (a class-0 ABORT: no realignment, no cooldown). A
   BEGIN that arrives while our own episode is open or a re-simulation runs
   waits until it ends (one, the newest). Of two
   episodes opened at once the lower seat's goes on: the other seat gives
   its own up while the peer has not answered it. A BEGIN of the epoch last
   committed, loading below the agreed watermark, with no snapshot to load
   from or past the confirmed frontier is refused (NACK). A tip hold lets the
   live simulation run on predictions only for the seal slack past the
   target; beyond it live ticks wait for real inputs with no button held,
   until the hold commits or the peer's inputs that arrived past the target
   raise it. Between episodes the
   agreed watermark follows the frame digests' agreement to the newest
   interval snapshot it confirms and is
   advertised (RB_RESOLVED); a peer's advertisement through the target also
   verifies an episode whose peer POST was lost. The boot digest gate holds
   tick 1 until both seats' tick-0 digests agree. Our own episode lives in
   the network library's episode record (its phase, span, sealed rows and
   resolved tick): a short one from at or after the agreed watermark or the
   resolved tick is recommended light, which its BEGIN carries
   (PSX_RB_BEGIN_LIGHT_TIP; "morvathen: rb episode open ..."). Main thread
   only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_RB_EPISODE_H
#define MORV_NETPLAY_PSX_NETPLAY_RB_EPISODE_H

#include <stdint.h>

#include "core/psx_net_pad.h"
#include "net/vosk_rollback.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A tick's digests: the frame's core digest, and the audio-video and
   extension (every other section) digests of the machine, 0 where the tick's
   run did not measure them. */
typedef struct PsxRbDigests {
  uint32_t core, av, aux;
} PsxRbDigests;

/* What the episodes read of the driver. */
typedef struct PsxRbEpisodeOps {
  /* The digests of a tick that ran on real inputs only; 0 otherwise. */
  int (*final_digest)(uint32_t tick, PsxRbDigests *out);
  /* 1 while the driver's records still hold the tick. */
  int (*holds_tick)(uint32_t tick);
  /* A seat's real input of a tick; 0 when it has not arrived. */
  int (*real_input)(int seat, uint32_t tick, PsxNetPad *pad);
  /* Loads the newest snapshot at or before the tick and re-simulates from
     it up to the tip (also while a re-simulation runs); 1 and the
     snapshot's tick in `*from`, 0 when none serves. */
  int (*resimulate)(uint32_t tick, uint32_t *from);
  /* 1 while the snapshot ring holds the tick; null: no ring. */
  int (*ring_has)(uint32_t tick);
  /* 1 while a re-simulation runs or waits for its load. */
  int (*busy)(void);
  /* 1 while a rewind's snapshot waits to be loaded. */
  int (*load_waiting)(void);
  /* The highest tick that ran on real inputs only, every earlier one too. */
  uint32_t (*resolved_through)(void);
} PsxRbEpisodeOps;

typedef struct PsxRbEpisodeStats {
  uint32_t opened, extended, followed, committed, aborted, nacked;
  uint32_t seal_rows_differ;
  uint32_t dropped_malformed, dropped_stale;
  uint32_t follow_resims;   /* followed episodes re-simulated here */
  uint32_t follow_unloaded; /* followed from the records: no snapshot at or before the load tick */
  uint32_t realigned;       /* re-simulations from an abort's or a refusal's realignment tick */
  uint32_t seal_holes;      /* posts held for a hole in a followed episode's seal rows */
  uint32_t yielded, won;    /* episodes opened at once: ours given up, the peer's dropped */
  uint32_t hold_capped;     /* tip holds committed by a time cap, not by being quiet */
  uint32_t light_tips;      /* own episodes begun with the light-tip recommendation */
  uint32_t resigned;        /* corrections whose fresh inputs re-sealed the open episode's rows */
} PsxRbEpisodeStats;

void psx_rb_episode_reset(const PsxRbEpisodeOps *ops);
/* The ticks start again (a synchronised load): open and followed episodes
   end without a message; the epoch counter, the boot gate and the counts
   stay. */
void psx_rb_episode_restart(void);
/* What a rewind of the local seat did with the open episode. */
enum {
  PSX_RB_REWIND_OPENED = 0,   /* a fresh episode opened: re-simulate from its load */
  PSX_RB_REWIND_EXTENDED = 1, /* the open one grew and re-simulates now */
  PSX_RB_REWIND_ABSORBED = 2  /* the open one took the correction in: nothing is re-simulated now, the
                                 corrected tick stays unconfirmed (a hold re-simulates it on release) */
};
/* A rewind of the local seat (`target` the newest tick run): opens an
   episode or, while the open one verifies or holds at its tip, extends it
   to `target` (at most 64 ticks from its load tick). A verifying episode
   re-simulates at once; a holding one defers the re-simulation to its
   release ("morvathen: rb tip-extend rereplay DEFER ..."), which re-simulates
   from the earliest corrected tick instead of committing. A correction at
   or before the episode's load tick, of another corrected seat, past the
   span ("SPAN CAP") or in the movie's lockstep window is not taken in: a
   hold commits (verified through its target), a verifying episode is given
   up, and a fresh one opens (with a key frame where its ticks need one).
   After the peer committed the episode below its target the extension is
   refused and the hold commits there. */
int psx_rb_episode_rewind(uint32_t mismatch, uint32_t load, uint32_t target, int corrected_seat);
/* The rewind's re-simulation reached its target. */
void psx_rb_episode_replayed(void);
/* Follows a peer's BEGIN kept while another episode was open, once none is
   (the pump does so too). */
void psx_rb_episode_apply_stashed_begin(void);
/* A rewind that could not be made ends the open episode (ABORT). */
void psx_rb_episode_abandon(const char *why);
/* Once per admission poll and finished frame: takes the peers' episode
   messages, posts digests of targets now final, runs the release decision
   of our tip hold (a cap's commit logs "morvathen: rb tip-hold %s CAP %u —
   commit through=%u ..." first; every commit of a hold "morvathen: rb
   episode commit through=%u (tip-hold)"; a deferred re-simulation is made
   instead) and re-announces what the peer has not answered yet. */
void psx_rb_episode_pump(void);
/* 1 while an abort's rewind cooldown holds local rewinds back (they wait
   and are made once it ends). */
int psx_rb_episode_rewind_suppressed(void);
/* The boot digest gate: 1 holds tick 1 (tick-0 digests missing or unequal). */
int psx_rb_episode_boot_hold(void);
void psx_rb_episode_stats(PsxRbEpisodeStats *out);
/* The own episode's phase (RB_REPLAY, RB_VERIFY, RB_TIP_HOLD; 0 none) and
   whether a peer's episode is followed. */
int psx_rb_episode_own_phase(void);
int psx_rb_episode_following(void);
/* What follows our verified episode (the ownership chain decides): the tip
   hold ("morvathen: rb tip-hold through=%u until=%u invent_slack=%u"; a
   hold re-entered after a raise keeps its entry time and coalesced
   extensions); or the commit through its target, telling the peer `sends`
   times (a hold's commit tells it 3 times; with no episode open, only the
   agreed watermark rises to `tip`). */
void psx_rb_episode_hold_verified(void);
void psx_rb_episode_commit_through(uint32_t tip, uint32_t sends);
/* The agreed watermark follows the digest agreement to the newest interval
   snapshot it confirms (advertised); nothing while our episode is open. */
void advance_agreed_watermark_from_hc(void);
/* Admission of live tick `tick` while our episode holds at its tip: past
   its target and the seal slack, the tip-hold gate's stall tag while a
   remote input is missing or a button is held; null admits. */
const char *psx_rb_episode_tip_hold_gate(uint32_t tick);
/* The highest tick the peer advertised its states agree through. */
uint32_t psx_rb_episode_peer_resolved(void);
/* 1 while a load ceiling at tick `t` waits for the peer's resolved tick to
   reach it (the peer-resolved gate); 0 outside a match. */
int psx_rb_episode_peer_gate_blocks(uint32_t t);
/* 1 while the tip-hold agreed holdoff (since our last tip hold committed)
   runs. */
int psx_rb_episode_tip_hold_holdoff(void);
/* Arms the peer-resolved gate again (a new tick advertised to the peer). */
void psx_rb_episode_peer_gate_rearm(void);
/* 1 and our held episode's target while it holds at its tip. */
int psx_rb_episode_hold_target(uint32_t *target);
/* Our held episode grows to `target` on inputs that arrived (no tick run so
   far changes; `seat`'s input changes at `edge`): announced again, it
   verifies at the new target (an extension coalesced into the hold). 0
   when it does not hold, is a key-frame episode, would grow past 64 ticks
   or defers a re-simulation. */
int psx_rb_episode_hold_raise(uint32_t edge, uint32_t target, int seat);
/* The re-simulating episode: 1 ours, 2 a followed one (`cap` its target),
   0 none; its load tick in `load`. */
int psx_rb_episode_span(uint32_t *load, uint32_t *cap);
/* Our re-simulating episode grows to `target` (announced again); 0 when it
   cannot. */
int psx_rb_episode_extend(uint32_t target);
/* The engine record of our own episode (its phase, span, sealed rows and
   resolved-through tick); null outside a rollback match. */
VoskRollback *psx_rb_episode_engine(void);

#ifdef __cplusplus
}
#endif

#endif

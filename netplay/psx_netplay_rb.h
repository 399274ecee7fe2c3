/* Rollback netplay: the driver of a two-seat match that runs ahead of the
   peer's inputs and rewinds on a wrong prediction, and its snapshots: the
   ring of raw machine images keyed by tick that a rollback rewinds to, the
   policy that decides which frame ends to keep (a sparse interval grid, a
   dense window at the tip, every tick while re-simulating or while movie
   media make episodes risky), and the save and load of those images at the
   machine's safe points. Main thread only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_RB_H
#define MORV_NETPLAY_PSX_NETPLAY_RB_H

#include <stddef.h>
#include <stdint.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_NETPLAY_RB_RING_DEPTH 40u

/* The match driver (the session driver calls it in a rollback match).
   Start: resets it and logs "morvathen: netplay rollback prediction=%d
   delay=%d". Shutdown logs the match's rewinds and frees the ring. */
int psx_netplay_rb_start(void);
void psx_netplay_rb_shutdown(void);
int psx_netplay_rb_running(void);
/* A synchronised load was applied and the session's ticks start again from
   0: the tick records, snapshots and open episodes of the match before it
   are dropped (the counts stay). */
void psx_netplay_rb_restart_after_load(void);
/* Ends the driver without a match line: the peer plays lockstep. */
void psx_netplay_rb_fall_back(void);
/* 1 while a rewind's load waits or its re-simulated ticks run (nothing of
   them is to be presented or paced). */
int psx_netplay_rb_is_resimulating(void);
uint32_t psx_netplay_rb_rewinds(void);
/* An episode of this seat or a followed one is open; this seat's episode
   holds at its tip; episodes begun; ticks re-simulated in all. */
int psx_netplay_rb_active(void);
int psx_netplay_rb_tip_holding(void);
/* While this seat's episode holds at its tip: nonzero blocks the hold's
   quiet release (the wire shows an input change the hold could not take
   in) and restarts its quiet period; zero lifts the block. Nothing
   otherwise. */
void psx_netplay_rb_tip_hold_block_quiet(int flag);
uint32_t psx_netplay_rb_episode_count(void);
uint64_t psx_netplay_rb_replay_ticks_total(void);
/* Admission of the session's simulation tick: a re-simulated tick, or a live
   one on the local input and the peer's real or predicted one (predictions
   stay within the prediction window). 1 when the tick may run; a wrong
   prediction seen here starts a rewind (the frames up to the next safe point
   run and are replaced), or, during an abort's rewind cooldown or while no
   snapshot the digest exchange proved serves, keeps its tick unconfirmed
   until the cooldown ends or one does ("rb rewind t=%u waits for the
   digest agreement"); a mismatch that leaves the re-simulation span first
   is not rewound ("found no proven snapshot"). While this seat's episode holds
   at its tip, a tick past its target and seal slack waits for real inputs
   with no button held (stall "tip_hold_remote", "tip_hold_buttons"), unless
   the peer's inputs that arrived past the target change within the runway:
   then the held episode grows to take them in (a change it cannot take in
   blocks its quiet release). */
int psx_netplay_rb_poll_admit(uint32_t tick);
/* Re-simulates from the snapshot of `tick` (a key frame just installed);
   0 when it cannot. */
int psx_netplay_rb_resimulate_from(uint32_t tick);
/* The finish of an admitted tick: its digest, the session's advance, the
   policy's snapshot, and the digests of ticks now final. */
void psx_netplay_rb_finish_frame(void);
/* The highest tick T such that every seat's real input is there for every
   tick from `start` through T (at most 127 past it); start - 1 (0 for 0)
   when `start` itself is not confirmed. */
uint32_t psx_netplay_rb_confirmed_frontier(uint32_t start);
/* 1 when the peer's real input of `tick` is held. */
int psx_netplay_rb_peer_input_held(uint32_t tick);
/* Opens an episode of this seat at `mismatch` (corrected seat `seat`) and
   rewinds to its load tick: the newest snapshot before the mismatch (below
   the fork cap; an ownership chain's tip). 1 when opened or extended; 0
   when no snapshot serves or a re-simulation runs. */
int psx_netplay_rb_begin_rewind(uint32_t mismatch, int32_t seat);
/* 1 and the re-simulation's target while one runs (its load applied). */
int psx_netplay_rb_replay_target(uint32_t *target);
/* Raises the running re-simulation's target (ours announced again); its
   ticks past the newest run so far take their local inputs as live ones do.
   0 when it cannot grow there. */
int psx_netplay_rb_replay_extend(uint32_t target);

/* Creates the ring (depth 40) and empties the policy's state; 0 with
   "morvathen: rb snap ring create FAILED — rewind disabled" when it cannot. */
int psx_netplay_rb_snap_begin(uint32_t bios_id, uint32_t entry_pc);
/* Frees the ring and every pending request; idempotent. */
void psx_netplay_rb_snap_end(void);

/* PSX_NET_SNAP_INTERVAL (1..32, default 16) and PSX_NET_SNAP_DENSE (0..24,
   default 8), read on first use and latched for the process. */
uint32_t psx_netplay_rb_snap_interval(void);
uint32_t psx_netplay_rb_snap_dense(void);

/* Once per finished frame with the simulation tick: records or declines a
   pending save of the frame's end state. */
void psx_netplay_rb_request_snap(uint32_t tick);
/* Enters a dense tick, freeing the oldest dense snapshots beyond the window. */
void tip_dense_push(uint32_t tick);
/* 1 and the tick while a save is pending. */
int psx_netplay_rb_pending_save(uint32_t *tick);

/* A resumable address for a snapshot of the machine now (0 when none):
   the hint, else the CPU's resume address. Exception vectors are never
   chosen; at tick 0 only the BIOS ROM window is. */
uint32_t pick_snap_resume_pc(const CPUState *cpu, uint32_t hint, uint32_t tick);
/* At a safe point whose resume address is `resume_pc`: carries out the
   pending save; 1 when a snapshot was stored. */
int psx_netplay_rb_snap_poll(CPUState *cpu, uint32_t resume_pc);
/* At a safe point: applies the snapshot of `tick` to the machine without
   resuming (the caller stages the tick's inputs, then resumes the guest at
   cpu->pc). 1 when applied; 0 (machine untouched) when absent or refused. */
int psx_netplay_rb_snap_apply(CPUState *cpu, uint32_t tick);

int psx_netplay_rb_snap_count(void);
int psx_netplay_rb_snap_has(uint32_t tick);
/* Bytes of image the ring holds. */
size_t psx_netplay_rb_snap_resident_bytes(void);

#ifdef __cplusplus
}
#endif

#endif

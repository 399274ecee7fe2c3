/* Following a peer's rollback episode: the decisions taken on a peer's
   RB_SYNC BEGIN before it is followed. Two seats that opened episodes at once
   resolve it by seat (the lower seat wins; the other yields while its own
   episode is still unanswered); a BEGIN of the epoch last committed, or
   loading below the agreed watermark, is a zombie and refused; one that
   arrives while another episode is open is kept (one, the newest) and taken
   once the seat is idle; one whose load tick is not in the snapshot ring, or
   lies past the confirmed frontier, is refused. A refusal is an RB_SYNC
   NACK carrying how far this seat is agreed; the last one is retransmitted
   by the pump up to 24 sends in all, and repeated refusals of one epoch and
   load tick are logged once per 32. Plain records and pure functions where
   possible; main thread only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_RB_FOLLOW_H
#define MORV_NETPLAY_PSX_NETPLAY_RB_FOLLOW_H

#include <stddef.h>
#include <stdint.h>

#include "netplay/psx_netplay_rb_wire.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_RB_FOLLOW_NACK_SENDS 24u
#define PSX_RB_FOLLOW_REFUSE_EVERY 32u
#define PSX_RB_NO_EPOCH 0xFFFFFFFFu

/* Two episodes opened at once: ours (`ours`) is open and a peer's BEGIN of
   another epoch (`peer`) came. `unanswered`: ours still waits for the
   peer's baseline (it seals or exchanges baselines). */
enum { PSX_RB_TIE_GO_ON = 0, PSX_RB_TIE_YIELD = 1, PSX_RB_TIE_WIN = 2 };
int psx_rb_follow_tie_break(uint32_t ours, uint32_t peer, int unanswered);

/* The winner's drop line, "morvathen: rb tie-break WIN our epoch=%u over peer
   epoch=%u (slot %u beats %u) — drop"; repeats of one pair of epochs are
   counted and reported before the next pair's line. */
typedef struct PsxRbTieBreakLog {
  uint32_t ours, peer, repeats;
  int32_t any;
} PsxRbTieBreakLog;
void psx_rb_follow_log_win(PsxRbTieBreakLog *l, uint32_t ours, uint32_t peer);

/* With no episode open: the refusal reason of a zombie BEGIN into `buf`
   ("already committed (zombie epoch)", "behind agreed tip=%u (zombie
   load)"); 0 when it is none. */
int psx_rb_follow_zombie(uint32_t epoch, uint32_t load, uint32_t last_commit_epoch, int agreed_valid,
                         uint32_t agreed_through, char *buf, size_t n);

/* One BEGIN kept while another episode is open; a newer one overwrites it.
   Stashing logs "morvathen: rb BEGIN stashed epoch=%u load=%u target=%u
   (local episode still active — apply when idle)" once until it is taken. */
typedef struct PsxRbBeginStash {
  int32_t valid, logged;
  PsxRbSyncMsg msg;
} PsxRbBeginStash;
void psx_rb_follow_stash(PsxRbBeginStash *s, const PsxRbSyncMsg *m);
/* Drops a stashed BEGIN of `epoch`. */
void psx_rb_follow_stash_drop(PsxRbBeginStash *s, uint32_t epoch);
/* Takes the stash: 1 with the BEGIN in `*out` ("morvathen: rb BEGIN unstash
   epoch=%u load=%u target=%u"); 0 when empty or of the last committed
   epoch (then dropped). */
int psx_rb_follow_unstash(PsxRbBeginStash *s, uint32_t last_commit_epoch, PsxRbSyncMsg *out);

/* Refusal lines: a refusal of the (epoch, load) of the previous one only
   counts, every 32nd logs "morvathen: rb follow REFUSED (+%u similar
   epoch=%u load=%u)%s%s"; another pair reports the old count first, then
   logs "morvathen: rb follow REFUSED epoch=%u load=%u — %s" when the reason
   is not empty. 1 when the refusal was newly logged. */
typedef struct PsxRbRefuseLog {
  uint32_t epoch, load, repeats;
  int32_t any;
} PsxRbRefuseLog;
int psx_rb_follow_refuse_log(PsxRbRefuseLog *l, uint32_t epoch, uint32_t load, const char *reason);

/* The refusal being retransmitted. */
typedef struct PsxRbFollowNack {
  int32_t pending;
  uint32_t epoch, mismatch, load, target;
  int32_t seat;
  uint32_t sends;
} PsxRbFollowNack;
/* Stores a refusal as the pending one (sends 0); 0 when one of the same
   epoch and load tick is pending already. */
int psx_rb_follow_nack_store(PsxRbFollowNack *n, uint32_t epoch, uint32_t mismatch, uint32_t load, uint32_t target,
                             int32_t seat);
/* One retransmission due now: 1 and counted while pending and under 24
   sends; reaching 24 ends it. */
int psx_rb_follow_nack_due(PsxRbFollowNack *n);

/* What the frontier checks read. */
typedef struct PsxRbFollowFrontierView {
  int32_t agreed_valid;
  uint32_t agreed_through;
  int32_t hc_confirmed; /* the digest agreement holds through hc_through */
  uint32_t hc_through;
  uint32_t ring_count, ring_oldest;
  uint32_t resolved_through; /* highest tick every seat's input is real for here */
} PsxRbFollowFrontierView;
/* The frontier a NACK reports: the agreed through tick when valid and not
   below the ring's oldest tick, else the agreement's through tick when
   confirmed and not below it, else 0. */
uint32_t psx_rb_follow_nack_frontier(const PsxRbFollowFrontierView *v);
/* The confirmed frontier a load tick may not pass, or 0 when the check is
   skipped (no watermark nor agreement, or the ring starts above it). */
uint32_t psx_rb_follow_load_frontier(const PsxRbFollowFrontierView *v);

/* The snapshot check: 1 follows (the ring holds the load tick), 2 follows
   from a state not in the ring (an ownership chain's pinned tip at the
   agreed through tick, or a key-frame episode with key frames on), 0
   refuses. */
typedef struct PsxRbFollowSnapView {
  int32_t ring_has_load;
  int32_t skip_snap; /* the next episode may start from the pinned tip */
  int32_t agreed_valid;
  uint32_t agreed_through, load;
  int32_t media_kf_on; /* media key frames switched on */
  int32_t kf_episode;  /* a media or healing key-frame episode */
} PsxRbFollowSnapView;
int psx_rb_follow_snap_check(const PsxRbFollowSnapView *v);

/* The follower's state in a match: the stash, the pending refusal and the
   logs. Reset with the episodes. */
typedef struct PsxRbFollowState {
  PsxRbBeginStash stash;
  PsxRbFollowNack nack;
  PsxRbRefuseLog refused;
  PsxRbTieBreakLog won;
  uint32_t last_commit_epoch;
} PsxRbFollowState;
extern PsxRbFollowState g_rb_follow;
void psx_rb_follow_reset(void);

/* The frontier view of the machine now (agreed watermark, digest
   agreement, ring) with the given resolved-through tick. */
PsxRbFollowFrontierView psx_rb_follow_view(uint32_t resolved_through);
/* Sends one RB_SYNC NACK (frontier in the target field, seat 0 when
   negative); with `log`, "morvathen: rb follow NACK epoch=%u load=%u
   frontier=%u". */
void send_follow_nack(uint32_t epoch, uint32_t mismatch, uint32_t load, int32_t seat, int log);
/* Refuses a BEGIN with the suppressed refusal line and one NACK, stored for
   retransmission; 0 when the same refusal is pending already (nothing
   sent). */
int follow_refuse_nack(uint32_t epoch, uint32_t mismatch, uint32_t load, uint32_t target, uint32_t seat,
                        const char *reason);
/* Refuses a BEGIN whose refusal line the caller wrote: stored and sent at
   once with its NACK line (the gates of movies, snapshots and the frontier). */
void follow_refuse_now(uint32_t epoch, uint32_t mismatch, uint32_t load, uint32_t target, uint32_t seat);
/* The pump's retransmission of the pending refusal, one copy per call. */
void psx_rb_follow_pump(void);

#ifdef __cplusplus
}
#endif

#endif

/* The rollback episodes' own record and the functions their files share;
   internal to the episode engine (psx_netplay_rb_episode*.cpp). Main thread only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_RB_EPISODE_IMPL_H
#define MORV_NETPLAY_PSX_NETPLAY_RB_EPISODE_IMPL_H

#include <stdint.h>

#include "util/host_clock.h"
#include "net/vosk_rollback.h"
#include "netplay/psx_netplay.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_abort.h"
#include "netplay/psx_netplay_rb_agreed.h"
#include "netplay/psx_netplay_rb_episode.h"
#include "netplay/psx_netplay_rb_follow.h"
#include "netplay/psx_netplay_rb_media.h"
#include "netplay/psx_netplay_rb_owner.h"
#include "netplay/psx_netplay_rb_peer_gate.h"
#include "netplay/psx_netplay_rb_pin.h"
#include "netplay/psx_netplay_rb_rtt.h"
#include "netplay/psx_netplay_rb_seal.h"
#include "netplay/psx_netplay_rb_state.h"
#include "netplay/psx_netplay_rb_tiphold.h"
#include "netplay/psx_netplay_rb_wire.h"
#include "netplay/psx_netplay_sched.h"
#include "netplay/psx_netplay_state.h"

namespace psx_rb_ep {

constexpr uint32_t kExtendSpan = 64;    // the longest episode an extension may make
constexpr uint32_t kAnnounceTicks = 6;  // an unanswered episode is announced again this often
constexpr uint64_t kBootRexmitMs = 100;

enum { kClosed = 0, kReplay = RB_REPLAY, kVerify = RB_VERIFY, kHold = RB_TIP_HOLD };

struct Digest {
  int valid;
  uint32_t core, av, aux;  // av and aux 0: not measured
};

// A tip hold of our episode. An extension that re-simulates nothing takes
// the episode out of the hold to verify its new target; the hold it
// re-enters then is the same one (its entry time, coalesced extensions and
// `until` stay). A re-simulation ends it.
struct Hold {
  uint64_t enter_ms;  // 0: no hold
  uint64_t quiet_t0_ms;
  uint32_t until;       // a quiet hold commits at once once the simulation passed it
  uint32_t coalesce_n;  // extensions taken into the hold
  int block_quiet;
  uint32_t noted[PSX_RB_TIP_HOLD_NOTE_DEFER_PEER + 1];  // per waiting line, the target it was written for
};

struct Own {
  uint32_t epoch, mismatch, load, target;
  int corrected;
  uint8_t flags;
  int baseline_sent, post_sent;
  Digest local_post, peer_post, peer_baseline;
  uint32_t announced_at;
  uint64_t post_ms;  // when our post went out
  Hold hold;
  uint32_t extend_from;  // the target before the last extension; 0 none
  // A re-simulation a correction during the hold deferred to its release:
  // from the verified target `from`, the earliest corrected tick `mismatch`.
  struct {
    int pending;
    uint32_t from, mismatch;
  } rereplay;
  uint32_t reach;  // the furthest tick the hold's deferred extensions asked for
};

struct Follow {
  uint32_t epoch, load, target;
  int open, baseline_sent, post_sent;
  Digest peer_post, peer_baseline;
  int resimulated, hole_logged;
  uint64_t post_ms;
  int decided;        // what follows its verification was decided
  uint32_t mismatch;  // the first corrected tick its opener announced last
};

struct Episodes {
  PsxRbEpisodeOps ops;
  VoskRollback *rb;  // our own episode: its phase, span and sealed rows
  uint32_t counter;
  Own own;
  Follow follow;
  struct {
    int pending, committed;
    uint32_t tip;
  } follow_verified;  // a followed episode verified: the decision waits for an idle seat
  struct {
    uint32_t epoch, load;
    Digest digest;
  } stash;           // a baseline of a peer episode whose BEGIN has not arrived
  PsxRbSeals seals;  // of the followed episode, and stashed ones
  PsxRbCooldown cooldown;
  PsxRbAbortStreak streak;
  uint32_t peer_abort_epoch;  // the last peer ABORT taken; 0 none
  struct {
    uint32_t epoch, tick;
  } peer_commit;            // the last peer COMMIT of our own episode; epoch 0 none
  uint32_t refused_logged;  // the mismatch whose refusal after a peer COMMIT was logged
  uint32_t nack_floor;      // highest load tick a peer refused while ahead
  uint32_t peer_resolved, agreed_advances, resolved_accepts;
  PsxRbPeerGate peer_gate;  // of a ceiling above `peer_resolved`
  uint64_t holdoff_t0_ms;   // when our last tip hold committed; 0 none
  int boot_synced, boot_logged, boot_mismatch_logged;
  uint64_t boot_rexmit_ms;
  uint64_t boot_mismatch_ms;  // when the tick-0 digests below were first seen to differ; 0 none
  uint32_t boot_mismatch_local, boot_mismatch_peer;
  PsxRbEpisodeStats st;
};

extern Episodes ep;

static_assert(int(kReplay) == int(VOSK_RB_REPLAY) && int(kVerify) == int(VOSK_RB_VERIFY) &&
              int(kHold) == int(VOSK_RB_TIP_HOLD));

// The engine record of our own episode (psx_netplay_rb_episode_engine.cpp).
void engine_create();
void engine_destroy();
// Our episode's phase: kReplay, kVerify, kHold or kClosed.
int own_phase();
void own_end(uint32_t phase);

// Shared helpers (psx_netplay_rb_episode_common.cpp).
uint32_t now_tick();
uint64_t clock_ms();
int peer_seat();
PsxRbWireView view();
bool final_digest(uint32_t tick, PsxRbDigests *d);
const char *differing_part(const Digest &a, const Digest &b);
bool sparse(uint32_t n);
void drop(int verdict, const char *what);
void raise_agreed(uint32_t tick);
void send_sync(uint32_t epoch, uint32_t mismatch, uint32_t load, uint32_t target, int seat, int kind, uint8_t flags);
bool busy();
int ring_has(uint32_t tick, void *);
int peer_wire_has(uint32_t tick, void *);
uint32_t ring_newest(uint32_t live);
bool ring_serves(uint32_t load);
void cooldown(uint32_t ticks, const char *why);
bool realign_to(uint32_t tick, const char *why);
int compare(uint32_t tick, const Digest &peer, bool post, const char **part);
void send_baseline(uint32_t epoch, uint32_t load, int *sent);
void send_post(uint32_t epoch, uint32_t target, int *sent, uint64_t *sent_ms, Digest *local);
uint32_t ran_through();
int32_t wire_buttons(int seat, uint32_t tick);

// Our own episode (psx_netplay_rb_episode_own.cpp).
void send_seal_rows(const Own &o);
void begin_own(Own &o);
void announce(Own &o);
void close_own(uint32_t cls, uint32_t realign, bool tell, const char *why, bool counted = true);
uint32_t pick_realign(int why, bool *walked);
void abort_own(int kind, const char *why);
void commit_own(uint32_t sends, uint32_t through);

// The peer's messages (psx_netplay_rb_episode_intake.cpp).
void drain_resolved();
void take_nack(const PsxRbSyncMsg &m);
void take_abort(const PsxRbSyncMsg &m);
void take_own_commit(const PsxRbSyncMsg &m);
void take_sync(const PsxRbSyncMsg &m);
void drain_sync();
void drain_seal();
void drain_baseline();
void drain_post();

// The followed episode (psx_netplay_rb_episode_follower.cpp).
void refuse(const PsxRbSyncMsg &m, const char *reason, bool close);
void refuse_now(const PsxRbSyncMsg &m);
void follow_resimulate(const PsxRbSyncMsg &m);
void give_up_follow(uint32_t cls, const char *why);
void follow_extend(const PsxRbSyncMsg &m);
void check_rows(uint32_t epoch, uint32_t base, uint32_t first, const VoskInputFrame *rows, uint32_t count);
void unstash_rows(const PsxRbSealBlock *b, uint32_t slot, void *);
void follow_verified(Follow &f, bool committed);
void decide_followed();
bool open_besides(uint32_t epoch);
bool settle_dual(const PsxRbSyncMsg &m);
bool load_admissible(const PsxRbSyncMsg &m, int &kf_episode);
void begin_follower(const PsxRbSyncMsg &m);
void apply_stashed_begin();
void step_follow();

// The tip hold (psx_netplay_rb_episode_hold.cpp).
void advertise_hold_tip(const Own &o);
void finalize_hold();
void hold_note_extension(uint32_t new_target);
bool flush_tip_hold_deferred_rereplay();
void commit_hold();
bool wire_pending_release(uint32_t tick);
bool release_hold();

// Stepping and extending our episode (psx_netplay_rb_episode_step.cpp).
uint32_t abandon_commit_tick(uint32_t c);
bool maybe_abandon_tip_extend();
void step_own();
void grow_own(Own &o, uint32_t target, int phase);
int extend_own(uint32_t mismatch, uint32_t newest, int seat, const char **why);

}  // namespace psx_rb_ep

#endif

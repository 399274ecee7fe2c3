/* What follows a verified rollback episode of this seat: the ownership
   chain. When every seat's inputs are confirmed far past the verified tip,
   the episode commits at once (no tip hold) and seat 0 opens the next
   episode from the tip to re-simulate and verify the confirmed ticks after
   it: seat 0 owns the catch-up, the other seats follow its BEGIN. A chain
   has a budget of hops and ticks, and once it went back to live no new
   chain starts for a window of ticks and milliseconds. A frontier just past
   the tip goes live at once; none past it holds at the tip. A seat that
   followed the verified episode decides too: its opener commits, and seat 0
   takes the catch-up over when seat 1's episode verified. A light episode
   re-opened after a peer refused ours while ahead, and an episode that healed
   a post-movie fork with a key frame, go live at once. While an episode
   re-simulates, its target grows with the confirmed frontier. Main thread
   only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_RB_OWNER_H
#define MORV_NETPLAY_PSX_NETPLAY_RB_OWNER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Switches, read on every use; values out of range or unparsable take the
   default. PSX_RB_CHAIN_MIN_AHEAD 1..64 (6, or delay - 1 from a delay of 8);
   PSX_RB_CHAIN_MAX_HOPS 0..64, 0 no limit (1 during a movie, else 2);
   PSX_RB_CHAIN_MAX_TICKS 1..512 (8 during a movie, else 48);
   PSX_RB_CHAIN_SUPPRESS_TICKS 0..256, 0 no tick bound (48);
   PSX_RB_CHAIN_SUPPRESS_MS 0..5000, 0 no time bound (800). */
uint32_t psx_rb_chain_min_ahead(int32_t delay);
uint32_t psx_rb_chain_max_hops(int movie);
uint32_t psx_rb_chain_max_ticks(int movie);
uint32_t psx_rb_chain_suppress_ticks(void);
uint32_t psx_rb_chain_suppress_ms(void);

typedef struct PsxRbChain {
  int32_t chain;           /* set while a chained episode is being begun */
  uint32_t chain_frontier; /* its frontier, while set */
  uint32_t hops;           /* chained episodes since the chain began */
  uint32_t origin_tip;     /* the tip where it began; 0 none */
  uint32_t suppress_until_tip; /* no chain before this tip; 0 none */
  uint64_t suppress_until_ms;  /* no chain before this time; 0 none */
  int32_t skip_snap;       /* the pin holds the last hop's tip */
  /* A peer refused our episode while ahead: the next local episode loads at
     its frontier (`force_load`, 0 none; only above `nack_floor`) and is a
     light one (`light`) of at most PSX_RB_LIGHT_DEPTH ticks. */
  uint32_t force_load, nack_floor;
  int32_t light;
} PsxRbChain;

#define PSX_RB_LIGHT_DEPTH 4u

enum {
  PSX_RB_OWN_TIP_HOLD = 0,   /* no input confirmed past the tip, or none past the machine's tip */
  PSX_RB_OWN_LIVE_AHEAD = 1, /* confirmed up to min_ahead past it: live */
  PSX_RB_OWN_SUPPRESS = 2,   /* a chain would start inside the window: live */
  PSX_RB_OWN_BUDGET = 3,     /* the chain used its hops or ticks: live */
  PSX_RB_OWN_CHAIN = 4,      /* commit and open the next episode */
  PSX_RB_OWN_LIGHT = 5,      /* a light re-open after a peer-ahead refusal: live */
  PSX_RB_OWN_HEAL = 6        /* a post-movie heal key-frame episode: live */
};

typedef struct PsxRbOwnPlan {
  int32_t verdict;
  uint32_t span;               /* tip - origin, 0 without an origin */
  uint32_t suppress_until_tip; /* the tick bound in force (the SUPPRESS line) */
} PsxRbOwnPlan;

/* The decision for tip `tip` with confirmed frontier `frontier` at `now_ms`,
   the machine having run through `ran_through`: the live simulation runs on
   while an episode verifies, so a frontier up to min_ahead past the tip goes
   live only when it also lies past the machine's tip (no tick run or about
   to run waits for a correction); otherwise the tip hold absorbs the
   corrections. A suppression bound that has expired is cleared on the way. */
PsxRbOwnPlan psx_rb_ownership_plan(PsxRbChain *c, uint32_t tip, uint32_t frontier, uint32_t ran_through,
                                   uint64_t now_ms, uint32_t min_ahead, uint32_t max_hops, uint32_t max_ticks);
/* The whole decision after an episode verified: our own (`own`) light
   re-open goes live first (its mark is taken), then a heal key-frame
   episode (`heal`), then the plan above. */
PsxRbOwnPlan psx_rb_ownership_decide(PsxRbChain *c, int own, int heal, uint32_t tip, uint32_t frontier,
                                     uint32_t ran_through, uint64_t now_ms, uint32_t min_ahead, uint32_t max_hops,
                                     uint32_t max_ticks);
/* The window after an exit to live: until tip + ticks (0: no tick bound) and
   now + ms (0: no time bound; 1 when the sum is 0). */
void psx_rb_chain_suppress(PsxRbChain *c, uint32_t tip, uint64_t now_ms, uint32_t ticks, uint32_t ms);
/* Forgets the chain's hops and origin. */
void psx_rb_chain_reset(PsxRbChain *c);
/* Only seat 0 (or a seat not known, negative) opens the next hop. */
int psx_rb_ownership_opens_hop(int32_t local_seat);
/* The seat a hop corrects: 1 for seat 0 (or unknown), else 0; the local
   seat itself with fewer than two seats. */
int32_t psx_rb_ownership_other_seat(int32_t local_seat, int32_t seats);
/* The target a re-simulating episode (target `target`, seal base
   `seal_base`, cap `cap`, 0 none) grows to at simulation tick `sim` with
   confirmed frontier `frontier`: min(frontier, seal base + 23), lowered to
   the cap; 0 when it does not grow. */
uint32_t psx_rb_ownership_step_target(uint32_t target, uint32_t sim, uint32_t frontier, uint32_t seal_base,
                                      uint32_t cap);

/* A local episode about to begin: its mismatch, load and target ticks. */
typedef struct PsxRbBeginShape {
  uint32_t mismatch, load, target;
} PsxRbBeginShape;
/* The mismatch tick of the light re-open: max(live, frontier + 1). */
uint32_t psx_rb_peer_ahead_mismatch(uint32_t live, uint32_t frontier);
/* Applies a forced load `force` to `s`: it replaces the load tick when it
   lies below the mismatch, above `floor` and `loadable` (the ring holds it,
   or the agreed watermark is at it); the target is then cut to load + 4 and
   the mismatch into load + 1 .. target. 1 forced, 0 not forced (`s` as it
   was), -1 forced but no tick past the load to re-simulate. */
int psx_rb_peer_ahead_shape(uint32_t force, uint32_t floor, int loadable, PsxRbBeginShape *s);

/* The chain of the running match. */
const PsxRbChain *psx_rb_ownership_chain(void);
void psx_rb_ownership_reset(void);

/* After this seat's episode verified at `tip` (both seats' digests of the
   tip equal): live, tip hold or the next hop of the chain. */
void ownership_on_post_match(uint32_t tip);
/* After a followed episode verified at `tip` (its post matched ours, or its
   opener committed it: `committed`): the same decision, but the opener
   commits; as seat 0 this seat opens the chain's next hop. */
void ownership_on_follow_verified(uint32_t tip, int committed);
/* Commits through `tip` and goes live without a tip hold, logging "morvathen:
   rb ownership Live tip=%u frontier=%u (%s) — no TipHold"; with `suppress`
   opens the window in which no chain starts. */
void ownership_exit_to_live(uint32_t tip, uint32_t frontier, const char *reason, int suppress);
/* At the end of every re-simulated frame: extends the re-simulating episode
   toward the confirmed frontier (not a light one). */
void psx_netplay_rb_ownership_step(void);

/* A peer refused our episode while ahead, confirmed through `frontier`
   (`floor` the highest load tick refused so): re-opens a light episode
   loading there, logging "morvathen: rb peer-ahead light reopen mismatch=%u
   load=%u depth≤%u", or "morvathen: rb peer-ahead light reopen deferred
   (begin refused)" and 0 when it could not begin. */
int psx_rb_ownership_peer_ahead_reopen(uint32_t live, uint32_t frontier, uint32_t floor, int32_t seat);
/* The begin of a local episode: applies the forced load to `s` (see
   psx_rb_peer_ahead_shape; its lines are logged here); a forced one marks
   the episode light and ends the chain. 0 refuses the begin. */
int psx_rb_ownership_shape_begin(PsxRbBeginShape *s, int loadable);
/* The forced load in wait, 0 none. */
uint32_t psx_rb_ownership_force_load(void);
/* Our open episode ended without a commit (aborted): it is no longer light. */
void psx_rb_ownership_episode_aborted(void);

#ifdef __cplusplus
}
#endif

#endif

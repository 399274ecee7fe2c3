/* The record of one rollback episode: its phase and identity, the sealed
   input table of its span (a row per tick and seat, with a mask per seat of
   the rows known to be real input), the resolved-through watermark that
   outlives episodes, the light-tip recommendation and a small event queue.
   The engine sends nothing and never touches the machine: the netplay host
   decides every transition and records it here. Of its callbacks only
   `get_input_row` is called. A null engine makes every operation do nothing
   and return 0. Main thread only; no allocation after creation. */
#ifndef MORV_NET_VOSK_ROLLBACK_H
#define MORV_NET_VOSK_ROLLBACK_H

#include <stdint.h>

#include "net/vosk_input_contract.h"
#include "net/vosk_input_hist.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VOSK_RB_MAX_DEPTH 64u
#define VOSK_RB_MAX_SEATS 8u
#define VOSK_RB_EVENTS 8u
#define VOSK_RB_EVENT_BYTES 28u
#define VOSK_RB_CORR_LIGHT_TIP 0x01u

/* Copied at creation and normalised there. */
typedef struct VoskRollbackConfig {
  uint32_t local_seat;          /* `seats` makes an observer */
  uint32_t input_delay;         /* stored, never read */
  uint32_t max_depth;           /* 1..64; anything else 64 */
  uint32_t seats;               /* 0 -> 2, above 8 -> 8 */
  uint32_t tip_runway;          /* at most 32 */
  uint32_t tip_seal_slack;      /* added to a suggested target: at most 8; 2 by default with a runway */
  uint32_t light_tip_max_depth; /* 0 -> 16, at most 32 */
  uint32_t seat_mask;           /* a bit per occupied seat; 0 all */
} VoskRollbackConfig;

/* Fourteen slots, in order; slots 8-14 (`contract`) are the input
   contract's hook table that the stick-replace decision hands on. */
typedef struct VoskRollbackCallbacks {
  void *user;
  int32_t (*save_state)(void *user, uint32_t tick);
  int32_t (*load_state)(void *user, uint32_t tick); /* required */
  int32_t (*advance_sim)(void *user);               /* required */
  uint32_t (*state_digest)(void *user);
  int (*hash_confirm_through)(void *user, uint32_t tick);
  int (*get_input_row)(void *user, uint32_t seat, uint32_t tick, VoskInputFrame *out); /* required */
  VoskInputContractHooks contract;
} VoskRollbackCallbacks;

typedef struct VoskRollbackBegin {
  uint32_t epoch_id; /* (episode counter << 3) | (originating seat & 7) */
  uint32_t mismatch_tick, load_tick, target_tick;
  int32_t corrected_seat; /* -1 none */
  uint8_t local_origin;
  uint8_t from_peer_notify; /* follows a peer's begin: its flags stay as they came */
  uint8_t corr_flags;       /* VOSK_RB_CORR_LIGHT_TIP */
  uint8_t reserved;
} VoskRollbackBegin;

typedef struct VoskRollbackEvent {
  uint8_t bytes[VOSK_RB_EVENT_BYTES];
} VoskRollbackEvent;

enum VoskRollbackPhase {
  VOSK_RB_LIVE = 0,
  VOSK_RB_SEAL = 1,
  VOSK_RB_BASELINE = 2,
  VOSK_RB_REPLAY = 3,
  VOSK_RB_VERIFY = 4,
  VOSK_RB_TIP_HOLD = 5,
  VOSK_RB_COMMIT = 6,
  VOSK_RB_ABORT = 7
};

typedef struct VoskRollback VoskRollback;

VoskRollback *vosk_rb_create(const VoskRollbackConfig *config, const VoskRollbackCallbacks *callbacks);
void vosk_rb_destroy(VoskRollback *rb);
/* Live, no episode; the resolved-through watermark stays. */
void vosk_rb_session_reset(VoskRollback *rb);
uint32_t vosk_rb_get_tip_runway(const VoskRollback *rb);
uint32_t vosk_rb_get_tip_seal_slack(const VoskRollback *rb);
uint32_t vosk_rb_get_light_tip_max_depth(const VoskRollback *rb); /* 16 for null */
int vosk_rb_is_observer(const VoskRollback *rb);

uint32_t vosk_rb_get_phase(const VoskRollback *rb);
int vosk_rb_is_active(const VoskRollback *rb);
int vosk_rb_is_resimulating(const VoskRollback *rb); /* baseline, replay or verify */
int vosk_rb_is_tip_holding(const VoskRollback *rb);
uint32_t vosk_rb_get_epoch_id(const VoskRollback *rb);
uint32_t vosk_rb_get_mismatch_tick(const VoskRollback *rb);
uint32_t vosk_rb_get_load_tick(const VoskRollback *rb);
uint32_t vosk_rb_get_target_tick(const VoskRollback *rb);
int32_t vosk_rb_get_corrected_slot(const VoskRollback *rb); /* -1 for null */
int vosk_rb_is_from_peer_notify(const VoskRollback *rb);
uint8_t vosk_rb_get_corr_flags(const VoskRollback *rb);
int vosk_rb_recommend_light_tip(const VoskRollback *rb);

/* max(mismatch, other) plus the seal slack unless that overflows. */
uint32_t vosk_rb_suggest_target(const VoskRollback *rb, uint32_t mismatch, uint32_t other);
/* A span of at most `max_depth` ticks from at or after the resolved tick
   (with none resolved: under 3 ticks). */
int vosk_rb_is_light_tip_candidate_ex(uint32_t load, uint32_t target, uint32_t resolved, uint32_t max_depth);
int vosk_rb_is_light_tip_candidate(uint32_t load, uint32_t target, uint32_t resolved);
void vosk_rb_begin_episode(VoskRollback *rb, const VoskRollbackBegin *begin);
/* Seals load..target (under `max_depth` ticks, else stays unsealed). */
void vosk_rb_seal_inputs(VoskRollback *rb, uint32_t load, uint32_t target, uint32_t unused);
int vosk_rb_can_extend_target(const VoskRollback *rb, uint32_t target);
int vosk_rb_extend_target(VoskRollback *rb, uint32_t target);
int vosk_rb_enter_tip_hold(VoskRollback *rb);
/* Seals a seat's rows of ticks first..last again from `get_input_row`. */
int vosk_rb_resign_slot_range(VoskRollback *rb, uint32_t seat, uint32_t first, uint32_t last);
void vosk_rb_set_phase(VoskRollback *rb, uint32_t phase);
void vosk_rb_on_post_match(VoskRollback *rb);
void vosk_rb_on_post_diverge(VoskRollback *rb);
void vosk_rb_commit_promote_sealed(VoskRollback *rb);
/* The input contract's stick-replace decision (VOSK_STICK_*) with its
   default parameters and the callbacks' contract hooks. */
int vosk_rb_decide_stick_replace(const VoskRollback *rb, const VoskContractInput *predicted,
                                 const VoskContractInput *actual, uint8_t already_simulated);

int vosk_rb_inputs_sealed(const VoskRollback *rb);
int vosk_rb_tick_in_sealed_span(const VoskRollback *rb, uint32_t tick);
uint32_t vosk_rb_get_seal_span(const VoskRollback *rb);
uint32_t vosk_rb_get_seal_base_tick(const VoskRollback *rb);
/* Copies the row; its valid byte, 0 outside the sealed span. */
uint8_t vosk_rb_get_sealed_frame(const VoskRollback *rb, uint32_t seat, uint32_t tick, VoskInputFrame *out);
int vosk_rb_export_seal_rows_chunk(const VoskRollback *rb, uint32_t seat, uint32_t first, uint32_t max_rows,
                                   VoskInputFrame *out, uint32_t *count);
/* A peer's seal rows of the episode (`first` an index from the base tick);
   a higher peer target extends ours first, a lower one is refused. */
int vosk_rb_apply_peer_seal_rows(VoskRollback *rb, uint32_t epoch_id, uint32_t base, uint32_t peer_target,
                                 uint32_t seat, uint32_t first, const VoskInputFrame *rows, uint32_t count);
int vosk_rb_seat_row_authoritative(const VoskRollback *rb, uint32_t seat, uint32_t tick);
int vosk_rb_peer_seal_rows_complete(const VoskRollback *rb, uint32_t seat);
uint32_t vosk_rb_expected_peer_mask(const VoskRollback *rb);
int vosk_rb_all_peer_seal_rows_complete(const VoskRollback *rb);

uint32_t vosk_rb_resolved_through(const VoskRollback *rb);
void vosk_rb_set_peer_convergence(VoskRollback *rb, uint32_t tick);    /* raises only */
void vosk_rb_demote_resolved_through(VoskRollback *rb, uint32_t tick); /* lowers only */

/* At most seven events wait; one more is dropped. */
void vosk_rb_enqueue_event(VoskRollback *rb, const VoskRollbackEvent *event);
int vosk_rb_drain_next_event(VoskRollback *rb, VoskRollbackEvent *out);
int vosk_rb_has_pending_events(const VoskRollback *rb);

#ifdef __cplusplus
}
#endif

#endif

/*
 * Keeps the books of one rollback episode at a time: its tick range, the inputs fixed for it and
 * its phase. vosk_rb_begin_episode comes first, since it drops any earlier seal;
 * vosk_rb_seal_inputs then copies a row per tick and seat from the host's callback, and rows from
 * peers are merged over them. The caller drives the replay and reports its progress through the
 * phase functions. Finished episodes raise resolved_through, which later decides whether a
 * correction counts as a light tip. The event queue is independent of all this.
 */
#include "net/vosk_rollback.h"

#include <cstdlib>
#include <cstring>

struct VoskRollback {
  VoskRollbackConfig cfg;
  VoskRollbackCallbacks cb;
  uint32_t phase;
  // The current episode; its target_tick moves when the seal is made or extended.
  VoskRollbackBegin ep;
  VoskInputFrame *sealed_rows;  // max_depth x 8 rows
  // seal_span counts rows and seal_base_tick is the tick of row 0: a base of 100 with a span of 4
  // covers ticks 100 to 103.
  uint32_t seal_span, seal_base_tick;
  uint8_t sealed;
  // Bit i of a seat's entry says that row i came from a real input or from the peer itself. Only
  // the first 64 rows have a bit.
  uint64_t peer_row_mask[VOSK_RB_MAX_SEATS];
  uint32_t resolved_through;
  VoskRollbackEvent events[VOSK_RB_EVENTS];
  // Equal indices mean an empty queue, so one entry always stays unused.
  uint32_t event_head, event_tail;
};

namespace {

// The stride is VOSK_RB_MAX_SEATS whatever cfg.seats is, matching the allocation in
// vosk_rb_create. The caller must have checked both indices.
VoskInputFrame *row(const VoskRollback *rb, uint32_t index, uint32_t seat) {
  return &rb->sealed_rows[index * VOSK_RB_MAX_SEATS + seat];
}

bool in_span(const VoskRollback *rb, uint32_t tick) {
  // The lower bound is tested first so that the unsigned subtraction cannot wrap.
  return rb->sealed && tick >= rb->seal_base_tick && tick - rb->seal_base_tick < rb->seal_span;
}

// Only ever moves the mark up, so a late report of an older tick changes nothing.
void raise_resolved(VoskRollback *rb, uint32_t tick) {
  if (tick > rb->resolved_through) rb->resolved_through = tick;
}

// The row contents stay in memory, but readers check sealed first, so they are out of reach until
// the next seal.
void unseal(VoskRollback *rb) {
  rb->sealed = 0;
  rb->seal_span = 0;
  std::memset(rb->peer_row_mask, 0, sizeof rb->peer_row_mask);
}

// Seals the rows of indices first..last from the host's inputs: the local
// seat's whenever it has one, another seat's only when real (a mask bit).
void seal_rows(VoskRollback *rb, uint32_t first, uint32_t last) {
  for (uint32_t i = first; i <= last; i++) {
    const uint32_t tick = rb->seal_base_tick + i;
    for (uint32_t s = 0; s < rb->cfg.seats; s++) {
      VoskInputFrame *r = row(rb, i, s);
      *r = VoskInputFrame{};
      // A row left without input is invalid but still carries its tick.
      r->tick = tick;
      VoskInputFrame in{};
      if (!rb->cb.get_input_row(rb->cb.user, s, tick, &in)) continue;
      if (s == rb->cfg.local_seat) {
        *r = in;
      } else if (in.valid && !in.invented) {
        *r = in;
        if (i < 64) rb->peer_row_mask[s] |= uint64_t(1) << i;
      }
      // Copying the callback's frame also copied its tick field; the row's own position decides
      // the tick.
      r->tick = tick;
    }
  }
}

bool extendable(const VoskRollback *rb) {
  return rb->sealed && rb->phase != VOSK_RB_LIVE && rb->phase != VOSK_RB_COMMIT && rb->phase != VOSK_RB_ABORT;
}

// A target already covered needs no room. A new one must stay inside sealed_rows: with a base of
// 100 and a max_depth of 32 the last possible tick is 131.
bool fits(const VoskRollback *rb, uint32_t target) {
  return target <= rb->ep.target_tick ||
         (target >= rb->seal_base_tick && target - rb->seal_base_tick < rb->cfg.max_depth);
}

uint64_t span_bits(uint32_t span) {
  // Shifting a 64-bit value by 64 is undefined, hence the separate case. A span of 3 gives binary
  // 111.
  return span >= 64 ? ~uint64_t(0) : (uint64_t(1) << span) - 1;
}

}  // namespace

extern "C" {

VoskRollback *vosk_rb_create(const VoskRollbackConfig *config, const VoskRollbackCallbacks *callbacks) {
  if (!config || !callbacks || !callbacks->load_state || !callbacks->advance_sim || !callbacks->get_input_row)
    return nullptr;
  auto *rb = static_cast<VoskRollback *>(std::calloc(1, sizeof(VoskRollback)));
  if (!rb) return nullptr;
  rb->cfg = *config;
  rb->cb = *callbacks;
  // The limits are applied to the private copy, so the getters report the values in force and not
  // those the host passed in.
  VoskRollbackConfig &c = rb->cfg;
  if (c.max_depth < 1 || c.max_depth > VOSK_RB_MAX_DEPTH) c.max_depth = VOSK_RB_MAX_DEPTH;
  if (c.seats == 0) c.seats = 2;
  if (c.seats > VOSK_RB_MAX_SEATS) c.seats = VOSK_RB_MAX_SEATS;
  // A local seat equal to the seat count is allowed: it is an observer that owns no row. The test
  // must follow the clamping of seats.
  if (c.seats < c.local_seat) {
    std::free(rb);
    return nullptr;
  }
  if (c.tip_runway > 32) c.tip_runway = 32;
  // All ones asks for no slack at all; 0 takes the default of a runway.
  if (c.tip_seal_slack == 0xFFFFFFFFu)
    c.tip_seal_slack = 0;
  else if (c.tip_seal_slack > 8)
    c.tip_seal_slack = 8;
  else if (c.tip_seal_slack == 0 && c.tip_runway)
    c.tip_seal_slack = 2;
  if (c.light_tip_max_depth == 0) c.light_tip_max_depth = 16;
  if (c.light_tip_max_depth > 32) c.light_tip_max_depth = 32;
  rb->sealed_rows =
      static_cast<VoskInputFrame *>(std::calloc(size_t(c.max_depth) * VOSK_RB_MAX_SEATS, sizeof(VoskInputFrame)));
  if (!rb->sealed_rows) {
    std::free(rb);
    return nullptr;
  }
  vosk_rb_session_reset(rb);
  return rb;
}

void vosk_rb_destroy(VoskRollback *rb) {
  if (!rb) return;
  std::free(rb->sealed_rows);
  std::free(rb);
}

void vosk_rb_session_reset(VoskRollback *rb) {
  if (!rb) return;
  rb->phase = VOSK_RB_LIVE;
  rb->ep = VoskRollbackBegin{};
  // A zeroed episode would name seat 0 as corrected; -1 means none.
  rb->ep.corrected_seat = -1;
  unseal(rb);
  rb->seal_base_tick = 0;
  rb->event_head = rb->event_tail = 0;
}

uint32_t vosk_rb_get_tip_runway(const VoskRollback *rb) {
  return rb ? rb->cfg.tip_runway : 0;
}

uint32_t vosk_rb_get_tip_seal_slack(const VoskRollback *rb) {
  return rb ? rb->cfg.tip_seal_slack : 0;
}

uint32_t vosk_rb_get_light_tip_max_depth(const VoskRollback *rb) {
  return rb ? rb->cfg.light_tip_max_depth : 16;
}

int vosk_rb_is_observer(const VoskRollback *rb) {
  return rb && rb->cfg.local_seat >= rb->cfg.seats;
}

uint32_t vosk_rb_get_phase(const VoskRollback *rb) {
  return rb ? rb->phase : 0;
}

int vosk_rb_is_active(const VoskRollback *rb) {
  return rb && rb->phase != VOSK_RB_LIVE;
}

int vosk_rb_is_resimulating(const VoskRollback *rb) {
  // Relies on the numeric order of the phases: a phase given a value between BASELINE and VERIFY
  // counts as resimulating too.
  return rb && rb->phase >= VOSK_RB_BASELINE && rb->phase <= VOSK_RB_VERIFY;
}

int vosk_rb_is_tip_holding(const VoskRollback *rb) {
  return rb && rb->phase == VOSK_RB_TIP_HOLD;
}

uint32_t vosk_rb_get_epoch_id(const VoskRollback *rb) {
  return rb ? rb->ep.epoch_id : 0;
}

uint32_t vosk_rb_get_mismatch_tick(const VoskRollback *rb) {
  return rb ? rb->ep.mismatch_tick : 0;
}

uint32_t vosk_rb_get_load_tick(const VoskRollback *rb) {
  return rb ? rb->ep.load_tick : 0;
}

uint32_t vosk_rb_get_target_tick(const VoskRollback *rb) {
  return rb ? rb->ep.target_tick : 0;
}

int32_t vosk_rb_get_corrected_slot(const VoskRollback *rb) {
  return rb ? rb->ep.corrected_seat : -1;
}

int vosk_rb_is_from_peer_notify(const VoskRollback *rb) {
  return rb && rb->ep.from_peer_notify;
}

uint8_t vosk_rb_get_corr_flags(const VoskRollback *rb) {
  return rb ? rb->ep.corr_flags : 0;
}

int vosk_rb_recommend_light_tip(const VoskRollback *rb) {
  return rb && (rb->ep.corr_flags & VOSK_RB_CORR_LIGHT_TIP);
}

// Takes the later tick and adds the slack: 100 and 104 with a slack of 2 give 106. Where the sum
// would overflow, the tick is returned without slack.
uint32_t vosk_rb_suggest_target(const VoskRollback *rb, uint32_t mismatch, uint32_t other) {
  uint32_t t = mismatch > other ? mismatch : other;
  if (rb && rb->cfg.tip_seal_slack && t <= 0xFFFFFFFFu - rb->cfg.tip_seal_slack) t += rb->cfg.tip_seal_slack;
  return t;
}

int vosk_rb_is_light_tip_candidate_ex(uint32_t load, uint32_t target, uint32_t resolved, uint32_t max_depth) {
  if (target < load || target - load > max_depth) return 0;
  // With ticks resolved through 50, loading at 50 or later qualifies, while loading at 49 does
  // not. With nothing resolved yet, only a distance of 0 to 2 ticks qualifies.
  return resolved ? load >= resolved : target - load < 3;
}

int vosk_rb_is_light_tip_candidate(uint32_t load, uint32_t target, uint32_t resolved) {
  return vosk_rb_is_light_tip_candidate_ex(load, target, resolved, 16);
}

void vosk_rb_begin_episode(VoskRollback *rb, const VoskRollbackBegin *begin) {
  if (!rb || !begin) return;
  rb->ep = *begin;
  // Judged against resolved_through as earlier episodes left it. An episode announced by a peer
  // keeps the flags it came with.
  if (!begin->from_peer_notify && vosk_rb_is_light_tip_candidate_ex(begin->load_tick, begin->target_tick,
                                                                    rb->resolved_through, rb->cfg.light_tip_max_depth))
    rb->ep.corr_flags |= VOSK_RB_CORR_LIGHT_TIP;
  unseal(rb);
  rb->phase = VOSK_RB_SEAL;
}

void vosk_rb_seal_inputs(VoskRollback *rb, uint32_t load, uint32_t target, uint32_t) {
  if (!rb) return;
  // The old seal goes before the range check, so a refused range leaves nothing sealed.
  unseal(rb);
  // Both ends are included, so the distance must be below max_depth: a depth of 32 allows 100 to
  // 131, which is 32 rows.
  if (target < load || target - load >= rb->cfg.max_depth) return;
  rb->seal_base_tick = load;
  seal_rows(rb, 0, target - load);
  rb->sealed = 1;
  rb->ep.target_tick = target;
  rb->seal_span = target - load + 1;
}

int vosk_rb_can_extend_target(const VoskRollback *rb, uint32_t target) {
  return rb && extendable(rb) && fits(rb, target);
}

// Seals only the added rows and leaves the earlier ones, with whatever peers supplied, as they
// are. From base 100 and span 5, a target of 107 seals rows 5 to 7 and makes the span 8.
int vosk_rb_extend_target(VoskRollback *rb, uint32_t target) {
  if (!vosk_rb_can_extend_target(rb, target)) return 0;
  if (target > rb->ep.target_tick) {
    const uint32_t last = target - rb->seal_base_tick;
    seal_rows(rb, rb->seal_span, last);
    rb->seal_span = last + 1;
    rb->ep.target_tick = target;
  }
  // Happens even when the target did not grow, so any accepted call during VERIFY leads back to
  // replay.
  if (rb->phase == VOSK_RB_VERIFY) rb->phase = VOSK_RB_REPLAY;
  return 1;
}

// Marks the target as resolved while the episode stays active. It is accepted only from VERIFY
// with sealed rows.
int vosk_rb_enter_tip_hold(VoskRollback *rb) {
  if (!rb || rb->phase != VOSK_RB_VERIFY || !rb->sealed) return 0;
  raise_resolved(rb, rb->ep.target_tick);
  rb->phase = VOSK_RB_TIP_HOLD;
  return 1;
}

// Reads the host's inputs again for the sealed ticks between first and last. A tick the callback
// cannot supply keeps its row, mask bits are only added, and a range outside the seal still
// returns 1.
int vosk_rb_resign_slot_range(VoskRollback *rb, uint32_t seat, uint32_t first, uint32_t last) {
  if (!rb || !rb->sealed || last < first || seat >= VOSK_RB_MAX_SEATS) return 0;
  for (uint32_t i = 0; i < rb->seal_span; i++) {
    const uint32_t tick = rb->seal_base_tick + i;
    if (tick < first || tick > last) continue;
    VoskInputFrame in{};
    if (!rb->cb.get_input_row(rb->cb.user, seat, tick, &in)) continue;
    *row(rb, i, seat) = in;
    row(rb, i, seat)->tick = tick;
    const bool real = seat == rb->cfg.local_seat ? in.valid : in.valid && !in.invented;
    if (real && i < 64) rb->peer_row_mask[seat] |= uint64_t(1) << i;
  }
  return 1;
}

void vosk_rb_set_phase(VoskRollback *rb, uint32_t phase) {
  if (!rb) return;
  rb->phase = phase;
  // An aborted episode settles its ticks just as a committed one does.
  if (phase == VOSK_RB_COMMIT || phase == VOSK_RB_ABORT) raise_resolved(rb, rb->ep.target_tick);
}

void vosk_rb_on_post_match(VoskRollback *rb) {
  if (!rb) return;
  raise_resolved(rb, rb->ep.target_tick);
  rb->phase = VOSK_RB_COMMIT;
}

void vosk_rb_on_post_diverge(VoskRollback *rb) {
  if (rb) rb->phase = VOSK_RB_VERIFY;
}

void vosk_rb_commit_promote_sealed(VoskRollback *rb) {
  if (rb) raise_resolved(rb, rb->ep.target_tick);
}

int vosk_rb_decide_stick_replace(const VoskRollback *rb, const VoskContractInput *predicted,
                                 const VoskContractInput *actual, uint8_t already_simulated) {
  if (!rb) return 0;
  VoskInputContractParams p;
  vosk_input_contract_params_init_defaults(&p);
  return vosk_input_contract_stick_replace_decide(predicted, actual, already_simulated, &p, &rb->cb.contract);
}

int vosk_rb_inputs_sealed(const VoskRollback *rb) {
  return rb && rb->sealed;
}

int vosk_rb_tick_in_sealed_span(const VoskRollback *rb, uint32_t tick) {
  return rb && in_span(rb, tick);
}

uint32_t vosk_rb_get_seal_span(const VoskRollback *rb) {
  return rb ? rb->seal_span : 0;
}

uint32_t vosk_rb_get_seal_base_tick(const VoskRollback *rb) {
  return rb ? rb->seal_base_tick : 0;
}

// The return value is the row's valid flag, so out can be filled although the result is 0. Outside
// the seal, out is left alone.
uint8_t vosk_rb_get_sealed_frame(const VoskRollback *rb, uint32_t seat, uint32_t tick, VoskInputFrame *out) {
  if (!rb || !out || seat >= VOSK_RB_MAX_SEATS || !in_span(rb, tick)) return 0;
  *out = *row(rb, tick - rb->seal_base_tick, seat);
  return out->valid;
}

int vosk_rb_export_seal_rows_chunk(const VoskRollback *rb, uint32_t seat, uint32_t first, uint32_t max_rows,
                                   VoskInputFrame *out, uint32_t *count) {
  if (!rb || !out || !count || !rb->sealed || seat >= VOSK_RB_MAX_SEATS) return 0;
  uint32_t k = 0;
  if (first < rb->seal_span) {
    // With a span of 30, a first of 24 and room for 24 rows, 6 are copied. A first at or past the
    // span succeeds with a count of 0, which can end a caller's loop.
    k = rb->seal_span - first < max_rows ? rb->seal_span - first : max_rows;
    for (uint32_t i = 0; i < k; i++) out[i] = *row(rb, first + i, seat);
  }
  *count = k;
  return 1;
}

int vosk_rb_apply_peer_seal_rows(VoskRollback *rb, uint32_t epoch_id, uint32_t base, uint32_t peer_target,
                                 uint32_t seat, uint32_t first, const VoskInputFrame *rows, uint32_t count) {
  // Row numbers only mean the same ticks on both sides when epoch and base agree.
  if (!rb || !rows || !rb->sealed || seat >= VOSK_RB_MAX_SEATS || epoch_id != rb->ep.epoch_id ||
      base != rb->seal_base_tick)
    return 0;
  if (peer_target < rb->ep.target_tick) return 0;
  // The extension must come before the copy, because the loop stops at seal_span and would
  // otherwise skip the peer's extra rows.
  if (peer_target > rb->ep.target_tick && !vosk_rb_extend_target(rb, peer_target)) return 0;
  for (uint32_t i = first, n = 0; i < rb->seal_span && n < count; i++, n++) {
    const VoskInputFrame &in = rows[n];
    if (!in.valid) continue;
    // Set before the next test: the peer has answered for this row even if its content is not
    // used.
    if (i < 64) rb->peer_row_mask[seat] |= uint64_t(1) << i;
    VoskInputFrame *r = row(rb, i, seat);
    // A guess from the peer does not replace a real input already held.
    if (in.invented && r->valid && !r->invented) continue;
    *r = in;
    r->tick = rb->seal_base_tick + i;
  }
  return 1;
}

int vosk_rb_seat_row_authoritative(const VoskRollback *rb, uint32_t seat, uint32_t tick) {
  if (!rb || seat >= VOSK_RB_MAX_SEATS || !in_span(rb, tick)) return 0;
  const uint32_t i = tick - rb->seal_base_tick;
  const VoskInputFrame *r = row(rb, i, seat);
  // The local seat needs only a valid row, as no peer has to confirm it. For other seats, a peer's
  // answer or a real input is enough.
  if (seat == rb->cfg.local_seat) return r->valid;
  if (i < 64 && (rb->peer_row_mask[seat] >> i & 1)) return 1;
  return r->valid && !r->invented;
}

int vosk_rb_peer_seal_rows_complete(const VoskRollback *rb, uint32_t seat) {
  if (!rb || !rb->sealed || seat >= VOSK_RB_MAX_SEATS) return 0;
  // A span of 5 asks for bits 0 to 4; from 64 rows on, all 64 bits are needed and later rows are
  // not looked at.
  const uint64_t want = span_bits(rb->seal_span);
  return (rb->peer_row_mask[seat] & want) == want;
}

uint32_t vosk_rb_expected_peer_mask(const VoskRollback *rb) {
  if (!rb) return 0;
  const uint32_t n = rb->cfg.seats >= 1 && rb->cfg.seats <= VOSK_RB_MAX_SEATS ? rb->cfg.seats : VOSK_RB_MAX_SEATS;
  // Four seats with local seat 1 and no seat_mask give binary 1101. A zero seat_mask means no
  // restriction, and an observer has no bit to remove.
  uint32_t m = (1u << n) - 1;
  if (rb->cfg.seat_mask) m &= rb->cfg.seat_mask;
  if (rb->cfg.local_seat < n) m &= ~(1u << rb->cfg.local_seat);
  return m;
}

// Seats outside the expected mask do not hold this up; with no peer expected, any seal is
// complete.
int vosk_rb_all_peer_seal_rows_complete(const VoskRollback *rb) {
  if (!rb || !rb->sealed) return 0;
  const uint32_t m = vosk_rb_expected_peer_mask(rb);
  for (uint32_t s = 0; s < VOSK_RB_MAX_SEATS; s++)
    if ((m >> s & 1) && !vosk_rb_peer_seal_rows_complete(rb, s)) return 0;
  return 1;
}

uint32_t vosk_rb_resolved_through(const VoskRollback *rb) {
  return rb ? rb->resolved_through : 0;
}

void vosk_rb_set_peer_convergence(VoskRollback *rb, uint32_t tick) {
  if (rb) raise_resolved(rb, tick);
}

// The one way to lower the mark once it has been raised; a tick at or above it has no effect.
void vosk_rb_demote_resolved_through(VoskRollback *rb, uint32_t tick) {
  if (rb && tick < rb->resolved_through) rb->resolved_through = tick;
}

void vosk_rb_enqueue_event(VoskRollback *rb, const VoskRollbackEvent *event) {
  if (!rb || !event) return;
  const uint32_t next = (rb->event_tail + 1) % VOSK_RB_EVENTS;
  // The newest event is the one lost, and those already queued keep their order.
  if (next == rb->event_head) return;  // full: dropped
  rb->events[rb->event_tail] = *event;
  rb->event_tail = next;
}

int vosk_rb_drain_next_event(VoskRollback *rb, VoskRollbackEvent *out) {
  if (!rb || !out || rb->event_head == rb->event_tail) return 0;
  *out = rb->events[rb->event_head];
  rb->event_head = (rb->event_head + 1) % VOSK_RB_EVENTS;
  return 1;
}

int vosk_rb_has_pending_events(const VoskRollback *rb) {
  return rb && rb->event_head != rb->event_tail;
}

}  // extern "C"

/*
 * Tracks how far the local and peer digests agree, tick by tick. Both sides are kept in rings
 * indexed by tick; each new digest is stored and then the resolved mark moves over consecutive
 * matching pairs, stopping at the first missing or differing one. A mismatch is not recorded but
 * found by looking at that stopping point. All state is in the caller's struct, which must be
 * reset before first use.
 */
#include "net/vosk_hash_confirm.h"

#include <string.h>

namespace {

constexpr uint32_t kLastTick = 0xFFFFFFFFu;

// The mask equals a modulo only while VOSK_HC_SLOTS is a power of two.
uint32_t slot_of(uint32_t tick) { return tick & (VOSK_HC_SLOTS - 1); }

// Ticks a multiple of VOSK_HC_SLOTS apart share a slot, so the stored tick must match as well.
bool holds_local(const VoskHashConfirm *hc, uint32_t t) {
  return hc->local_present[slot_of(t)] && hc->local_tick[slot_of(t)] == t;
}
bool holds_peer(const VoskHashConfirm *hc, uint32_t t) {
  return hc->peer_present[slot_of(t)] && hc->peer_tick[slot_of(t)] == t;
}

/* The first unresolved tick; false when nothing can follow. */
bool candidate(const VoskHashConfirm *hc, uint32_t *c) {
  // The flag tells "nothing resolved" from "tick 0 resolved", since resolved_through is 0 in both
  // cases.
  if (!hc->resolved) {
    *c = 0;
    return true;
  }
  if (hc->resolved_through == kLastTick) return false;
  *c = hc->resolved_through + 1;
  return true;
}

// With 4 resolved and pairs for 6 and 7 waiting, a matching 5 moves the mark straight to 7.
void advance(VoskHashConfirm *hc) {
  uint32_t c;
  if (!candidate(hc, &c)) return;
  for (;;) {
    const uint32_t s = slot_of(c);
    if (!holds_local(hc, c) || !holds_peer(hc, c) || hc->local_digest[s] != hc->peer_digest[s]) return;
    hc->resolved_through = c;
    hc->resolved = 1;
    // Stops before c would wrap round to 0.
    if (c == kLastTick) return;
    c++;
  }
}

}  // namespace

extern "C" {

void vosk_hc_reset(VoskHashConfirm *hc) {
  if (hc) memset(hc, 0, sizeof *hc);
}

void vosk_hc_prime_after(VoskHashConfirm *hc, uint32_t tick) {
  if (!hc) return;
  // Digests of later ticks stay: a peer ahead of this seat has sent them
  // already and does not send them again.
  for (uint32_t s = 0; s < VOSK_HC_SLOTS; s++) {
    if (hc->local_tick[s] <= tick) hc->local_present[s] = 0;
    if (hc->peer_tick[s] <= tick) hc->peer_present[s] = 0;
  }
  // Takes everything through tick as resolved without comparing, even if the mark was higher
  // before; advance then uses the later digests that were kept.
  hc->resolved_through = tick;
  hc->resolved = 1;
  advance(hc);
}

void vosk_hc_note_local(VoskHashConfirm *hc, uint32_t tick, uint32_t digest) {
  if (!hc) return;
  const uint32_t s = slot_of(tick);
  hc->local_tick[s] = tick;
  hc->local_digest[s] = digest;
  hc->local_present[s] = 1;
  advance(hc);
}

void vosk_hc_note_peer(VoskHashConfirm *hc, uint32_t tick, uint32_t digest) {
  if (!hc) return;
  const uint32_t s = slot_of(tick);
  hc->peer_tick[s] = tick;
  hc->peer_digest[s] = digest;
  hc->peer_present[s] = 1;
  advance(hc);
}

// 0 can also mean that nothing is resolved; vosk_hc_confirm_through tells the two apart.
uint32_t vosk_hc_resolved_through(const VoskHashConfirm *hc) {
  return hc && hc->resolved ? hc->resolved_through : 0;
}

bool vosk_hc_confirm_through(const VoskHashConfirm *hc, uint32_t tick) {
  return hc && hc->resolved && hc->resolved_through >= tick;
}

bool vosk_hc_local_digest(const VoskHashConfirm *hc, uint32_t tick, uint32_t *out) {
  if (!hc || !holds_local(hc, tick)) return false;
  if (out) *out = hc->local_digest[slot_of(tick)];
  return true;
}

bool vosk_hc_peer_digest(const VoskHashConfirm *hc, uint32_t tick, uint32_t *out) {
  if (!hc || !holds_peer(hc, tick)) return false;
  if (out) *out = hc->peer_digest[slot_of(tick)];
  return true;
}

// Looks only at the first unresolved tick, so a later difference stays hidden until the ticks
// before it are resolved.
bool vosk_hc_peek_mismatch(const VoskHashConfirm *hc, uint32_t *tick, uint32_t *local, uint32_t *peer) {
  uint32_t c;
  if (!hc || !candidate(hc, &c) || !holds_local(hc, c) || !holds_peer(hc, c)) return false;
  const uint32_t s = slot_of(c);
  if (hc->local_digest[s] == hc->peer_digest[s]) return false;
  if (tick) *tick = c;
  if (local) *local = hc->local_digest[s];
  if (peer) *peer = hc->peer_digest[s];
  return true;
}

bool vosk_hc_heal_stale_gap(VoskHashConfirm *hc) {
  if (!hc || !hc->resolved || hc->resolved_through == kLastTick) return false;
  const uint32_t next = hc->resolved_through + 1;
  // If either side holds the next tick, the other digest may still arrive, so nothing is skipped.
  if (holds_local(hc, next) || holds_peer(hc, next)) return false;
  bool found = false;
  uint32_t highest = 0;
  for (uint32_t s = 0; s < VOSK_HC_SLOTS; s++) {
    if (!hc->local_present[s] || !hc->peer_present[s] || hc->local_tick[s] != hc->peer_tick[s] ||
        hc->local_tick[s] <= hc->resolved_through)
      continue;
    // One differing pair above the mark cancels the jump, so a mismatch is not passed over.
    if (hc->local_digest[s] != hc->peer_digest[s]) return false;
    if (!found || hc->local_tick[s] > highest) highest = hc->local_tick[s];
    found = true;
  }
  if (!found || highest <= hc->resolved_through) return false;
  // With 10 resolved, 11 absent on both sides and matching pairs at 12 and 15, the mark becomes
  // 15. No advance is needed, as no higher pair is held.
  hc->resolved_through = highest;
  return true;
}

}  // extern "C"

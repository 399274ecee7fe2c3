// Seal rows of a followed episode and their stash; see the header.
#include "netplay/psx_netplay_rb_seal.h"

#include <cstring>

namespace {

// Base 100 and target 110 give 10 rows, indices 0 to 9. A target at or below the base gives none,
// and the clamp keeps indices inside `have`.
uint32_t span_of(const PsxRbSeals *s) {
  const uint32_t n = s->target > s->base ? s->target - s->base : 0;
  return n < PSX_RB_SEAL_SPAN ? n : PSX_RB_SEAL_SPAN;
}

bool has_row(const PsxRbSeals *s, uint32_t i) {
  return (s->have[i / 64] >> (i % 64)) & 1u;
}

}  // namespace

extern "C" {

void psx_rb_seals_open(PsxRbSeals *s, uint32_t epoch, uint32_t base, uint32_t target) {
  // Row bits count from the base, so under another base they would stand for other ticks.
  if (epoch != s->epoch || base != s->base) std::memset(s->have, 0, sizeof s->have);
  s->epoch = epoch;
  s->base = base;
  s->target = target;
}

void psx_rb_seals_note(PsxRbSeals *s, uint32_t first, uint32_t count) {
  // Row 70 sets bit 6 of have[1]; rows past the span are ignored.
  for (uint32_t i = first; i < first + count && i < PSX_RB_SEAL_SPAN; i++) s->have[i / 64] |= uint64_t(1) << (i % 64);
}

int psx_rb_seals_complete(const PsxRbSeals *s, uint32_t *hole_lo, uint32_t *hole_hi) {
  const uint32_t n = span_of(s);
  // With rows 0 to 2 and 6 to 9 of ten present, reports 3 to 5. An empty span is complete, and
  // then the hole outputs stay untouched.
  for (uint32_t i = 0; i < n; i++) {
    if (has_row(s, i)) continue;
    uint32_t j = i;
    while (j + 1 < n && !has_row(s, j + 1)) j++;
    if (hole_lo) *hole_lo = i;
    if (hole_hi) *hole_hi = j;
    return 0;
  }
  return 1;
}

uint32_t psx_rb_seals_stash(PsxRbSeals *s, const PsxRbSealBlock *b) {
  // The scan below leaves out the last slot, which is therefore the fallback and gets overwritten.
  uint32_t slot = PSX_RB_SEAL_STASH - 1;
  for (uint32_t i = 0; i + 1 < PSX_RB_SEAL_STASH; i++)
    if (!s->stash[i].valid) {
      slot = i;
      break;
    }
  s->stash[slot] = *b;
  s->stash[slot].valid = 1;
  // Clamped so that a reader going by `count` stays inside `rows`.
  if (s->stash[slot].count > VOSK_PROTO_MAX_SEAL_ROWS) s->stash[slot].count = VOSK_PROTO_MAX_SEAL_ROWS;
  return slot;
}

void psx_rb_seals_unstash(PsxRbSeals *s, uint32_t epoch, void (*take)(const PsxRbSealBlock *b, uint32_t slot, void *ctx),
                          void *ctx) {
  for (uint32_t i = 0; i < PSX_RB_SEAL_STASH; i++) {
    // Copied out and its slot freed before the call, so `take` works on a block that changes to
    // the stash cannot touch; its pointer lasts only for that call.
    PsxRbSealBlock b = s->stash[i];
    s->stash[i].valid = 0;
    if (b.valid && b.epoch == epoch && take) take(&b, i, ctx);
  }
  s->stash_logged = 0;
}

}  // extern "C"

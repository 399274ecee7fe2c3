/*
 * Keeps two fixed rings of recent dispatches, each with a running total: the total picks the slot
 * for the next record and tells the readers how many entries are valid. Unknown dispatches are
 * also passed to the debug hooks once stored.
 */
#include "core/dispatch_tails.h"

#include "core/frame_counter.h"
#include "core/psx_debug_hooks.h"

/* diagnostics: both rings and their totals. */
namespace {
u32 s_dispatch[PSX_DISPATCH_RING];
u64 s_dispatch_total;
PsxUnknownDispatchRecord s_unknown[PSX_UNKNOWN_DISPATCH_RING];
u64 s_unknown_total;

// The count is the smallest of total, ring size and max. With total 300, a ring of 256 and max 10,
// it copies slots 34 to 43.
template <class T, u32 N>
u32 tail_of(const T (&ring)[N], u64 total, T *out, u32 max) {
  const u32 n = (u32)(total < N ? total : N) < max ? (u32)(total < N ? total : N) : max;
  for (u32 i = 0; i < n; i++) out[i] = ring[(total - n + i) % N];
  return n;
}
}  // namespace

extern "C" {

void psx_dispatch_ring_record(u32 physical) {
  s_dispatch[s_dispatch_total % PSX_DISPATCH_RING] = physical;
  s_dispatch_total++;
}

void debug_server_trace_dispatch(u32 physical) {
  psx_dispatch_ring_record(physical);
  psx_debug_trace_dispatch(physical);
}

u64 psx_dispatch_ring_total(void) {
  return s_dispatch_total;
}

u32 psx_dispatch_ring_tail(u32 *out, u32 max) {
  return out ? tail_of(s_dispatch, s_dispatch_total, out, max) : 0;
}

void psx_unknown_dispatch_record(u32 target, u32 physical, u32 ra, u32 a0, u32 a1) {
  s_unknown[s_unknown_total % PSX_UNKNOWN_DISPATCH_RING] =
      PsxUnknownDispatchRecord{s_unknown_total, target, physical, ra, a0, a1, (u32)psx_machine_frame_count()};
  s_unknown_total++;
  psx_debug_unknown_dispatch(target, physical, ra, a0, a1);
}

u64 psx_unknown_dispatch_total(void) {
  return s_unknown_total;
}

u32 psx_unknown_dispatch_tail(PsxUnknownDispatchRecord *out, u32 max) {
  return out ? tail_of(s_unknown, s_unknown_total, out, max) : 0;
}

// The entries stay in memory, but a total of 0 hides them.
void psx_dispatch_tails_reset(void) {
  s_dispatch_total = 0;
  s_unknown_total = 0;
}

}  // extern "C"

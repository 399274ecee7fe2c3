/* What the write-trace dumps share: the "addr_lo"/"addr_hi" filter and the
   walk over a ring's kept records. */
#ifndef MORV_DEBUG_DEBUG_WRITE_WALK_H
#define MORV_DEBUG_DEBUG_WRITE_WALK_H

#include "core/cpu_state.h"
#include "debug/debug_protocol.h"
#include "debug/debug_text.h"

struct DebugAddrFilter {
  u32 lo, hi;
  bool pass(u32 a) const { return a >= lo && a < hi; }
};

/* The filter of a request: physical bounds, half-open, everything when absent. */
inline DebugAddrFilter debug_addr_filter(const char *line) {
  DebugAddrFilter f{0, 0xFFFFFFFFu};
  if (debug_json_get_hex(line, "addr_lo", &f.lo)) f.lo &= 0x1FFFFFFFu;
  if (debug_json_get_hex(line, "addr_hi", &f.hi)) f.hi &= 0x1FFFFFFFu;
  return f;
}

/* Calls emit(seq) over the kept sequences from `from` (oldest first) or from
   the newest down to the oldest, until it answers false. */
template <typename Emit>
void debug_ring_walk(u64 total, u64 ring, bool newest, u64 from, Emit emit) {
  const u64 oldest = debug_ring_oldest(total, ring);
  if (newest)
    for (u64 s = total; s > oldest && emit(s - 1); s--) {
    }
  else
    for (u64 s = from > oldest ? from : oldest; s < total && emit(s); s++) {
    }
}

inline u64 debug_ring_available(u64 total, u64 ring) {
  return total < ring ? total : ring;
}

#endif

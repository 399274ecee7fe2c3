/* The last dispatches for the reports: the dispatch ring (every address the
   BIOS dispatchers hand to generated code) and the unknown-dispatch ring
   (targets nothing could run, recorded when the run survives them). */
#ifndef MORV_CORE_DISPATCH_TAILS_H
#define MORV_CORE_DISPATCH_TAILS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_DISPATCH_RING 256u
#define PSX_UNKNOWN_DISPATCH_RING 50u

typedef struct PsxUnknownDispatchRecord {
  u64 seq;
  u32 addr, phys, ra, a0, a1, frame;
} PsxUnknownDispatchRecord;

void psx_dispatch_ring_record(u32 physical);
/* The BIOS dispatchers' trace of every target: the ring, then the debug
   server's trace hook. */
void debug_server_trace_dispatch(u32 physical);
u64 psx_dispatch_ring_total(void);
/* Copies the last min(max, held) addresses, oldest first; returns how many. */
u32 psx_dispatch_ring_tail(u32 *out, u32 max);

/* Records an unknown dispatch (frame: the presented-frame count) and tells
   the debug server. */
void psx_unknown_dispatch_record(u32 target, u32 physical, u32 ra, u32 a0, u32 a1);
u64 psx_unknown_dispatch_total(void);
u32 psx_unknown_dispatch_tail(PsxUnknownDispatchRecord *out, u32 max);

/* Empties both rings (a new boot). */
void psx_dispatch_tails_reset(void);

#ifdef __cplusplus
}
#endif

#endif

/* The record of dispatches that found no compiled function (a ring of
   65,536 with per-target counts, allocated at the first record) and of BIOS
   calls by table and index. Both work whether or not the server runs.
   Emulation thread only. */
#ifndef MORV_DEBUG_DEBUG_DISPATCH_H
#define MORV_DEBUG_DEBUG_DISPATCH_H

#include "core/cpu_state.h"

#define DEBUG_UNKNOWN_RING 65536u
#define DEBUG_UNKNOWN_UNIQUE 1024u
#define DEBUG_BIOSCALL_RING 65536u
#define DEBUG_BIOSCALL_UNIQUE 2048u

typedef struct UnknownDispatchRecord {
  u64 seq;
  u32 addr, phys, ra, a0, a1, frame;
} UnknownDispatchRecord;

void debug_unknown_dispatch_record(u32 addr, u32 phys, u32 ra, u32 a0, u32 a1);
u64 debug_unknown_dispatch_total();
u32 debug_unknown_dispatch_unique();
void psx_bioscall_record(u32 table, u32 index, u32 func, u32 a0, u32 a1, u32 a2, u32 a3, u32 ra);
/* Empties both (tests). */
void debug_dispatch_reset();

#endif

/* The interpreter's call/return window: every call instruction (JAL, JALR,
   BLTZAL, BGEZAL) the interpreter executes at an address in [lo, hi) opens a
   record in a ring of 64; the record closes when the flow comes back to its
   return address with the stack pointer of the call:
     10  native overlay code ran the callee and returned
     13  the callee ran elsewhere and its return was dispatched here
     14  the interpreter itself ran the return
   A record whose return never comes keeps path 0. */
#ifndef MORV_CORE_CALLRET_H
#define MORV_CORE_CALLRET_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_CALLRET_RING 64u

enum { PSX_CALLRET_NATIVE = 10, PSX_CALLRET_DISPATCHED = 13, PSX_CALLRET_INTERPRETED = 14 };

typedef struct PsxCallRetRecord {
  u64 cyc;
  u32 f, pc, tgt, sp_b, ra_b, s0_b, s3_b;
  u32 path, pc_a, ra_a, sp_a, s0_a, s3_a, v0_a;
  u32 bail, rfe, esc, in_exc, dstatic, dblocks, dexc, last_func;
} PsxCallRetRecord;

/* The window, the calls opened and not closed yet (at most 16 are
   followed), and the ring: record seq sits in slot seq % PSX_CALLRET_RING. */
typedef struct PsxCallRet {
  u32 lo, hi;
  int open;
  u64 seq;
  PsxCallRetRecord ring[PSX_CALLRET_RING];
} PsxCallRet;
extern PsxCallRet g_callret;

int callret_armed(void);
/* Sets the window; the ring's total and the open calls restart. */
void callret_set_window(u32 lo, u32 hi);
/* The call at pc to target has linked its return address. */
void callret_call(const CPUState *ctx, u32 pc, u32 target);
/* The flow reached pc: closes the open call that returns there. */
void callret_return(const CPUState *ctx, u32 pc, u32 path);

#ifdef __cplusplus
}
#endif

#endif

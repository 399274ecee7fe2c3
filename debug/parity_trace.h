/* The parity trace follows one guest thread: at every dispatch and thread
   yield it records where the thread is, its saved EPC and state word and up
   to six watched guest words with their last writers, and freezes when a
   trigger value is seen. Its rings are allocated when it is first armed.
   Emulation thread only. */
#ifndef MORV_DEBUG_PARITY_TRACE_H
#define MORV_DEBUG_PARITY_TRACE_H

#include "core/psx_debug_hooks.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PARITY_TRACE_RING 131072u
#define PARITY_TRACE_WATCH 6

typedef enum ParityTraceKind {
  PARITY_DISPATCH = 0,
  PARITY_CHANGETHREAD = 1,
  PARITY_RFE = 2,
  PARITY_YIELD = 3,
  PARITY_SAVE = 4,
  PARITY_RESTORE = 5,
  PARITY_TRIGGER = 6,
} ParityTraceKind;

typedef struct ParityTraceRecord {
  u64 seq;
  u32 frame, kind;
  u64 cycle;
  u32 cur_tcb, pc, ra, sp, epc, state, target;
  u32 w[PARITY_TRACE_WATCH];
  u32 wwpc[PARITY_TRACE_WATCH];
  u64 wwcy[PARITY_TRACE_WATCH];
  u32 wwf[PARITY_TRACE_WATCH];
  u32 wwt[PARITY_TRACE_WATCH];
} ParityTraceRecord;

const char *parity_kind_str(u32 kind);
void parity_trace_config(u32 watched_tcb, u32 trigger, s32 epc_offset, s32 state_offset, const u32 *addresses, int n);
/* Arming allocates the rings; 0 when they cannot be had (stays disarmed). */
int parity_trace_arm(int on);
void parity_trace_reset(void);
int parity_trace_is_armed(void);
int parity_trace_is_frozen(void);
u64 parity_trace_total(void);
void parity_trace_record(u32 kind, u32 pc, u32 ra, u32 sp, u32 target, PsxGuestReader reader, CPUState *ctx);
void parity_trace_note_write(u32 address, u32 width, u32 pc);
void parity_trace_note_read(u32 address, u32 value, u32 pc);
/* The last min(total, ring, max) records, oldest first; the number copied. */
u32 parity_trace_get(ParityTraceRecord *out, u32 max);
u64 parity_trace_reads_total(void);
u32 parity_trace_reads_get(ParityTraceRecord *out, u32 max);
/* Arms it from PSX_PARITY_TRACE, PSX_PARITY_TCB, PSX_PARITY_TRIGGER and
   PSX_PARITY_WATCH, with the device trace (also from PSX_DEVTRACE). */
void parity_device_trace_arm_from_env(void);

#ifdef __cplusplus
}
#endif

#endif

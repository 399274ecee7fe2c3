/* The interpreter's last-record logs beside the block log, and the freeze of
   the instruction log. Each keeps its latest record and the count of records
   made. The instruction log records every interpreter run as it left: its
   last instruction (pc, word), where the flow goes on, the run's target, s0
   at the run's entry and exit, registers then, the current thread and the
   frame. The flow log records a run that left by a control transfer: the
   transfer's pc, its target and the call registers then.
   While the instruction log is frozen nothing is recorded there, nor in the
   function trace. The freeze comes from a dispatch below physical 0x40
   (function trace) or from the freeze address: every dispatch to a
   native-overlay candidate at that address is an arrival, and the nth
   arrival freezes the log and takes a snapshot of the machine then. */
#ifndef MORV_CORE_INSN_LOG_H
#define MORV_CORE_INSN_LOG_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The task fields describe the current thread as the kernel lists it: the
   process control block's pointer word (0x108), the TCB's mode and status
   words. */
typedef struct PsxInsnLogRecord {
  u64 seq;
  u32 pc, insn, next_pc, target, before_s0, after_s0;
  u32 sp, ra, v0, v1, a0, a1, a2, a3, t0, t1, t2, at, k0, k1;
  u32 current_tcb, task_ptr, task_mode, task_submode, frame;
  u8 transferred; /* the last instruction was a control transfer */
} PsxInsnLogRecord;

typedef struct PsxFlowLogRecord {
  u64 seq;
  u32 pc, target, ra, a0, a1, a2, a3, sp, frame;
} PsxFlowLogRecord;

/* The registers at the freeze; valid 0 until one happened. */
typedef struct PsxInsnFreezeSnapshot {
  int valid;
  u32 pc, insn, tcb;
  u32 gpr[32];
} PsxInsnFreezeSnapshot;

/* Each log's latest record and its count, and the freeze: the physical
   freeze address (0 = none), nth arrival, arrivals so far, the on-target
   value the debug server keeps beside them, and the snapshot. */
typedef struct PsxInsnLog {
  u64 insn_seq;
  PsxInsnLogRecord insn_last;
  u64 flow_seq;
  PsxFlowLogRecord flow_last;
  int frozen;
  u32 freeze_addr, freeze_nth, freeze_count, freeze_on_target;
  PsxInsnFreezeSnapshot freeze_snapshot;
} PsxInsnLog;
extern PsxInsnLog g_insn_log;

/* How an interpreter run that began at target (s0 then: before_s0) left:
   its last instruction at last_pc, a control transfer or not, the flow going
   on at ctx->pc. Fills the instruction log (unless frozen) and, after a
   transfer, the flow log. */
void dirty_ram_log_run(const CPUState *ctx, u32 target, u32 before_s0, u32 last_pc, int transferred);
/* A dispatch to a native-overlay candidate at target. */
void insn_freeze_arrival(CPUState *ctx, u32 target);

#ifdef __cplusplus
}
#endif

#endif

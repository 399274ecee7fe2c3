/* The interpreter's instruction log and its freeze. The log keeps one record:
   where the latest interpreter run left (the address, the word there, the
   frame and the exit reason as its marker) and the count of records made.
   While the log is frozen nothing is recorded here, nor in the function
   trace. The freeze comes from a dispatch below physical 0x40 (function
   trace) or from the freeze address: every dispatch to a native-overlay
   candidate at that address is an arrival, and the nth arrival freezes the
   log and takes a snapshot of the machine then. */
#ifndef MORV_CORE_INSN_LOG_H
#define MORV_CORE_INSN_LOG_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxInsnLogRecord {
  u64 seq;
  u32 pc, word, frame;
  u8 marker;
} PsxInsnLogRecord;

/* The registers at the freeze; valid 0 until one happened. */
typedef struct PsxInsnFreezeSnapshot {
  int valid;
  u32 pc, insn, tcb;
  u32 gpr[32];
} PsxInsnFreezeSnapshot;

extern PsxInsnLogRecord g_dirty_ram_insn_log;
extern u64 g_dirty_ram_insn_log_seq;
extern int g_insn_log_frozen;
/* Physical freeze address (0 = none), nth arrival, arrivals so far, and the
   on-target value the debug server keeps beside them. */
extern u32 g_insn_freeze_addr, g_insn_freeze_nth, g_insn_freeze_count, g_insn_freeze_on_target;
extern PsxInsnFreezeSnapshot g_insn_freeze_snapshot;

/* Records the latest run's exit unless the log is frozen. */
void dirty_ram_log_marker(u32 pc, u32 word, u8 marker);
/* A dispatch to a native-overlay candidate at target. */
void insn_freeze_arrival(CPUState *ctx, u32 target);

#ifdef __cplusplus
}
#endif

#endif

/* What the lockstep modes share with the trace and its owner state
   (core/psx_lockstep.cpp), and the report text both modes end with. */
#ifndef MORV_CORE_PSX_LOCKSTEP_TRACE_H
#define MORV_CORE_PSX_LOCKSTEP_TRACE_H

#include <stddef.h>

#include "core/interpreter.h"
#include "core/psx_lockstep.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The first hook mismatch of a replay: kind (PSX_LS_MISMATCH_*), the PC the
   replay loop was at, the address the interpreter used, the trace's value
   and the interpreter's, and the trace index it happened at. */
typedef struct PsxLsMismatch {
  u32 kind, pc, address, expected, actual, index;
} PsxLsMismatch;

/* The first records of the trace a report keeps. */
#define PSX_LS_REPORT_RECORDS 48u

/* Count, index, overflow, unreplayable, replay-done, saw-exception and the
   mismatch cleared. */
void ls_trace_clear(void);
/* Index, mismatch and replay-done cleared for a replay of the trace. */
void ls_trace_rewind(void);
void ls_set_mode(int mode, int replay);
/* The PC the replay loop is about to run. */
void ls_set_cur_pc(u32 pc);
/* 1 while an owner run, a mode or a replay is active. */
int ls_trace_busy(void);
u32 ls_trace_count(void);
u32 ls_trace_index(void);
/* 1 when the trace overflowed or saw a write the hooks cannot see. */
int ls_trace_unusable(void);
int ls_trace_replay_done(void);
const PsxLsMismatch *ls_trace_mismatch(void);
/* Copies the first records (up to PSX_LS_REPORT_RECORDS); returns how many. */
u32 ls_trace_copy_head(PsxLsRecord *out);

/* Held by the two modes for the owner interface's refusal. */
int ls_func_is_active(void);
int ls_block_is_open(void);
void ls_func_reset(void);
/* A guest exception entered while the per-function mode is active. */
void ls_func_note_interrupt(void);
/* The per-function mode's part of the leader hook: 1 when it is active (and
   started its recording at its first leader), 0 to leave the leader to the
   per-block mode. */
int ls_func_at_leader(u32 block, const CPUState *ctx);
void ls_block_reset(void);

/* 1 for a block or function address the modes follow: past the first
   64 KiB and inside RAM. */
int ls_address_followed(u32 address);

/* A replay on the interpreter: open saves what the interpreter reports
   (unsupported word, last store PC, current function, load delay), rewinds
   the trace and enters mode 2; close puts the pending load into gpr,
   restores them and leaves the mode. */
typedef struct PsxLsReplaySave {
  int unsupported_seen;
  u32 unsupported_pc, unsupported_insn, last_store_pc, current_func;
  const char *unsupported_reason;
  LoadDelayState load_delay;
} PsxLsReplaySave;
void ls_replay_open(PsxLsReplaySave *save);
void ls_replay_close(const PsxLsReplaySave *save, u32 *gpr);
/* Runs the instruction at *pc: 0 when nothing can be fetched there; else
   moves *pc to the next PC and sets *flow (1 after a control transfer or a
   flow change) and *word (the instruction). */
int ls_replay_step(CPUState *cpu, u32 *pc, int *flow, u32 *word);

/* Appends "<records>]}" to the report at buf[len] (the caller wrote up to
   "trace":[): each record while more than 48 bytes remain. Returns the
   length. */
size_t ls_json_close(char *buf, size_t size, size_t len, const PsxLsRecord *records, u32 count);

#ifdef __cplusplus
}
#endif

#endif

/* The lockstep shadow: while native code runs, every guest memory access it
   makes through the bus is recorded; the interpreter then runs the same code
   again from a copy of the CPU record taken at the start, reads answered from
   the trace and writes compared with it instead of reaching memory. Three
   users share the one trace: an owner run (one recording, then one replay),
   the per-function lockstep around runs of compiled game code and the
   per-block lockstep between block leaders; each lockstep mode keeps the
   first divergence it finds within its frame window. */
#ifndef MORV_CORE_PSX_LOCKSTEP_H
#define MORV_CORE_PSX_LOCKSTEP_H

#include <stddef.h>

#include "core/cpu_state.h"
#include "core/psx_cyc_inline.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_LS_TRACE_MAX 65536u

/* The mode g_psx_cyc.ls_mode and the replay flag g_psx_cyc.ls_replay_active are the cycle
   module's (core/psx_cyc_inline.h). */
typedef struct PsxLsSwitches {
  /* Nonzero: host-side reads stay out of the trace (ls_suppress_begin/end). */
  int suppress_record;
  /* Nonzero: the per-block lockstep opens no new records. */
  int dirty_observe;
} PsxLsSwitches;
extern PsxLsSwitches g_ls;

typedef struct PsxLsRecord {
  u8 kind; /* 0 read, 1 write */
  u8 size; /* 1, 2 or 4 */
  u32 address;
  u32 value;
} PsxLsRecord;

/* Trace mismatch kinds of a replay. */
enum { PSX_LS_MISMATCH_READ = 1, PSX_LS_MISMATCH_WRITE_ADDR = 2, PSX_LS_MISMATCH_WRITE_VALUE = 3 };

/* Back to power-on: no run, no window, no divergence. */
void ls_reset(void);

/* Owner interface: one recording run, then one replay run of the trace. */
int ls_shadow_record_begin(void);
int ls_shadow_record_end(u32 *count, int *saw_exception);
void ls_shadow_record_unreplayable(void);
int ls_shadow_replay_begin(void);
int ls_shadow_replay_end(u32 *index, u32 *kind, u32 *pc, u32 *address, u32 *expected, u32 *actual);
void ls_shadow_abort(void);

/* The bus's hooks for CPU accesses while g_psx_cyc.ls_mode is set: a read returns the
   value the CPU sees, a write returns 1 when it must not reach memory. */
u32 ls_read_hook(u32 address, u32 size, u32 value);
int ls_write_hook(u32 address, u32 size, u32 value);
void ls_note_exception_entry(void);
void ls_suppress_begin(void);
void ls_suppress_end(void);

/* Per-function lockstep around runs of compiled game code. */
void ls_func_set_window(u32 frame_lo, u32 frame_hi);
void ls_func_set_record_only(int on);
void ls_func_enter(u32 target, const CPUState *ctx);
void ls_func_exit(u32 target, CPUState *ctx, int result);
size_t ls_get_func_json(char *buf, size_t size);

/* Per-block lockstep: the block-leader hook closes the previous block's
   record (replaying it) and opens one for the block starting here. */
void ls_set_window(u32 frame_lo, u32 frame_hi);
void ls_set_record_only(int on);
void ls_at_leader(u32 block, const CPUState *ctx);
size_t ls_get_diverge_json(char *buf, size_t size);

#ifdef __cplusplus
}
#endif

#endif

/* Shadow comparison: a native overlay function run both ways from the same
   state, the interpreter's run counting and the native one replayed against
   its loads and stores; a function that differs once is never run natively
   again. */
#ifndef MORV_OVERLAYS_OVERLAY_SHADOW_H
#define MORV_OVERLAYS_OVERLAY_SHADOW_H

#include <stddef.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define OVERLAY_SHADOW_RECORDS 512
#define OVERLAY_SHADOW_PER_ADDRESS 16
#define OVERLAY_SHADOW_CLEAN_LIMIT 32u

typedef struct OverlayShadowRecord {
  u64 seq;
  u32 addr;
  s32 kind, index;
  u64 cycle_native, cycle_interp;
  u32 trace_ops, replay_ops;
  s32 trace_kind;
  u32 trace_pc, trace_addr, trace_expected, trace_actual;
  s32 reg;
  u32 reg_native, reg_interp;
  s32 hi, lo;
  s64 ram_off;
  u32 ram_native, ram_interp;
} OverlayShadowRecord;

void overlay_loader_set_diff_mode(int flag);
void overlay_loader_get_shadow_summary(u64 *comparisons, u64 *divergences, u32 *detail_address);
/* The divergence records, oldest first; their number. */
int overlay_shadow_records(const OverlayShadowRecord **out);
size_t overlay_loader_dump_shadow(char *buf, size_t size);
/* The first divergence: the registers that differ, hi and lo. */
size_t overlay_loader_dump_shadow_detail(char *buf, size_t size);
void overlay_loader_shadow_escape_fixup(u64 epoch);
void overlay_loader_shadow_scheduler_escape_fixup(void);
int overlay_loader_shadow_native_thread_switch_bail(void);

/* For the dispatcher: reads the switches; 1 when an exact-entry run of
   candidate i at address a is to be compared. */
void overlay_shadow_init(void);
int overlay_shadow_wants(int candidate, u32 address);
/* Runs the comparison; the interpreted run's state stays in cpu. */
void run_shadow_diff(CPUState *cpu, int candidate, u32 address);
/* The candidate whose native side runs now, -1 when none. */
int overlay_shadow_candidate(void);
int overlay_shadow_running(void);
void overlay_shadow_reset(void);

#ifdef __cplusplus
}
#endif

#endif

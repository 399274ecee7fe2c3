/* Traces of guest CPU stores: the watched-write ring (stores inside the
   watched physical ranges, with the registers at the store), the all-writes
   ring (every store, short records) and the boot-range rings (stores inside
   the PSX_WTRACE_BOOT_RANGES ranges). Each records only while armed and
   takes its memory on first arming; while none is armed and no byte is
   watched the store path does not reach here. */
#ifndef MORV_DEBUG_DEBUG_WRITE_TRACE_H
#define MORV_DEBUG_DEBUG_WRITE_TRACE_H

#include <stddef.h>

#include "core/cpu_state.h"

#define DEBUG_WTRACE_RING 262144u
#define DEBUG_WTRACE_ALL_RING 4194304u
#define DEBUG_WTRACE_RANGES 64
#define DEBUG_WTRACE_BOOT_RING 262144u
#define DEBUG_WTRACE_TRANS_RING 1048576u

typedef struct DebugWriteRecord {
  u64 seq;
  u32 addr, old, new_value, ra, func, pc, cpu_pc;
  u32 sp, v0, v1, a0, a1, a2, a3, t0, t1;
  u32 s0, s1, s2, s3, s4, s5;
  u32 frame;
  u8 w;
  s8 dma_ch;
} DebugWriteRecord;

typedef struct DebugWriteAllRecord {
  u64 seq;
  u32 addr, new_value, pc, ra, frame;
  u8 w;
} DebugWriteAllRecord;

typedef struct DebugWriteTransRecord {
  u64 seq;
  u32 addr, old, new_value, pc, func, ra, sp, s0, s1, s2, s3, stk20, stk40, frame;
  u8 w;
} DebugWriteTransRecord;

typedef struct DebugWriteRange {
  u32 lo, hi;
} DebugWriteRange;

/* Server start: the default watched ranges (not armed), both rings
   disarmed, PSX_WTRACE_BOOT_RANGES checked. */
void debug_write_trace_start();
/* Turns the store hook on while a ring or a watchpoint wants stores. */
void debug_write_trace_refresh();
/* The store hook. */
void debug_write_trace_store(u32 address, u32 old_value, u32 value, u32 width);

/* The watched ranges (the defaults until a client sets its own). `arm`
   arms the watched ring, allocating it on first use: false when its memory
   cannot be had (nothing changes then). */
int debug_wtrace_range_count();
DebugWriteRange debug_wtrace_range(int slot);
bool debug_wtrace_set_ranges(const DebugWriteRange *ranges, int count, bool arm);

u64 debug_wtrace_total();
/* The record of sequence seq (oldest <= seq < total), or null. */
const DebugWriteRecord *debug_wtrace_at(u64 seq);
bool debug_wtrace_allocated();
void debug_wtrace_clear();

/* Arms (allocating on first use: its bytes, 0 when they cannot be had) or
   disarms the all-writes ring. */
size_t debug_wtrace_all_arm(bool on);
u64 debug_wtrace_all_total();
const DebugWriteAllRecord *debug_wtrace_all_at(u64 seq);
bool debug_wtrace_all_allocated();
void debug_wtrace_all_clear();

/* PSX_WTRACE_BOOT_RANGES: the ranges it gave and its refusal text. */
int debug_wtrace_env_ranges();
const char *debug_wtrace_env_error();

/* The boot-range ring (the first stores, never overwritten) and the
   transition ring (the latest stores, with callee-saved registers and two
   stack words): stores inside the PSX_WTRACE_BOOT_RANGES ranges from the
   server's start. Both exist only when that list was accepted. */
bool debug_wtrace_boot_allocated();
u64 debug_wtrace_boot_total();
u32 debug_wtrace_boot_stored();
const DebugWriteRecord *debug_wtrace_boot_at(u32 index);
void debug_wtrace_boot_reset();
bool debug_wtrace_trans_allocated();
u64 debug_wtrace_trans_total();
const DebugWriteTransRecord *debug_wtrace_trans_at(u64 seq);
void debug_wtrace_trans_reset();

#endif

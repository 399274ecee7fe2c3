/* Traces of device register accesses through the bus: the read ring (reads
   inside the read ranges) and the write ring (every write). Each records
   only while armed and takes its memory on first arming. */
#ifndef MORV_DEBUG_DEBUG_MMIO_TRACE_H
#define MORV_DEBUG_DEBUG_MMIO_TRACE_H

#include <stddef.h>

#include "core/cpu_state.h"

#define DEBUG_MMIO_RING 262144u
#define DEBUG_MMIO_RANGES 8

typedef struct DebugMmioRecord {
  u64 seq;
  u32 addr, val, func, pc, cpu_pc, ra, sp, a0, a1, a2, a3, sr, epc, i_stat, i_mask, frame;
  u8 w;
} DebugMmioRecord;

typedef struct DebugMmioRange {
  u32 lo, hi;
} DebugMmioRange;

enum { DEBUG_MMIO_READS, DEBUG_MMIO_WRITES };

/* Server start: the two default read ranges, both rings disarmed. */
void debug_mmio_trace_start();
/* The bus hook. */
void debug_mmio_trace_access(u32 write, u32 address, u32 value, u32 width);

int debug_mmio_range_count();
DebugMmioRange debug_mmio_range(int slot);
/* Appends a read range and arms the read ring: the slot, -1 when the table
   is full, -2 when the ring's memory cannot be had. */
int debug_mmio_range_add(DebugMmioRange r);

/* Arms (allocating on first use: its bytes, 0 when they cannot be had) or
   disarms ring `which`. */
size_t debug_mmio_arm(int which, bool on);
bool debug_mmio_allocated(int which);
u64 debug_mmio_total(int which);
const DebugMmioRecord *debug_mmio_at(int which, u64 seq);
void debug_mmio_clear(int which);

#endif

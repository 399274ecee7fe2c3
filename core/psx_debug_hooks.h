/* The debug server, the parity trace and the shared IRQ/DMA event ring, as
   the runtime reaches them: one table of hooks a debug feature registers.
   With no table (or a null member) every call gives the neutral answer noted
   beside it: nothing is traced or recorded and no server is listening. */
#ifndef MORV_CORE_PSX_DEBUG_HOOKS_H
#define MORV_CORE_PSX_DEBUG_HOOKS_H

#include <stdio.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef u32 (*PsxGuestReader)(CPUState *ctx, u32 address);

/* The trace rings of a freeze dump, in the order the dump writes them. */
enum {
  PSX_FREEZE_RING_WTRACE_ALL,
  PSX_FREEZE_RING_WTRACE,
  PSX_FREEZE_RING_FRAME_HISTORY,
  PSX_FREEZE_RING_SIO_PC,
  PSX_FREEZE_RING_THREAD,
  PSX_FREEZE_RING_RESTORE,
  PSX_FREEZE_RING_FN_ENTRY,
  PSX_FREEZE_RING_DIRTY_BLOCK,
  PSX_FREEZE_RINGS
};

typedef struct PsxDebugHooks {
  void (*set_cpu)(CPUState *ctx);
  void (*poll)(void);
  void (*get_status)(int *listening, int *port, int *error);
  void (*trace_dispatch)(u32 physical);
  void (*log_probe)(u32 pc, CPUState *ctx);
  void (*unknown_dispatch)(u32 target, u32 physical, u32 ra, u32 a0, u32 a1);
  void (*log_sio_write)(u32 address, u32 value, u32 width);
  /* Parity trace of dispatches; record is only called while armed answers 1. */
  int (*parity_trace_armed)(void);
  void (*parity_trace_record)(u32 kind, u32 pc_or_target, u32 ra, u32 sp, u32 value, PsxGuestReader reader,
                              CPUState *ctx);
  /* Event ring entries of the devices, the GPU and the CD-ROM controller. */
  void (*event_record)(u32 kind, u32 code);
  void (*event_record_aux)(u32 kind, u32 code, u32 aux);
  /* Every interrupt a device raises: its line and the device's detail. */
  void (*device_irq)(u32 line, u32 detail);
  /* One JSON array of ring `ring` (PSX_FREEZE_RING_*) for the freeze dump:
     at most max_records records. */
  void (*freeze_dump)(u32 ring, FILE *file, unsigned max_records);
  /* While g_psx_mem.store_trace is set: every CPU store, with the value that was
     there before (0 outside RAM and scratchpad). */
  void (*store_trace)(u32 address, u32 old_value, u32 value, u32 width);
  /* While g_psx_mem.ram_read_watch_active is set: every CPU word read of RAM, at its
     physical offset. */
  void (*ram_read_watch)(u32 ram_offset, u32 value);
  /* While g_psx_mem.mmio_trace is set: every device register read (write 0) or
     write (1) through the bus, at its physical address. */
  void (*mmio_trace)(u32 write, u32 address, u32 value, u32 width);
  /* While g_psx_debug_armed.dispatch_probe is set: every dispatch target, before it runs. */
  void (*dispatch_probe)(CPUState *ctx, u32 target);
  /* The server's milliseconds of replies waiting on readers and the clients it dropped. */
  u64 (*tcp_send_stall_ms)(void);
  u64 (*tcp_clients_dropped)(void);
} PsxDebugHooks;

/* Copies the table; NULL turns the debug features off. */
void psx_debug_set_hooks(const PsxDebugHooks *hooks);

/* The CPU record the crash report, the freeze heartbeat and the store filter
   read; set by the machine, null before. */
extern CPUState *debug_cpu_ptr;
void debug_server_set_cpu(CPUState *ctx);

/* Dispatch trace (generated code calls debug_server_trace_dispatch of
   core/dispatch_tails.h, which keeps the dispatch ring and forwards here)
   and probe log (generated code calls it by name). Absent: nothing. */
void psx_debug_trace_dispatch(u32 physical);
void debug_server_log_probe(u32 pc, CPUState *ctx);

/* What the debug features have armed: the probe log (set while the table has
   one; probe points test it first) and a probe of dispatch targets (set by
   the debug feature). */
typedef struct PsxDebugArmed {
  u32 probe;
  u32 dispatch_probe;
} PsxDebugArmed;
extern PsxDebugArmed g_psx_debug_armed;

/* Absent: nothing happens. */
void psx_debug_poll(void);
void psx_debug_dispatch_probe(CPUState *ctx, u32 target);
void psx_debug_unknown_dispatch(u32 target, u32 physical, u32 ra, u32 a0, u32 a1);
void psx_debug_log_sio_write(u32 address, u32 value, u32 width);
void psx_debug_parity_trace(u32 kind, u32 pc_or_target, u32 ra, u32 sp, u32 value, PsxGuestReader reader,
                            CPUState *ctx);
/* 1 when the parity trace records (absent: 0). */
int psx_debug_parity_trace_armed(void);
void psx_debug_event(u32 kind, u32 code);
void psx_debug_event_aux(u32 kind, u32 code, u32 aux);
void psx_debug_device_irq(u32 line, u32 detail);
/* Absent: "[]"; a null file: nothing. */
void psx_debug_freeze_dump(u32 ring, FILE *file, unsigned max_records);
void psx_debug_store_trace(u32 address, u32 old_value, u32 value, u32 width);
void psx_debug_ram_read_watch(u32 ram_offset, u32 value);
void psx_debug_mmio_trace(u32 write, u32 address, u32 value, u32 width);
/* Absent: not listening, port 0, no error (each output may be null). */
void psx_debug_status(int *listening, int *port, int *error);
/* Absent: 0 and 0. */
void psx_debug_tcp_counters(u64 *stall_ms, u64 *dropped);

#ifdef __cplusplus
}
#endif

#endif

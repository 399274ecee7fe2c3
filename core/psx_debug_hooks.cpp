// The debug hook table and its forwarders.
#include "core/psx_debug_hooks.h"

#include "core/psx_hook_call.h"

namespace {
// Zero-initialised, so until a table is registered each member is null and the forwarders give
// their neutral answers.
PsxDebugHooks s_hooks;
}  // namespace

extern "C" {

CPUState *debug_cpu_ptr = nullptr;
PsxDebugArmed g_psx_debug_armed;

// Replaces the whole table: a member the new one leaves null is turned off, not kept from the old
// one.
void psx_debug_set_hooks(const PsxDebugHooks *hooks) {
  s_hooks = hooks ? *hooks : PsxDebugHooks{};
  // Derived again at each registration, so it cannot outlive the hook it stands for;
  // dispatch_probe is left as it was.
  g_psx_debug_armed.probe = s_hooks.log_probe ? 1u : 0u;
  // Covers a table registered after the CPU record was set, which would otherwise not learn of it.
  if (debug_cpu_ptr) psx_hook_or_zero(s_hooks.set_cpu, debug_cpu_ptr);
}

void debug_server_set_cpu(CPUState *ctx) {
  // Stored even with no hook installed, so psx_debug_set_hooks can pass it on later.
  debug_cpu_ptr = ctx;
  psx_hook_or_zero(s_hooks.set_cpu, ctx);
}

void psx_debug_trace_dispatch(u32 physical) {
  psx_hook_or_zero(s_hooks.trace_dispatch, physical);
}
void debug_server_log_probe(u32 pc, CPUState *ctx) {
  psx_hook_or_zero(s_hooks.log_probe, pc, ctx);
}

void psx_debug_poll(void) {
  psx_hook_or_zero(s_hooks.poll);
}
void psx_debug_dispatch_probe(CPUState *ctx, u32 target) {
  psx_hook_or_zero(s_hooks.dispatch_probe, ctx, target);
}
void psx_debug_unknown_dispatch(u32 target, u32 physical, u32 ra, u32 a0, u32 a1) {
  psx_hook_or_zero(s_hooks.unknown_dispatch, target, physical, ra, a0, a1);
}
void psx_debug_log_sio_write(u32 address, u32 value, u32 width) {
  psx_hook_or_zero(s_hooks.log_sio_write, address, value, width);
}
void psx_debug_parity_trace(u32 kind, u32 pc_or_target, u32 ra, u32 sp, u32 value, PsxGuestReader reader,
                            CPUState *ctx) {
  // A null armed hook counts as 0, so record is then skipped even if it is set.
  if (psx_hook_or_zero(s_hooks.parity_trace_armed))
    psx_hook_or_zero(s_hooks.parity_trace_record, kind, pc_or_target, ra, sp, value, reader, ctx);
}
int psx_debug_parity_trace_armed(void) {
  return psx_hook_or_zero(s_hooks.parity_trace_armed);
}
void psx_debug_store_trace(u32 address, u32 old_value, u32 value, u32 width) {
  psx_hook_or_zero(s_hooks.store_trace, address, old_value, value, width);
}
void psx_debug_ram_read_watch(u32 ram_offset, u32 value) {
  psx_hook_or_zero(s_hooks.ram_read_watch, ram_offset, value);
}
void psx_debug_mmio_trace(u32 write, u32 address, u32 value, u32 width) {
  psx_hook_or_zero(s_hooks.mmio_trace, write, address, value, width);
}
void psx_debug_event(u32 kind, u32 code) {
  psx_hook_or_zero(s_hooks.event_record, kind, code);
}
void psx_debug_event_aux(u32 kind, u32 code, u32 aux) {
  psx_hook_or_zero(s_hooks.event_record_aux, kind, code, aux);
}
void psx_debug_device_irq(u32 line, u32 detail) {
  psx_hook_or_zero(s_hooks.device_irq, line, detail);
}

void psx_debug_freeze_dump(u32 ring, FILE *file, unsigned max_records) {
  if (!file) return;
  // Tested directly because absence must still write a valid empty JSON array.
  if (s_hooks.freeze_dump)
    s_hooks.freeze_dump(ring, file, max_records);
  else
    fputs("[]", file);
}

void psx_debug_status(int *listening, int *port, int *error) {
  // Cleared first so the outputs are defined when no get_status hook is set; the hook gets the
  // same pointers, nulls included.
  int *const out[3] = {listening, port, error};
  for (int *p : out)
    if (p) *p = 0;
  psx_hook_or_zero(s_hooks.get_status, listening, port, error);
}

// Unlike psx_debug_status, both pointers are written without a test and must be valid.
void psx_debug_tcp_counters(u64 *stall_ms, u64 *dropped) {
  *stall_ms = s_hooks.tcp_send_stall_ms ? s_hooks.tcp_send_stall_ms() : 0;
  *dropped = s_hooks.tcp_clients_dropped ? s_hooks.tcp_clients_dropped() : 0;
}

}  // extern "C"

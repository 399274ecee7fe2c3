// Weak stand-ins for the debug server, which this system never starts.
#include "core/device_services.h"
#include "core/psx_generated.h"

// A weak definition yields to an ordinary one of the same name at link time, so linking a real
// implementation needs no change here.
#define WEAK extern "C" __attribute__((weak))

extern "C" {
__attribute__((weak)) CPUState *debug_cpu_ptr = nullptr;
}
WEAK void debug_server_set_cpu(CPUState *ctx) { debug_cpu_ptr = ctx; }
WEAK void debug_server_poll(void) {}
// Callers may pass null for a result they don't need; the others get zero, meaning not listening,
// no port and no error.
WEAK void debug_server_get_status(int *listening, int *port, int *error) {
  if (listening) *listening = 0;
  if (port) *port = 0;
  if (error) *error = 0;
}
WEAK void debug_server_trace_dispatch(u32) {}
WEAK void debug_server_log_probe(u32, CPUState *) {}
WEAK void psx_unknown_dispatch_record(u32, u32, u32, u32, u32) {}
WEAK void debug_server_wait_if_paused(void) {}
WEAK int parity_trace_is_armed(void) { return 0; }
WEAK void parity_trace_record(u32, u32, u32, u32, u32, PsxGuestReader, CPUState *) {}

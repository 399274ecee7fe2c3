// Weak stand-ins for the diagnostic neighbours the SIO reports to (event
// ring, overlay card watches, debug server log) until their owners exist.
#include "devices/sio_hooks.h"

#define WEAK extern "C" __attribute__((weak))

WEAK void event_ring_record_aux(u32, u32, u32) {}
WEAK void card_data_writes_arm(u32, u32, u32, u32) {}
WEAK void card_read_summary_record(u32, u32, u32, u32, u32, const u8 *) {}
WEAK void debug_server_log_sio_write(u32, u32, u32) {}

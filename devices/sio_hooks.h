/* What the SIO calls of its neighbours for diagnostics: the shared event
   ring, the card-read summary and card data-write watch of the overlay
   capture, and the debug server's write log. */
#ifndef MORV_DEVICES_SIO_HOOKS_H
#define MORV_DEVICES_SIO_HOOKS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

void event_ring_record_aux(u32 kind, u32 code, u32 aux);
void card_data_writes_arm(u32 value, u32 state, u32 index, u32 slot);
void card_read_summary_record(u32 slot, u32 command, u32 sector, u32 checksum, u32 count, const u8 *buffer);
void debug_server_log_sio_write(u32 address, u32 value, u32 width);

#ifdef __cplusplus
}
#endif

#endif

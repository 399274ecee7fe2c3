/* JSON dumps of the overlay loader for the diagnostic commands. Each writes
   compact JSON into buf with bounded formatting, closes what it opened and
   returns the length written. */
#ifndef MORV_OVERLAYS_OVERLAY_DIAG_H
#define MORV_OVERLAYS_OVERLAY_DIAG_H

#include <stddef.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Recent native calls, newest first. */
size_t overlay_loader_dump_native_ring(char *buf, size_t size);
/* Every candidate in registration order with its stored and live CRC. */
size_t overlay_loader_dump_candidates(char *buf, size_t size);
/* The candidates whose entry is the address (physical). */
size_t overlay_loader_dump_candidates_at(u32 address, char *buf, size_t size);
/* The lazy rows whose entry is the address, with the region derived for it. */
size_t overlay_loader_dump_lazy_at(u32 address, char *buf, size_t size);

#ifdef __cplusplus
}
#endif

#endif

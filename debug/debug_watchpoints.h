/* The eight byte watchpoints: a store that changes a watched byte posts a
   "watchpoint" event to the event stream. */
#ifndef MORV_DEBUG_DEBUG_WATCHPOINTS_H
#define MORV_DEBUG_DEBUG_WATCHPOINTS_H

#include "core/cpu_state.h"

#define DEBUG_WATCHPOINTS 8

/* Takes the first free slot for addr (its byte now read through the bus);
   the slot, or -1 when all are in use. */
int debug_watch_add(u32 addr);
/* Frees the first active slot watching addr; false when there is none. */
bool debug_watch_remove(u32 addr);
bool debug_watch_any();
/* The store hook: width bytes of value stored at address. */
void debug_watch_store(u32 address, u32 value, u32 width);

#endif

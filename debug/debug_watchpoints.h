/* The eight byte watchpoints: a store that changes a watched byte queues a
   "watchpoint" event, and the events queued are sent after the reply of the
   next command the server runs. */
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
/* Sends the queued events, oldest first. */
void debug_server_check_watchpoints();

#endif

/* The trace modules as the execution core reaches them, and the threads
   that only a started server runs (the phase sampler). */
#ifndef MORV_DEBUG_DEBUG_TRACES_H
#define MORV_DEBUG_DEBUG_TRACES_H

#include "core/psx_debug_hooks.h"

/* Unknown dispatches, the parity trace, device interrupts and the
   freeze-dump writers. */
void debug_traces_fill_hooks(PsxDebugHooks *hooks);
void debug_traces_server_started();
void debug_traces_server_stopped();

#endif

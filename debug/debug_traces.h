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
/* PSX_FNTRACE_ARM arms the function trace from boot, PSX_FN_FILTER sets
   the function-trace window (server start). */
void debug_call_traces_arm_from_options();

#endif

/* The PC probe and the cycle watch as the server's start arms them from
   PSX_QV_INTRO_PROBE, PSX_PC_PROBE, PSX_CYC_WATCH and PSX_CYC_WATCH_N, and
   the dispatch hook through which they are hit. */
#ifndef MORV_DEBUG_DEBUG_PROBE_H
#define MORV_DEBUG_DEBUG_PROBE_H

#include "core/cpu_state.h"

void debug_probes_start();
/* A dispatch to target: counts a probed address, times the cycle watch,
   fires the dirty break. */
void debug_probe_dispatch(CPUState *ctx, u32 target);
/* Turns the dispatch hook on while any of its checks is armed. */
void debug_probe_refresh();

/* The one-shot dirty break (kept with its commands): whether it is armed,
   and its check of a dispatch to target, 1 when it fired. */
bool debug_dirty_break_armed();
int debug_server_dirty_break_maybe_pause(u32 target, const CPUState *cpu);

#endif

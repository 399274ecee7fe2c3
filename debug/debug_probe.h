/* The PC probe and the cycle watch as the server's start arms them from
   PSX_QV_INTRO_PROBE, PSX_PC_PROBE, PSX_CYC_WATCH and PSX_CYC_WATCH_N, and
   the dispatch hook through which they are hit. */
#ifndef MORV_DEBUG_DEBUG_PROBE_H
#define MORV_DEBUG_DEBUG_PROBE_H

#include "core/cpu_state.h"

void debug_probes_start();
/* A dispatch to target: counts a probed address, times the cycle watch. */
void debug_probe_dispatch(CPUState *ctx, u32 target);

#endif

/* The PC probe and the cycle watch as the server's start arms them from
   PSX_QV_INTRO_PROBE, PSX_PC_PROBE, PSX_CYC_WATCH and PSX_CYC_WATCH_N. */
#ifndef MORV_DEBUG_DEBUG_PROBE_H
#define MORV_DEBUG_DEBUG_PROBE_H

void debug_probes_start();

#endif

/* Pipeline latencies: multiply/divide results and GTE commands keep working
   while later instructions issue; only a read of their results waits. */
#ifndef MORV_CORE_PSX_PIPELINE_H
#define MORV_CORE_PSX_PIPELINE_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_DIV_LATENCY 37u

u32 psx_mult_latency_s(s32 rs_value);
u32 psx_mult_latency_u(u32 rs_value);
void psx_muldiv_set(CPUState *ctx, u32 latency);
void psx_muldiv_stall(CPUState *ctx);
/* Cycles a GTE command keeps the unit busy after its own COP2 cycle. */
u32 psx_gte_cmd_latency(u32 command_word);
/* Called by the GTE at the end of every command with psx_gte_cmd_latency(cmd). */
void psx_gte_set(CPUState *ctx, u32 latency);
void psx_gte_stall(CPUState *ctx);
void psx_gte_read(CPUState *ctx, u32 rt);

#ifdef __cplusplus
}
#endif

#endif

/* The vsync-query shortcut: the game's VSync(-1) routine performed natively,
   instruction for instruction, and at configured call sites, while the
   CD-ROM is loading, time skipped forward to the next event that could
   change the answer (the event horizon). */
#ifndef MORV_CORE_PSX_VSYNC_QUERY_H
#define MORV_CORE_PSX_VSYNC_QUERY_H

#include <stddef.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_VSYNC_QUERY_MAX_SITES 48u
/* Skips shorter than this are not worth a jump, longer ones not safe. */
#define PSX_VSYNC_QUERY_HORIZON_MIN 65u
#define PSX_VSYNC_QUERY_HORIZON_MAX 1200000u

void psx_vsync_query_hle_configure(u32 func, u32 counter_addr, u32 gpustat_ptr_addr, u32 timer1_ptr_addr,
                                   u32 timer1_cache_addr);
void psx_vsync_query_hle_add_event_horizon_site(u32 ra);
void psx_vsync_query_hle_add_extra_event_horizon_site(u32 ra);
void psx_vsync_query_hle_set_enabled(int on);
void psx_vsync_query_hle_set_horizon_enabled(int on);
void psx_vsync_query_hle_set_extra_horizon_enabled(int on);
int psx_vsync_query_hle_set_horizon_any(int on);

/* Called by the game's compiled dispatch with the entry address: 1 when the
   call was performed and pc holds the return address, 0 when the generated
   function must run. */
int psx_vsync_query_hle_try(CPUState *ctx, u32 pc);

void psx_vsync_query_hle_stats_json(char *buf, int size);
void psx_vsync_query_hle_horizon_totals(u64 *hits, u64 *cycles);

/* Back to the power-on state: no routine, no sites, default switches, zero
   statistics. */
void psx_vsync_query_hle_reset(void);

#ifdef __cplusplus
}
#endif

#endif

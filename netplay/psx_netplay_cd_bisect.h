/* The CD-ROM bisect of a match (PSX_RB_CD_BISECT): inside a window of ticks,
   and for a span of ticks after each rollback load, one line per finished
   tick of the drive's state, and the drive's command crumbs over the same
   ticks; two seats' lines compare by their cycle counts. Main thread only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_CD_BISECT_H
#define MORV_NETPLAY_PSX_NETPLAY_CD_BISECT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the switch, the window and the span once; logs the ON line. */
void np_cd_bisect_init(void);
/* A rollback load resumed the machine at `sim`: ticks sim .. sim + span - 1
   are logged (the configured span when 0). */
void psx_netplay_cd_bisect_arm(uint32_t sim, uint32_t span);
/* The drive logs its command crumbs now (the runtime's hook). */
int np_cd_bisect_active(void);
/* The line of a finished tick, once per tick, inside the window or the arm. */
void np_cd_bisect_tick(uint32_t sim);

#ifdef __cplusplus
}
#endif

#endif

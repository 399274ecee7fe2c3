/* What the CD-ROM controller calls of neighbours that have no header of
   their own yet: the shared event ring, the netplay session's CD log switch
   and simulation tick, and the save-state disc scope. core/pending holds
   neutral stand-ins until their owners exist. */
#ifndef MORV_MEDIA_CDROM_HOOKS_H
#define MORV_MEDIA_CDROM_HOOKS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Shared IRQ/DMA event ring. */
void event_ring_record(u32 kind, u32 code);
void event_ring_record_aux(u32 kind, u32 code, u32 aux);

/* Netplay: the CD command bisect window and the simulation clock. */
int psx_netplay_cd_bisect_active(void);
u32 psx_netplay_sim_tick(void);
int psx_netplay_is_resimulating(void);

/* Save states: the disc token in slot file names ("_disc%d"; 0 = none). */
void savestate_set_disc_scope(int disc);

#ifdef __cplusplus
}
#endif

#endif

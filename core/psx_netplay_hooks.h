/* A netplay session as the runtime reaches it: one table of hooks the session
   registers while it runs. With no table (or a null member) every call gives
   the neutral answer noted beside it: no session, nothing to pump or recover. */
#ifndef MORV_CORE_PSX_NETPLAY_HOOKS_H
#define MORV_CORE_PSX_NETPLAY_HOOKS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxNetplayHooks {
  int (*active)(void);
  void (*pump)(void);
  /* Rollback: a resume address for a thread that ended with pc 0 (1 = found). */
  int (*recover_null_pc)(CPUState *ctx, u32 *pc);
  /* Rollback: the last known good block address. */
  u32 (*sticky_block_pc)(void);
  /* The determinism self-check is armed. */
  int (*selfcheck_armed)(void);
  /* The CD-ROM command log of a bisect window, the simulation clock. */
  int (*cd_bisect_active)(void);
  u32 (*sim_tick)(void);
  int (*is_resimulating)(void);
} PsxNetplayHooks;

/* Copies the table; NULL ends the session's hooks. */
void psx_netplay_set_hooks(const PsxNetplayHooks *hooks);

/* Absent: 0. */
int psx_netplay_active(void);
int psx_netplay_recover_null_pc(CPUState *ctx, u32 *pc);
u32 psx_netplay_sticky_block_pc(void);
int psx_netplay_selfcheck_armed(void);
int psx_netplay_cd_bisect_active(void);
u32 psx_netplay_sim_tick(void);
int psx_netplay_is_resimulating(void);
/* Absent: nothing. */
void psx_netplay_pump(void);

#ifdef __cplusplus
}
#endif

#endif

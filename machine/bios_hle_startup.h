/* The BIOS high-level hooks at power-on: what the game asks for, overridden
   by the environment (PSX_BIOS_HLE, PSX_BIOS_HLE_KEEP_INTRO), against what
   the active BIOS image offers. */
#ifndef MORV_MACHINE_BIOS_HLE_STARTUP_H
#define MORV_MACHINE_BIOS_HLE_STARTUP_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The game's choices; without them the hooks are requested, the intro is
   skipped and fast boot is off. entry_pc 0: not configured. */
void psx_startup_set_bios_hle_choices(int requested, int keep_intro, int fast_boot, u32 entry_pc);
/* Plans the tiers for the active backend, warns about those it cannot do,
   configures them and logs the result. The game entry is known from the
   choices or from the game tables the build linked. */
void psx_bios_hle_startup_apply(void);

#ifdef __cplusplus
}
#endif

#endif

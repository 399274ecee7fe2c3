/* Function-entry trace and the game-start mark: the guest's first dispatch
   into the game executable's entry or its compiled text starts the game. */
#ifndef MORV_CORE_FNTRACE_H
#define MORV_CORE_FNTRACE_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

void fntrace_reset(void);
void fntrace_set_game_range(u32 entry, u32 unused);
u64 psx_segment_miss_total(void);

#ifdef __cplusplus
}
#endif

#endif

/* The compiled path of a guest dispatch. */
#ifndef MORV_CORE_PSX_GAME_DISPATCH_H
#define MORV_CORE_PSX_GAME_DISPATCH_H

#include "core/psx_game_tables.h"

#ifdef __cplusplus
extern "C" {
#endif

/* When a is an entry whose text still matches, enters it as
   psx_dispatch_game_compiled does, as executing phase 3 inside one more mixed
   level and between the lockstep function hooks; 1 when it ran. */
int psx_game_dispatch_native(CPUState *ctx, u32 a);

#ifdef __cplusplus
}
#endif

#endif

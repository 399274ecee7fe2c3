/* The game dispatch bridge split in its two halves, for callers that do
   something between finding a compiled game function and entering it. */
#ifndef MORV_CORE_PSX_GAME_DISPATCH_H
#define MORV_CORE_PSX_GAME_DISPATCH_H

#include "core/psx_game_tables.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Enters e for a as psx_dispatch_game_compiled does (the text is tested
   again: it is kept, so that costs nothing when no store came between);
   0 when it did not run. */
int psx_game_run_entry(CPUState *ctx, const PsxGameDispatchEntry *e, u32 a);
/* The compiled path of a guest dispatch: when a is an entry whose text still
   matches, enters it as psx_game_run_entry does, as executing phase 3 inside
   one more mixed level and between the lockstep function hooks; 1 when it
   ran. */
int psx_game_dispatch_native(CPUState *ctx, u32 a);

#ifdef __cplusplus
}
#endif

#endif

/* The game dispatch bridge split in its two halves, for callers that do
   something between finding a compiled game function and entering it. */
#ifndef MORV_CORE_PSX_GAME_DISPATCH_H
#define MORV_CORE_PSX_GAME_DISPATCH_H

#include "core/dirty_ram.h"
#include "core/psx_generated.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The text range [lo, hi) of the tables in use (physical; empty when none). */
extern u32 g_psx_game_text_lo, g_psx_game_text_hi;
/* psx_game_address_in_text, inline. */
static inline int psx_game_text_holds(u32 a) {
  const u32 p = a & 0x1FFFFFFFu;
  return p >= g_psx_game_text_lo && p < g_psx_game_text_hi;
}
/* The dispatch entry of a (exact address) when its text still matches the
   reference image, else null; psx_game_text_native_ok is this test. */
const PsxGameDispatchEntry *psx_game_native_entry(u32 a);
/* Enters e for a as psx_dispatch_game_compiled does (the text is tested
   again: it is kept, so that costs nothing when no store came between);
   0 when it did not run. */
int psx_game_run_entry(CPUState *ctx, const PsxGameDispatchEntry *e, u32 a);
/* The compiled path of a guest dispatch: when a is an entry whose text still
   matches, enters it as psx_game_run_entry does, as executing phase 3 inside
   one more mixed level and between the lockstep function hooks; 1 when it
   ran. */
int psx_game_dispatch_native(CPUState *ctx, u32 a);
/* psx_game_text_native_ok for interpreter runs, which pass the same entry
   words again and again: null when a's compiled code may run, else why not,
   kept as a passed verdict is (for an address that is no entry, until the
   guard moves; for an entry, while the byte that differed still does). */
const PsxTextFailure *psx_game_entry_failure(u32 a);

#ifdef __cplusplus
}
#endif

#endif

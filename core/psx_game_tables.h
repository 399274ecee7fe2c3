/* The game's compiled-code tables in use (the linked game unit's or a test's
   override) and their verdicts: which addresses are entries of compiled
   functions and whether each entry's text still matches the reference image
   its code was made from. Entering the code is core/psx_game_dispatch.h's. */
#ifndef MORV_CORE_PSX_GAME_TABLES_H
#define MORV_CORE_PSX_GAME_TABLES_H

#include "core/dirty_ram.h"
#include "core/psx_generated.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The text range [lo, hi) of the tables in use (physical; empty when none). */
typedef struct PsxGameTextRange {
  u32 lo, hi;
} PsxGameTextRange;
extern PsxGameTextRange g_psx_game_text;
/* psx_game_address_in_text, inline. */
static inline int psx_game_text_holds(u32 a) {
  const u32 p = a & 0x1FFFFFFFu;
  return p >= g_psx_game_text.lo && p < g_psx_game_text.hi;
}
/* Per dispatch entry of the tables in use: its code ranges once checked
   against the range table (null when they do not fit it), its kept text
   verdict and its last failed one (for interpreter runs). */
typedef struct PsxGameEntryState {
  const PsxGameCodeRange *ranges;
  PsxTextVerdict kept;
  PsxTextFailure failed;
} PsxGameEntryState;

/* The dispatch entry whose address is exactly a (same segment) with its
   state in *state, or null. */
const PsxGameDispatchEntry *psx_game_entry(u32 a, PsxGameEntryState **state);
/* e (with its state st) has code ranges that still match the reference
   image; the verdict is kept, so asking again with no store in between
   costs nothing. */
static inline int psx_game_entry_text_ok(const PsxGameDispatchEntry *e, PsxGameEntryState *st) {
  return st->ranges && dirty_ram_text_native_ok_ranges_kept(st->ranges, e->range_count, &st->kept);
}
/* The dispatch entry of a (exact address) when its text still matches the
   reference image, else null; psx_game_text_native_ok is this test. */
const PsxGameDispatchEntry *psx_game_native_entry(u32 a);
/* psx_game_text_native_ok for interpreter runs, which pass the same entry
   words again and again: null when a's compiled code may run, else why not,
   kept as a passed verdict is (for an address that is no entry, until the
   guard moves; for an entry, while the byte that differed still does). */
const PsxTextFailure *psx_game_entry_failure(u32 a);

#ifdef __cplusplus
}
#endif

#endif

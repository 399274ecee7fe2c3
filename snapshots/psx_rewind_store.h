/* Rewind's compact history: the newest snapshot kept whole, every older one
   as a delta against the next newer one (the bytes that differ, in 64-byte
   blocks), in a snapshot ring keyed by tick. A snapshot is rebuilt from the
   newest by applying the deltas down to its tick. Ticks must increase from
   one store to the next. One owner, main thread. */
#ifndef MORV_SNAPSHOTS_PSX_REWIND_STORE_H
#define MORV_SNAPSHOTS_PSX_REWIND_STORE_H

#include <stddef.h>

#include "core/cpu_state.h"
#include "core/state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Keeps up to `depth` snapshots (at least 2); 0 when out of memory. */
int psx_rewind_store_create(u32 depth);
void psx_rewind_store_destroy(void);
u32 psx_rewind_store_count(void);
int psx_rewind_store_has(u32 tick);
/* The buffer the next image is written into (its capacity in *cap; may be
   null with 0 before the first image). */
u8 *psx_rewind_store_scratch(size_t *cap);
/* Makes room for an image of `len` bytes in the scratch; 0 when out of
   memory. */
int psx_rewind_store_reserve(size_t len);
/* The scratch, holding an image of `len` bytes, becomes the newest snapshot
   at `tick`; the previous newest is kept as a delta (the oldest goes when
   full). 0 (nothing changed) for a tick not above the newest. */
int psx_rewind_store_push(u32 tick, size_t len);
/* The newest snapshot (NULL with 0 before the first). */
u8 *psx_rewind_store_newest(size_t *len);
/* An in-place capture: the writer updates the newest image (same length)
   and notes through the returned changes what it overwrites; then
   psx_rewind_store_finish_update with `written` 1 makes it the snapshot at
   `tick` and keeps the old one as a delta of those notes. With `written` 0,
   or a tick not above the newest, the old bytes are put back and 0 is
   returned. */
const PsxStateChanges *psx_rewind_store_begin_update(void);
int psx_rewind_store_finish_update(u32 tick, int written);
/* Rebuilds the snapshot of the tick; the pointer stays valid until the next
   store call. NULL when the tick is not held. */
const u8 *psx_rewind_store_rebuild(u32 tick, size_t *len);
/* The rebuilt snapshot of the tick becomes the newest: every newer one is
   dropped. 0 when the tick is not the one last rebuilt. */
int psx_rewind_store_cut_to(u32 tick);
/* Bytes the history takes (buffers and deltas). */
size_t psx_rewind_store_bytes(void);

#ifdef __cplusplus
}
#endif

#endif

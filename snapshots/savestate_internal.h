/* Pieces the image's writer and reader share. */
#ifndef MORV_SNAPSHOTS_SAVESTATE_INTERNAL_H
#define MORV_SNAPSHOTS_SAVESTATE_INTERNAL_H

#include <stddef.h>

#include "core/state.h"

/* The registered sections in image order: the fixed layouts in their order
   (1, 2, 3, 17, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 14; mod memory only
   while it is in use), then every other section in registry order. Returns
   the count (at most the registry's). */
u32 boot_state_image_order(const PsxStateSection **out, u32 cap);
/* 1 when the image carries mod memory (its section is not empty). */
int boot_state_mod_memory_present(void);

/* Raw images: fills dst (the section's rows * row_bytes bytes) through the
   section's mirror, copying only the rows changed since the last sync, and
   clears the module's map. With `update` dst holds an older image's section
   and only what differs is written (noted in `changes` at image offset `at`).
   0 when the rows are not tracked now (the caller saves the section
   normally). */
int boot_state_rows_save(const PsxStateRows *rows, u8 *dst, size_t len, int update, const PsxStateChanges *changes,
                         size_t at);
/* A load applied `data` to the section: the mirror follows it while the rows
   are tracked (and the module's map is cleared), else it becomes invalid. */
void boot_state_rows_loaded(const PsxStateRows *rows, const void *data, size_t len);
/* Statistics of a raw save that did not go through a tracked mirror. */
void boot_state_rows_note_untracked(void);

#endif

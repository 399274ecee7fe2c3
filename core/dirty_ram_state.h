/* The self-modifying-code guard's state (core/dirty_ram.h describes the
   guard): page hooks and generations that the inline store path reads, the
   text image's bounds and verdict stamp; and the executed-code and dispatch
   marks. RAM is tracked in 4 KiB pages (bitmaps of 64 words, page p = bit
   p & 31 of word p >> 5). */
#ifndef MORV_CORE_DIRTY_RAM_STATE_H
#define MORV_CORE_DIRTY_RAM_STATE_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_PAGE_WORDS 64u
#define PSX_RAM_PAGES 2048u
#define PSX_EXEC_WORDS 65536u /* one bit per RAM word of the 8 MiB store */

/* What kept text verdicts rest on: the epoch (moved by every change of the
   guard but a store into the image), the count of stores into the image,
   and the zones the epoch was taken under (overlay floor, image floor, RAM
   size). Kept failures rest on the epoch and the count of stores that put a
   differing byte of the image back to its reference value. */
typedef struct PsxTextGuardStamp {
  u32 epoch; /* never 0 */
  u32 floor, image_lo, ram;
  u64 stores;
  u64 restores;
} PsxTextGuardStamp;

typedef struct DirtyRamState {
  /* Pages whose stores need bookkeeping: below 0x10000, the text image,
     executed or watched pages. */
  u32 store_hook[PSX_PAGE_WORDS];
  /* Hooked pages that are hooked only because they share a page with the
     text image, and the image's bounds [text_lo, text_hi) clipped to the RAM
     size (empty until one is registered): a store there that misses the
     image changes nothing but the page's generation. */
  u32 image_only_hook[PSX_PAGE_WORDS];
  u32 text_lo, text_hi;
  /* Code generations: one counter per 4 KiB RAM page (dirty_ram_page_gen). */
  u32 page_gen[PSX_RAM_PAGES];
  u32 code_gen; /* moves whenever any page's code may have changed */
  u32 text_image_lo;
  u32 overlay_region_floor;
  PsxTextGuardStamp text_guard;
  /* Diagnostics. */
  u64 text_native_blocked;
  u32 text_diverged_pages;
  u64 text_exact_mismatches;
} DirtyRamState;
extern DirtyRamState g_dirty_ram;

/* Which code ran, kept apart from the guard's words because it is large and
   starts zero: the interpreter's executed-code marks (words, then pages) and
   the dispatchers' entry marks (every entry, then per target segment: KUSEG,
   KSEG0, KSEG1). The word marks come first: the interpreter tests them at
   every instruction, and at offset 0 the test needs no extra add. */
typedef struct DirtyRamMarks {
  u32 exec_pc_bitmap[PSX_EXEC_WORDS];
  u32 exec_page_bitmap[PSX_PAGE_WORDS];
  u32 dispatch_pc_bitmap[PSX_EXEC_WORDS];
  u32 dispatch_seg_bitmap[3][PSX_EXEC_WORDS];
} DirtyRamMarks;
extern DirtyRamMarks g_dirty_ram_marks;

#ifdef __cplusplus
}
#endif

#endif

/* The self-modifying-code guard: which RAM may no longer hold the bytes that
   generated code was made from. RAM is tracked in 4 KiB pages (bitmaps of 64
   words, page p = bit p & 31 of word p >> 5); stores below 0x10000 and marked
   ranges (DMA, mods) make pages dirty, stores into the game text are compared
   with a reference image of it, and the interpreter's executed-code marks are
   dropped when their page is written. */
#ifndef MORV_CORE_DIRTY_RAM_H
#define MORV_CORE_DIRTY_RAM_H

#include "core/dirty_ram_state.h"
#include "core/memory.h"
#include "core/psx_unit_tables.h"

#ifdef __cplusplus
extern "C" {
#endif

/* dirty_ram_store_beside_text: core/psx_cyc_inline.h (the inline store). */

typedef struct PsxTextMismatchInfo {
  u32 start, length, address, live, reference;
} PsxTextMismatchInfo;

static inline int dirty_ram_store_hooked(u32 physical) {
  return (g_dirty_ram.store_hook[physical >> 17] >> ((physical >> 12) & 31u)) & 1u;
}
/* Store-side bookkeeping of one RAM store on a hooked page (physical offset,
   1/2/4 bytes, the value), before the bytes are written. */
void dirty_ram_note_write_slow(u32 physical, u32 width, u32 value);
/* Recomputes the hook bit of one page (after a hook owner changed). */
void dirty_ram_refresh_store_hook(u32 page);

int dirty_ram_is_dirty(u32 address);
/* 1 with the run option force_interp on: no RAM above 0xFFFF runs generated code. */
int dirty_ram_force_interp(void);
int dirty_ram_text_native_ok(u32 physical);
int dirty_ram_text_native_ok_ranges(const PsxGameCodeRange *ranges, u32 count);
int dirty_ram_text_native_ok_ranges_from(const PsxGameCodeRange *ranges, u32 count, u32 unused);

/* A passed range-list test that its caller keeps for one function. It holds
   while no store reached the 64-byte blocks of the function's ranges and no
   other change of the guard happened (a marked range, a new or blessed
   reference, a restore, a reset, other zones). */
typedef struct PsxTextVerdict {
  u32 epoch;  /* the guard's epoch at the verdict; 0 = none */
  u64 stores; /* text-image stores counted at the verdict */
} PsxTextVerdict;
/* What kept verdicts rest on: g_dirty_ram.text_guard (PsxTextGuardStamp). */
/* The answer of dirty_ram_text_native_ok_ranges_kept when the stamp moved. */
int dirty_ram_text_verdict_renew(const PsxGameCodeRange *ranges, u32 count, PsxTextVerdict *kept);
/* dirty_ram_text_native_ok_ranges, answered from *kept while that holds;
   a pass is kept, a failure is not (it counts each time). */
static inline int dirty_ram_text_native_ok_ranges_kept(const PsxGameCodeRange *ranges, u32 count,
                                                       PsxTextVerdict *kept) {
  const PsxTextGuardStamp *g = &g_dirty_ram.text_guard;
  if (kept->epoch == g->epoch && kept->stores == g->stores && g->floor == g_dirty_ram.overlay_region_floor &&
      g->image_lo == g_dirty_ram.text_image_lo && g->ram == g_psx_mem.ram_size)
    return 1;
  return dirty_ram_text_verdict_renew(ranges, count, kept);
}
/* A failed text verdict: the guard's epoch at the failure (0 = none) and a
   RAM offset whose byte differed from the image byte ref, or
   PSX_TEXT_FAILURE_WHOLE when the ranges cannot pass at all (no image, ranges
   outside it). It holds while the guard stays as it was and that byte still
   differs. */
typedef struct PsxTextFailure {
  u32 epoch;
  u32 at;
  u8 ref;
} PsxTextFailure;
#define PSX_TEXT_FAILURE_WHOLE 0xFFFFFFFFu
static inline int dirty_ram_text_failure_holds(const PsxTextFailure *failed) {
  const PsxTextGuardStamp *g = &g_dirty_ram.text_guard;
  if (failed->epoch != g->epoch || g->floor != g_dirty_ram.overlay_region_floor ||
      g->image_lo != g_dirty_ram.text_image_lo || g->ram != g_psx_mem.ram_size)
    return 0;
  return failed->at == PSX_TEXT_FAILURE_WHOLE || g_psx_mem.ram[failed->at] != failed->ref;
}
/* Keeps the failure of the ranges that a verdict has just refused. */
void dirty_ram_text_failure_keep(const PsxGameCodeRange *ranges, u32 count, PsxTextFailure *failed);
int dirty_ram_text_image_registered(void);

/* The reference image is copied; a later registration replaces it. */
void dirty_ram_register_text_image(u32 physical_start, const u8 *image, u32 size);
void dirty_ram_text_bless(u32 physical_start, const u8 *source, u32 length);
void dirty_ram_mark_executable_range(u32 ram_offset, u32 length);
/* The runtime wrote RAM [ram_offset, ram_offset + length) itself, not
   through the bus: kept text verdicts over it no longer hold. */
void dirty_ram_note_host_write(u32 ram_offset, u32 length);
void dirty_ram_clear_image_baseline(void);
void dirty_ram_set_bitmap_words(const u32 *words, u32 count);
void dirty_ram_reset_for_boot(void);
void dirty_ram_text_guard_resync_after_restore(void);

void overlay_watch_set_range(u32 ram_offset, u32 length);
void overlay_watch_clear_range(u32 ram_offset, u32 length);
u32 overlay_watch_pagegen_sum(u32 ram_offset, u32 length);
void overlay_watch_invalidate_after_ram_restore(void);

u32 dirty_ram_get_bitmap(void);
u32 dirty_ram_get_bitmap_word(u32 index);
u32 dirty_ram_get_bitmap_word_count(void);
u32 dirty_ram_text_modified_bitmap_word(u32 index);
u32 dirty_ram_text_diverged_bitmap_word(u32 index);
u64 dirty_ram_text_native_blocked(void);
u32 dirty_ram_text_diverged_pages(void);
void dirty_ram_text_exact_mismatch_stats(u64 *count, PsxTextMismatchInfo *last);

/* Code generations: one counter per 4 KiB RAM page, bumped whenever the page
   may hold other bytes than before: every store the guard sees on it (stores
   are seen on hooked pages: the low 64 KiB, the text image, pages holding
   executed or watched code), every marked range (DMA, loaders), a boot reset
   and a RAM restore. Never cleared, so a generation read before a change
   differs from every later one. */
static inline u32 dirty_ram_page_gen(u32 physical) {
  return g_dirty_ram.page_gen[(physical >> 12) & (PSX_RAM_PAGES - 1u)];
}
/* The sum of the generations of the pages of [ram_offset, ram_offset +
   length): it changes whenever one of them does. */
u32 dirty_ram_page_gen_sum(u32 ram_offset, u32 length);
void dirty_ram_page_gen_bump_range(u32 ram_offset, u32 length);

/* The dispatcher's mark of a dispatch entry (physical, below the RAM size):
   its bit in the dispatch plane and, by the target's segment (KUSEG, KSEG0,
   KSEG1), in that segment's plane. */
void dirty_ram_mark_dispatch_pc(u32 physical, u32 target);

/* The interpreter's executed-code mark of one word-aligned PC (physical,
   below the RAM size); sets the page bit only for a newly marked word. */
void dirty_ram_mark_exec_pc(u32 physical);

#ifdef __cplusplus
}
#endif

#endif

/* Corrections and diagnostics on the bus's store path: 32-bit stores that
   this game and the retail BIOS make into the first words of RAM or into
   memory-card event blocks and that must not land, the source of the BIOS
   shell's GP0 upload words, a ring of the stores to one traced RAM word and
   a ring of every interrupt-mask write. The guest addresses are settings of
   the store path; the defaults belong to the game and BIOS this system runs. */
#ifndef MORV_CORE_PSX_STORE_FILTER_H
#define MORV_CORE_PSX_STORE_FILTER_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_LOW_RAM_DROP_MAX 8u
#define PSX_LOW_RAM_CHECKED_MAX 8u

typedef struct PsxCheckedStoreRow {
  u32 store_pc;
  u32 first, last; /* physical addresses the dropped stores go to, inclusive */
  u32 ram_word;    /* RAM offset of the instruction word compared */
  u32 rom_offset;  /* ROM offset of the word it must equal */
} PsxCheckedStoreRow;

typedef struct PsxStoreFilterSettings {
  u32 retail_bios_crc32;
  u32 low_ram_drop_pcs[PSX_LOW_RAM_DROP_MAX];
  u32 low_ram_drop_count;
  PsxCheckedStoreRow low_ram_checked[PSX_LOW_RAM_CHECKED_MAX];
  u32 low_ram_checked_count;
  u32 card_event_store_pc, card_event_ram_word, card_event_rom_offset;
  u32 gp0_source_store_pc, gp0_source_ram_word, gp0_source_rom_offset;
  u32 traced_store_addr;
} PsxStoreFilterSettings;

typedef struct PsxTracedStoreEntry {
  u64 seq;
  u32 new_value; /* the stored value */
  u32 old_value; /* the word before the store */
  u32 store_pc;
  s32 dma_depth, dma_ch;
  u32 dma_madr, dma_bcr;
  u32 frame;
} PsxTracedStoreEntry;

typedef struct PsxImaskTraceEntry {
  u32 old_mask, new_mask, func, pc;
  u8 w, b7s, b7c, exc;
} PsxImaskTraceEntry;

#define PSX_TRACED_STORE_RING 32u
#define PSX_IMASK_TRACE_RING 4096u

const PsxStoreFilterSettings *psx_store_filter_settings(void);
void psx_store_filter_configure(const PsxStoreFilterSettings *s);
/* 1 when the filters need the 32-bit stores of a RAM page (the traced word's
   page; every page while card-event protection is on). */
int psx_store_filter_hooks_page(u32 page);

/* A 32-bit RAM store at physical p: 1 when it is dropped; records the traced word. */
int psx_store_filter_ram_word(u32 physical, u32 value);

typedef struct PsxStoreFilterState {
  int card_protect; /* PSX_VARN_CARD_EVCB_PROTECT: -1 until read, then 0 or 1 */
  u32 traced_addr;  /* the traced word's physical address (the settings' traced_store_addr) */
  /* The stores to the traced word, the latest at (d44_seq - 1) % ring. */
  u64 d44_seq;
  PsxTracedStoreEntry d44_ring[PSX_TRACED_STORE_RING];
} PsxStoreFilterState;
extern PsxStoreFilterState g_psx_store_filter;
/* 0 when psx_store_filter_ram_word would keep the store at p and record
   nothing: only the first 16 bytes of RAM, the traced word and card-event
   protection concern it. */
static inline int psx_store_filter_wants(u32 physical) {
  return physical <= 0xFu || physical == g_psx_store_filter.traced_addr || g_psx_store_filter.card_protect != 0;
}
/* The source address the GPU gets for a 32-bit store to GP0. */
u32 psx_store_filter_gp0_source(void);
void psx_store_filter_note_imask(u32 old_mask, u32 new_mask, u32 width);

const PsxImaskTraceEntry *memory_get_imask_trace(u32 *next_index, u32 *total);
u32 memory_get_imask_bit7_set_count(void);
u32 memory_get_imask_bit7_clear_count(void);

#ifdef __cplusplus
}
#endif

#endif

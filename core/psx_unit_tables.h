/* The record types of the tables a generated unit exports: the BIOS units'
   dispatch rows, kernel bodies, patch ranges, image identity and backend
   record; the game's dispatch entries, code ranges and table figures; an
   embedded guest program. Valid C and C++. */
#ifndef MORV_CORE_PSX_UNIT_TABLES_H
#define MORV_CORE_PSX_UNIT_TABLES_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*PsxGeneratedFn)(CPUState *ctx);

/* ---- BIOS unit tables ---- */
typedef struct PsxDispatchRow {
  u32 address; /* physical; sorted ascending */
  PsxGeneratedFn fn;
} PsxDispatchRow;

typedef struct PsxKernelBody {
  u32 entry, body_start, body_end; /* RAM offsets */
} PsxKernelBody;

typedef struct PsxKernelPatchRange {
  u32 start, end; /* RAM offsets */
} PsxKernelPatchRange;

typedef struct PsxBiosImage {
  u32 kbless_ram_lo;
  u32 kbless_ram_hi;
  u32 kbless_rom_off;
  u32 shell_entry_phys;
  u32 deliver_event_ret;
  u32 size;
  u32 crc32;
  u32 image_wordsum;
  const char *sha256;
  const char *image_id;
  u32 bundled;
} PsxBiosImage;

typedef struct PsxBiosBackend {
  const PsxBiosImage *image;
  void (*dispatch)(CPUState *ctx, u32 target);
  void (*dispatch_call)(CPUState *ctx, u32 target, u32 return_pc);
  const PsxKernelBody *kernel_bodies;
  u32 kernel_body_count;
  const PsxKernelPatchRange *kernel_patch_ranges;
  u32 kernel_patch_range_count;
} PsxBiosBackend;

/* ---- game dispatch unit tables ---- */
typedef struct PsxGameDispatchEntry {
  u32 entry;       /* KSEG0 address */
  u32 resume;      /* 0 = function start, else the mid-function label */
  u32 first_range; /* index into k_psx_game_code_ranges */
  u32 range_count;
  PsxGeneratedFn fn;
} PsxGameDispatchEntry;

typedef struct PsxGameCodeRange {
  u32 start;  /* guest address */
  u32 length; /* bytes */
} PsxGameCodeRange;

/* The figures of the generated game tables, emitted by the generator beside
   them; the runtime reads the game tables only through this record. */
typedef struct PsxGameTables {
  const u16 *index;                    /* k_psx_game_dispatch_index */
  u32 index_count;                     /* one slot per guest word from index_base */
  u32 index_base;                      /* first indexed address (KSEG0) */
  const PsxGameDispatchEntry *entries; /* k_psx_game_dispatch */
  u32 entry_count;
  const PsxGameCodeRange *ranges; /* k_psx_game_code_ranges */
  u32 range_count;
  u32 text_lo, text_hi; /* physical text range [lo, hi) */
  u32 exe_entry;        /* the executable's entry point */
} PsxGameTables;

/* A guest program a build embeds: the raw PS-X EXE file, which the runtime
   maps into expansion region 1 for the kernel to start. */
typedef struct PsxEmbeddedExe {
  const u8 *data;
  u32 size;
} PsxEmbeddedExe;

#ifdef __cplusplus
}
#endif

#endif

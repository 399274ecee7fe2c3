/* Kernel blessing: the BIOS copies its kernel from ROM into low RAM, and the
   generated BIOS code of a kernel function may run only while the function's
   body in RAM still equals the ROM bytes it was copied from (outside the
   ranges the BIOS itself patches at run time). One verdict per body, cached
   until a store or a restored range touches it. */
#ifndef MORV_CORE_PSX_KERNEL_BLESS_H
#define MORV_CORE_PSX_KERNEL_BLESS_H

#include "core/psx_unit_tables.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_KBLESS_MAX_BODIES 4096u

typedef struct PsxKernelBlessStats {
  u64 entries, clean, mismatch, native_hits, verifies, invalidations, patch_ranges, patch_skips;
} PsxKernelBlessStats;

int psx_kernel_bless_dispatchable(u32 physical);
int psx_kernel_patch_range_ends_at(u32 physical);
/* 0 when RAM [start, end) equals the ROM outside the patch ranges, else 1. */
int psx_kernel_patch_cmp(const PsxKernelPatchRange *ranges, u32 count, const u8 *ram, const u8 *rom, u32 window_lo,
                         u32 rom_offset, u32 start, u32 end, u64 *skips);
int psx_kernel_patch_ends_at(const PsxKernelPatchRange *ranges, u32 count, u32 address);

/* A store to RAM offset p (below 0x10000): drops the verdicts of its bodies. */
void psx_kernel_bless_note_store(u32 physical);
/* A written or restored range: drops every verdict when it touches the window. */
void psx_kernel_bless_note_range(u32 start, u32 length);
void psx_kernel_bless_stats(PsxKernelBlessStats *out);
void psx_kernel_bless_resync_after_restore(void);
void psx_kernel_bless_reset_for_boot(void);

#ifdef __cplusplus
}
#endif

#endif

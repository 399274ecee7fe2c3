/* VRAM rows written since the last snapshot, kept while netplay rollback
   tracks them so that its per-frame snapshots copy only changed rows. While
   tracking is off every query answers that everything is dirty. */
#ifndef MORV_GPU_GPU_VRAM_DIRTY_H
#define MORV_GPU_GPU_VRAM_DIRTY_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

extern int g_psx_vram_dirty_tracking;

void gpu_vram_dirty_set_tracking(int on);
int gpu_vram_dirty_tracking(void);
/* Callers test g_psx_vram_dirty_tracking first. */
void gpu_vram_dirty_mark_row_impl(u32 y);
void gpu_vram_dirty_mark_rect(int x, int y, int w, int h);
void gpu_vram_dirty_mark_rows(u32 y, u32 count);
void gpu_vram_dirty_mark_all(void);
void gpu_vram_dirty_clear(void);
int gpu_vram_dirty_any(void);
u32 gpu_vram_dirty_row_count(void);
/* The eight 64-bit words of the row map (bit y % 64 of word y / 64). */
const u64 *gpu_vram_dirty_mask(void);
int gpu_vram_dirty_verify_enabled(void);

#ifdef __cplusplus
}
#endif

#endif

// The 512-bit VRAM row map.
#include "gpu/gpu_vram_dirty.h"

#include "core/run_options.h"

namespace {
// Keeps one bit per VRAM row in eight 64-bit words, with s_all as a shortcut that answers for
// every row at once. Marking sets bits, and gpu_vram_dirty_clear starts a new interval.
u64 s_mask[8];
int s_all = 1;

void set_every_bit() {
  for (u64 &w : s_mask) w = ~0ull;
  s_all = 1;
}
}  // namespace

extern "C" {

int g_psx_vram_dirty_tracking = 0;

void gpu_vram_dirty_set_tracking(int on) {
  g_psx_vram_dirty_tracking = on ? 1 : 0;
  if (on) {
    // Tracking begins with every row dirty, since nothing is known about writes made before it.
    set_every_bit();
  } else {
    for (u64 &w : s_mask) w = 0;
    s_all = 0;
  }
}

int gpu_vram_dirty_tracking(void) {
  return g_psx_vram_dirty_tracking;
}

void gpu_vram_dirty_mark_row_impl(u32 y) {
  // Rows wrap at 512: 700 becomes 188, which is bit 60 of word 2. A negative y cast to u32 wraps
  // too, so -2 marks row 510.
  y &= 511u;
  s_mask[y >> 6] |= 1ull << (y & 63u);
}

void gpu_vram_dirty_mark_rows(u32 y, u32 count) {
  if (!g_psx_vram_dirty_tracking || count == 0) return;
  if (count > 511u) {
    set_every_bit();
    return;
  }
  for (u32 i = 0; i < count; ++i) gpu_vram_dirty_mark_row_impl(y + i);
}

void gpu_vram_dirty_mark_rect(int x, int y, int w, int h) {
  (void)x;
  if (w < 1 || h < 1) return;
  gpu_vram_dirty_mark_rows((u32)y, (u32)h);
}

void gpu_vram_dirty_mark_all(void) {
  if (g_psx_vram_dirty_tracking) set_every_bit();
}

void gpu_vram_dirty_clear(void) {
  if (!g_psx_vram_dirty_tracking) return;
  for (u64 &w : s_mask) w = 0;
  s_all = 0;
}

int gpu_vram_dirty_any(void) {
  if (!g_psx_vram_dirty_tracking || s_all) return 1;
  for (u64 w : s_mask)
    if (w) return 1;
  return 0;
}

u32 gpu_vram_dirty_row_count(void) {
  if (!g_psx_vram_dirty_tracking || s_all) return 512u;
  u32 n = 0;
  for (u64 w : s_mask) n += (u32)__builtin_popcountll(w);
  return n;
}

const u64 *gpu_vram_dirty_mask(void) {
  // These are the raw words; test tracking first, as rows_changed does.
  return s_mask;
}

int gpu_vram_dirty_verify_enabled(void) {
  return psx_run_options()->net_vram_dirty_verify ? 1 : 0;
}

}  // extern "C"

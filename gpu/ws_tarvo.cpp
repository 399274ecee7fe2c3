// The game-specific scrolling-background hooks and the refill fix.
#include "core/memory.h"
#include "gpu/gpu_ws.h"
#include "gpu/gpu_ws_bg2d.h"
#include "gpu/gpu_ws_tarvo.h"
#include "gpu/ws_state.h"

namespace {

// Copies the visible columns of a tile-map background into its per-layer ring buffers and passes
// the scrolling hooks on to the shared bg2d helpers. The column-count hook sets how many columns a
// walk covers, and the start-column hook starts a refill when none has run yet in the current
// frame. Refill and validation share one walk, the first writing the expected tiles and the second
// comparing them, so both use the same ring and map layout.
constexpr u32 kMapPointer = 0x1F800004u, kTileBase = 0x1F800008u;
constexpr s32 kColumnPx = 16;
constexpr u32 kColumnMask = 0x3F;
constexpr s32 kPacketCap = 1000;

struct Tarvo {
  int freshfix = 1;
  s64 refill_cols = 0;
  u32 refill_frame = 0xFFFFFFFFu, stage_frame = 0xFFFFFFFFu;
  u32 generations = 0;
  u32 visible = 21;
};

Tarvo s_t;

// Calls f(ring address, expected halfword) for every row of every visible
// column of every layer; answers the columns walked.
template <typename F>
s64 walk_visible(F &&f) {
  GpuWsBg2dLayout l;
  gpu_ws_bg2d_layout(&l);
  const u32 size = psx_read_word_raw(l.map_size_addr), cols = size & 0xFFFFu, rows = size >> 16;
  const u32 ring_stride = psx_read_word_raw(l.layer_stride_addr);
  const u32 map = psx_read_word_raw(kMapPointer), tile_base = psx_read_word_raw(kTileBase);
  // An empty map has nothing to copy, and a zero ring_cols would turn the wrap mask below into all
  // ones.
  if (!cols || !rows || !l.ring_cols) return 0;
  s64 walked = 0;
  for (u32 i = 0; i < l.layer_count; i++) {
    const u32 rec = l.layer_base + i * l.layer_struct_stride;
    const s32 first = s16(psx_read_half_raw(rec + 10)) / kColumnPx;
    const u32 start = psx_read_byte_raw(rec + 77);
    const u32 ring = l.ring_base + i * ring_stride, layer_map = map + i * cols * rows * 2;
    for (u32 k = 0; k < s_t.visible; k++) {
      const s32 column = first + (s32)k;
      if (column < 0 || (u32)column >= cols) continue;
      // The mask wraps correctly only for a power-of-two ring: with 64 ring columns, start 60 and
      // k 5 give ring column 1. The ring stores whole columns one after another, while the map is
      // row by row.
      const u32 ring_column = ring + ((start + k) & (l.ring_cols - 1)) * rows * 2;
      for (u32 r = 0; r < rows; r++)
        f(ring_column + r * 2, (tile_base + psx_read_half_raw(layer_map + (r * cols + (u32)column) * 2)) & 0xFFFFu);
      walked++;
    }
  }
  return walked;
}

}  // namespace

extern "C" {

void gpu_ws_tarvo_set_freshfix(int on) {
  s_t.freshfix = on != 0;
}

int gpu_ws_tarvo_freshfix_get(void) {
  return s_t.freshfix;
}

s64 gpu_ws_tarvo_refill_cols(void) {
  return s_t.refill_cols;
}

int gpu_ws_tarvo_validate(int *bad) {
  int compared = 0, mismatches = 0;
  walk_visible([&](u32 address, u32 tile) {
    compared++;
    if (psx_read_half_raw(address) != tile) mismatches++;
  });
  if (bad) *bad = mismatches;
  return compared;
}

u32 gpu_ws_tarvo_generations(void) {
  return s_t.generations;
}

s32 psx_ws_tarvo_bg_stream_right(s32 x) {
  return psx_ws_bg2d_stream_right(x);
}

s32 psx_ws_tarvo_bg_stream_left(s32 x) {
  return psx_ws_bg2d_stream_left(x);
}

s32 psx_ws_tarvo_bg_startx(s32 x) {
  return psx_ws_bg2d_startx(x);
}

s32 psx_ws_tarvo_bg_cols(s32 n) {
  // A zero or negative count leaves the last width in force for the next walk.
  if (n > 0) s_t.visible = (u32)n;
  return psx_ws_bg2d_cols(n);
}

u32 psx_ws_tarvo_bg_startcol(u32 column) {
  const u32 moved = psx_ws_bg2d_startcol(column, kColumnMask);
  if (ws_view_active() && s_t.refill_frame != ws::now()) psx_ws_tarvo_bg_refill_all();
  return moved;
}

int psx_ws_tarvo_bg_undercap(s32 count) {
  return psx_ws_bg2d_undercap(count, kPacketCap);
}

void psx_ws_tarvo_bg_refill_all(void) {
  if (!s_t.freshfix || gpu_ws_native_wide_extra() <= 0) return;
  s_t.refill_cols = walk_visible([](u32 address, u32 tile) { psx_write_half_raw(address, tile); });
  // Stamped only after a real refill, so the start-column hook does not repeat it within the
  // frame.
  s_t.refill_frame = ws::now();
}

void psx_ws_tarvo_bg_stage_init(void) {
  // Repeated calls within one frame count as one generation.
  if (ws::config().mode != WS_MODE_NATIVE_WIDE || s_t.stage_frame == ws::now()) return;
  s_t.stage_frame = ws::now();
  s_t.generations++;
}

u32 psx_ws_tarvo_bg_bufbase(u32 x) {
  return x;
}

}  // extern "C"

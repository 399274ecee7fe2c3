// Scrolling 2D backgrounds: the layer layout, the camera-based view and the
// widened values of the game's column-streaming routines.
#include <algorithm>

#include "core/memory.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_ws_bg2d.h"
#include "gpu/ws_state.h"

namespace {

// Splits the extra native-wide columns between the two sides of a scrolling background according
// to the guest camera and its bounds. ws_view_sample computes that view, and ws_view_current
// serves it while it is at most one frame old, falling back to an even split. The begin and end
// layer calls tie a copy of the view to a range of packet addresses, which ws_view_packet searches
// when a packet is drawn. psx_ws_bg2d_startcol takes the sample on its first call in a frame, so a
// helper that runs before it works with the previous sample or the even split.
constexpr int kLayers = 8;
constexpr u32 kDefaultColumnMask = 0x3F;

struct Layer {
  u32 low, high, frame;
  GpuWsView view;
};

struct Bg2d {
  GpuWsBg2dLayout layout = {0x800971F8u, 0x800A21B8u, 0x800CD338u, 0x8008EC10u, 64, 3, 84, 1000};
  int bounds_override = 0;
  s32 override_min = 0, override_max = 0;
  GpuWsView sampled{};
  u32 sampled_frame = 0;
  int sampled_valid = 0;
  // Starts at all ones so that a first psx_ws_bg2d_startcol call in frame 0 still takes a sample.
  u32 startcol_frame = 0xFFFFFFFFu;
  Layer layers[kLayers]{};
};

Bg2d s_bg;

GpuWsView default_view() {
  const s32 e = gpu_ws_native_wide_extra();
  return GpuWsView{e, e, 0, 0, 0};
}

// The previous frame counts as well, so packets built in one frame and drawn in the next still
// find their view.
bool recent(u32 frame) {
  const u32 t = ws::now();
  return frame == t || frame == t - 1;
}

// Whole 16-pixel columns holding v pixels.
s32 columns(s32 v) {
  // Rounds up, so 1 to 16 pixels need one column and 17 need two; zero and negative widths give
  // none.
  return v > 0 ? (v + 15) / 16 : 0;
}

GpuWsView current() {
  GpuWsView v;
  ws_view_current(&v);
  return v;
}

}  // namespace

extern "C" {

void gpu_ws_bg2d_configure(u32 layer_base, u32 ring_base, u32 map_size_addr, u32 layer_stride_addr, u32 ring_cols,
                           u32 layer_count, u32 layer_struct_stride, u32 packet_cap) {
  s_bg.layout = {layer_base, ring_base, map_size_addr, layer_stride_addr,
                 ring_cols,  layer_count, layer_struct_stride, packet_cap};
}

void gpu_ws_bg2d_layout(GpuWsBg2dLayout *out) {
  if (out) *out = s_bg.layout;
}

void gpu_ws_set_view_anchor(u32 camera, u32 min, u32 max, u32 active) {
  ws::Config &c = ws::config();
  c.view_camera = camera;
  c.view_min = min;
  c.view_max = max;
  c.view_active = active;
  // A new anchor drops both the override and the sample. Bounds overrides therefore have to be set
  // after this call, and the even split holds until the next sample.
  s_bg.bounds_override = 0;
  s_bg.sampled_valid = 0;
  gr_wide_set_view(0, 0, 0, 0);
  ws::scene_inputs_changed();
}

int gpu_ws_set_view_bounds_override(int on, s32 min, s32 max) {
  if (!on || min > max) return 0;
  s_bg.bounds_override = 1;
  s_bg.override_min = min;
  s_bg.override_max = max;
  return 1;
}

int ws_view_active(void) {
  const ws::Config &c = ws::config();
  if (!c.view_camera || !c.view_min || !c.view_max || !c.view_active) return 0;
  return c.mode == WS_MODE_NATIVE_WIDE && !gpu_ws_present_native_43() && gpu_ws_display_width() <= 384;
}

// With o = 2E and g = c - min: right = min(max - c, o - min(g, E)),
// left = min(g, o - right), the spare columns split into pads and the shift
// that puts the left edge where the view starts.
void ws_view_sample(void) {
  const ws::Config &c = ws::config();
  GpuWsView v = default_view();
  const s32 e = v.left;
  const s32 cam = s16(psx_read_half_raw(c.view_camera));
  const s32 lo = s_bg.bounds_override ? s_bg.override_min : s16(psx_read_half_raw(c.view_min));
  const s32 hi = s_bg.bounds_override ? s_bg.override_max : s16(psx_read_half_raw(c.view_max));
  const bool on = psx_read_byte_raw(c.view_active) != 0;
  // Without an active camera inside valid bounds the even split from default_view stays, and it is
  // still stored as this frame's sample.
  if (on && e >= 1 && lo <= hi && cam >= lo && cam <= hi) {
    const s32 o = 2 * e, g = cam - lo;
    // With e = 53, bounds 0 to 1000 and the camera at 20, right is min(980, 106 - 20) = 86, left
    // is 20 and the shift is 20 - 53 = -33. With bounds 0 to 30 and the camera at 10, right is 20,
    // left is 10, the 76 spare columns become pads of 38 each and the shift is 10 + 38 - 53 = -5.
    v.right = std::min(hi - cam, o - std::min(g, e));
    v.left = std::min(g, o - v.right);
    const s32 spare = o - v.left - v.right;
    v.pad_left = spare / 2;
    v.pad_right = spare - v.pad_left;
    v.shift = v.left + v.pad_left - e;
  }
  s_bg.sampled = v;
  s_bg.sampled_frame = ws::now();
  s_bg.sampled_valid = 1;
}

void ws_view_current(GpuWsView *out) {
  if (!out) return;
  *out = s_bg.sampled_valid && recent(s_bg.sampled_frame) ? s_bg.sampled : default_view();
}

void ws_view_packet(u32 source_addr, GpuWsView *out) {
  if (!out) return;
  const u32 a = ws::phys(source_addr);
  for (const Layer &l : s_bg.layers) {
    // The end address is exclusive, and low < high skips a layer that was begun but has not been
    // ended.
    if (l.low < l.high && recent(l.frame) && a >= l.low && a < l.high) {
      *out = l.view;
      return;
    }
  }
  ws_view_current(out);
}

void gpu_ws_bg2d_begin_view_layer(int layer, u32 address, u32 /*mask*/) {
  if (layer < 0 || layer >= kLayers) return;
  Layer &l = s_bg.layers[layer];
  l.low = ws::phys(address);
  // The range stays empty until gpu_ws_bg2d_end_view_layer moves the end. The view is copied here,
  // so a sample taken later in the frame does not reach this layer.
  l.high = l.low;
  l.frame = ws::now();
  l.view = current();
}

void gpu_ws_bg2d_end_view_layer(int layer, u32 address) {
  if (layer < 0 || layer >= kLayers) return;
  Layer &l = s_bg.layers[layer];
  l.high = std::max(l.low, ws::phys(address));
}

int gpu_ws_bg2d_get_view(int layer, GpuWsView *out) {
  if (out) {
    const bool held = layer >= 0 && layer < kLayers && recent(s_bg.layers[layer].frame);
    *out = held ? s_bg.layers[layer].view : current();
  }
  return gpu_ws_display_width();
}

s32 psx_ws_bg2d_stream_right(s32 x) {
  return ws_view_active() ? x + 16 * columns(current().right) : x;
}

s32 psx_ws_bg2d_stream_left(s32 x) {
  return ws_view_active() ? x - 16 * columns(current().left) : x;
}

s32 psx_ws_bg2d_startx(s32 x) {
  return psx_ws_bg2d_stream_left(x);
}

s32 psx_ws_bg2d_cols(s32 n) {
  if (!ws_view_active()) return n;
  const GpuWsView v = current();
  return n + columns(v.left) + columns(v.right);
}

u32 psx_ws_bg2d_startcol(u32 column, u32 mask) {
  if (!ws_view_active()) return column;
  if (s_bg.startcol_frame != ws::now()) {
    s_bg.startcol_frame = ws::now();
    ws_view_sample();
  }
  // The subtraction may wrap below zero and the mask folds it back into the ring: column 1 with
  // two extra columns on the left gives 63 under the default mask. This needs a mask of the form
  // 2^n - 1.
  return (column - u32(columns(current().left))) & (mask ? mask : kDefaultColumnMask);
}

int psx_ws_bg2d_undercap(s32 count, s32 cap) {
  if (ws_view_active()) {
    const GpuWsView v = current();
    // A widened view replaces the caller's cap with the configured packet cap. Comparing in 64
    // bits keeps a negative count from turning into a huge unsigned one.
    if (v.left > 0 || v.right > 0) return s64(count) < s64(s_bg.layout.packet_cap);
  }
  return count < cap;
}

}  // extern "C"

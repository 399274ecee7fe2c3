/* Scrolling 2D backgrounds in native-wide mode: the layout of the game's
   background layers, a camera-based view that gives fewer extra columns on a
   side where the level ends, per-layer views, and widened values for the
   game's column-streaming routines. The hooks are active only while a view
   anchor is set, the mode is native-wide, the frame is widened and the
   display is at most 384 wide; otherwise each returns its input. */
#ifndef MORV_GPU_GPU_WS_BG2D_H
#define MORV_GPU_GPU_WS_BG2D_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The guest addresses and sizes of the game's layer records, stored as given. */
typedef struct GpuWsBg2dLayout {
  u32 layer_base, ring_base, map_size_addr, layer_stride_addr;
  u32 ring_cols, layer_count, layer_struct_stride, packet_cap;
} GpuWsBg2dLayout;

void gpu_ws_bg2d_configure(u32 layer_base, u32 ring_base, u32 map_size_addr, u32 layer_stride_addr, u32 ring_cols,
                           u32 layer_count, u32 layer_struct_stride, u32 packet_cap);
void gpu_ws_bg2d_layout(GpuWsBg2dLayout *out);

/* Extra columns left and right of the 4:3 picture, the picture's shift and
   the unused columns padded on each side (their sum with left and right is 2 E). */
typedef struct GpuWsView {
  s32 left, right, shift, pad_left, pad_right;
} GpuWsView;

/* Guest addresses of the camera x, the level's left and right bounds (s16
   each) and an active byte; 0 for any of them leaves the view at its default.
   Clears the bounds override, the sampled view and the backend's view. */
void gpu_ws_set_view_anchor(u32 camera, u32 min, u32 max, u32 active);
/* Replaces the two bounds when on and min <= max; answers whether it did. */
int gpu_ws_set_view_bounds_override(int on, s32 min, s32 max);
/* 1 while the hooks are active (above). */
int ws_view_active(void);
/* Samples the view from the camera now (once per frame is enough). */
void ws_view_sample(void);
/* The sampled view when sampled this frame or the one before, else {E, E, 0, 0, 0}. */
void ws_view_current(GpuWsView *out);
/* The view of the layer whose source range holds the packet, else the current one. */
void ws_view_packet(u32 source_addr, GpuWsView *out);

/* A layer's packets lie in [address at begin, address at end): begin stores
   the current view for the layer, end closes the range; a layer opened this
   frame or the one before holds. get answers W with the layer's view (the
   current one when the layer does not hold) in *out. mask names the layers
   drawn without a parent; parent links are not followed, so it is unused. */
void gpu_ws_bg2d_begin_view_layer(int layer, u32 address, u32 mask);
void gpu_ws_bg2d_end_view_layer(int layer, u32 address);
int gpu_ws_bg2d_get_view(int layer, GpuWsView *out);

/* The column-streaming values, in 16-pixel columns. */
s32 psx_ws_bg2d_stream_right(s32 x);
s32 psx_ws_bg2d_stream_left(s32 x);
s32 psx_ws_bg2d_startx(s32 x);
s32 psx_ws_bg2d_cols(s32 n);
u32 psx_ws_bg2d_startcol(u32 column, u32 mask);
int psx_ws_bg2d_undercap(s32 count, s32 cap);

#ifdef __cplusplus
}
#endif

#endif

/* What the widescreen machinery decides, for tuning a game's tables: one
   record of every decision and counter, a census of drawn primitives with
   their packet addresses (written to CSV on request), and a debug gate that
   replaces the backdrop decision with a selectable test. Main thread only. */
#ifndef MORV_GPU_GPU_WS_DEBUG_H
#define MORV_GPU_GPU_WS_DEBUG_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GpuWsDebug {
  s32 configured, active, game_mode, present_native_43;
  s32 x_margin, activation_margin;
  s32 squash_num, squash_den;
  s32 mode, nw_extra;
  s32 view_anchor, view_left, view_right, view_shift, view_pad_left, view_pad_right;
  u64 cur_frame;
  u32 bg2d_generations;
  u32 last_tag_frame, last_3d_frame, gte_verts;
  u32 last_world3d_frame, ovh_prims, last_ovh_frame;
  s32 auto_ui_configured, auto_ui_dense, ot_rank;
  u64 candidates, transforms;
  u64 cone_calls, cone_identity_43, cone_vanilla_keep, cone_visible_keep, cone_guard_keep, cone_hysteresis_keep,
      cone_outside_reject, cone_queue_reject;
  u32 queue_highwater[3];
  u64 angle_calls, angle_identity_43;
  s32 max_vanilla, max_widened;
} GpuWsDebug;

/* Fills *out (nothing for NULL); runs the scene decision like any query. */
void gpu_ws_get_debug(GpuWsDebug *out);

/* Census of drawing commands while widescreen is configured, a ring of the
   newest 0x200000 records. */
void ws_census_append(u32 source_addr, const u32 *cmd, u32 words);
void gpu_ws_census_set(int on);
u64 gpu_ws_census_seq(void);
/* Guest halfwords the records sample as the camera position. */
void gpu_ws_census_set_camera(u32 x_address, u32 y_address);
/* CSV of the records of frames first..last: the line count, 0 without a
   ring, 0xFFFFFFFF when the file cannot be written. */
u32 gpu_ws_census_dump(u32 first_frame, u32 last_frame, const char *path);

/* Debug gate: mode 0 off; 1 source range, 2 CLUT, 3 texture page, 4 tagged,
   5 textured untagged, 6 textured, 7 everything, 8 untextured. The range is
   of masked guest addresses; the match counts are those latched at the last
   snapshot. */
extern int g_dbg_mode;
extern u32 g_dbg_lo, g_dbg_hi;
extern u16 g_dbg_clut;
extern u32 g_dbg_match_n, g_dbg_match_tagged;
/* Sets the gate, masking the range's addresses. */
void gpu_ws_set_debug_gate(int mode, u32 source_lo, u32 source_hi, u16 clut);
/* Latches and restarts the frame's match counters; answers the tagged count. */
u32 psx_ws_dbg_gate_frame_snapshot(void);
/* The lowest and highest (masked) packet source address the backdrop
   decision saw in the frame before the last snapshot; 0 when it saw none. */
int gpu_ws_debug_gate_source_range(u32 *lo, u32 *hi);

#ifdef __cplusplus
}
#endif

#endif

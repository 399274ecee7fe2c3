/* What the GPU path asks of the widescreen machinery. With widescreen off
   every hook gives the neutral answer: no shift, no squash, no widening, no
   extra clears, so the primitive reaches the backend unchanged. */
#ifndef MORV_GPU_GPU_WS_HOOKS_H
#define MORV_GPU_GPU_WS_HOOKS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Shared backdrop-stretch settings of the software and OpenGL backends. */
extern int g_ws_bd_stretch_on;
extern int g_ws_bd_stretch_pct;
extern int g_ws_tex_edge_pct;
extern int g_ws_bd_phase_mode;
extern int g_ws_bd_phase_thresh;

/* GPU reset and snapshot load: scene stamps, counters, scene hold, latch and
   the tag tables' valid flags back to their reset state. */
void ws_gpu_reset_scene(void);
/* Every GP0 command before it runs (backdrop phase, last-3D stamp). */
void ws_note_gp0_command(u32 opcode);
/* The view record of the current packet; 0 when no view is configured. */
int ws_view_packet(u32 source_addr, int *active, int *shift, int *pad_left, int *pad_right);
/* Census record of a drawing command 0x20-0x7F. */
void ws_census_append(u32 source_addr, const u32 *cmd, u32 words);
/* Polygons 0x20-0x3F with their smallest and largest vertex x. */
void ws_note_overhang_polygon(s32 min_x, s32 max_x);
/* Wide draw target follows the draw area, configuration or machine state. */
void ws_nw_sync_target(void);
/* GP1 0x05: the display start x joins the displayed frame buffers. */
void ws_note_display_start(u32 x);
/* GP1 0x03 turning the display off (margin clear of native-wide mode). */
void ws_nw_display_blanked(void);
/* GP0 0x02 fill: rows of the wide surface of a displayed frame buffer. */
void ws_nw_note_fill(s32 x, s32 y, s32 height, u16 colour);
/* X delta of a HUD primitive whose left edge is x. */
s32 ws_nw_hud_shift(s32 x, s32 width);
/* Widened left/right edges of the draw area for the clip tests. */
void ws_nw_widen_draw_area(s32 *left, s32 *right);
/* Full-screen rectangle expansion; 1 when it changed x or width. */
int ws_expand_fullscreen_rect(s32 *x, s32 *y, s32 *width, s32 *height);
/* Full-screen backdrop quad stretch of the four x values. */
void ws_nw_backdrop_stretch_quad(s32 xs[4], const s32 ys[4]);
/* HUD squash: sprites answer a new width (0 = unchanged); rectangles 1 when
   squashed; quads squash their four x values in place. */
s32 ws_sprt_fixed_transform(s32 *x, s32 y, s32 width);
int ws_auto_ui_transform_rect(s32 *x, s32 y, s32 *width, s32 height);
void ws_auto_ui_transform_quad(s32 xs[4], const s32 ys[4]);
/* Widescreen precise normal-clip switch (keeps precise-geometry tracking on). */
int gpu_ws_precise_nclip_switch(void);
/* 0 normal, 1 or 2 when the primitive being drawn belongs to the backdrop. */
int psx_ws_prim_in_backdrop(void);

#ifdef __cplusplus
}
#endif

#endif

/* What the GPU path and the DMA's list walk ask of the widescreen machinery:
   one table of hooks the widescreen feature registers. With no table (or a
   null member) every call gives the neutral answer: no shift, no squash, no
   widening, no extra clears, so the primitive reaches the backend unchanged. */
#ifndef MORV_GPU_GPU_WS_HOOKS_H
#define MORV_GPU_GPU_WS_HOOKS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GpuWidescreenHooks {
  /* GPU reset and snapshot load: scene stamps, counters, scene hold, latch and
     the tag tables' valid flags back to their reset state. */
  void (*reset_scene)(void);
  /* Every GP0 command before it runs (backdrop phase, last-3D stamp). */
  void (*note_gp0_command)(u32 opcode);
  /* The view record of the current packet; 0 when no view is configured. */
  int (*view_packet)(u32 source_addr, int *active, int *shift, int *pad_left, int *pad_right);
  /* Census record of a drawing command 0x20-0x7F. */
  void (*census_append)(u32 source_addr, const u32 *cmd, u32 words);
  /* Polygons 0x20-0x3F with their smallest and largest vertex x. */
  void (*note_overhang_polygon)(s32 min_x, s32 max_x);
  /* Wide draw target follows the draw area, configuration or machine state. */
  void (*sync_target)(void);
  /* GP1 0x05: the display start x joins the displayed frame buffers. */
  void (*note_display_start)(u32 x);
  /* GP1 0x03 turning the display off (margin clear of native-wide mode). */
  void (*display_blanked)(void);
  /* GP0 0x02 fill: rows of the wide surface of a displayed frame buffer. */
  void (*note_fill)(s32 x, s32 y, s32 height, u16 colour);
  /* X delta of a HUD primitive whose left edge is x. */
  s32 (*hud_shift)(s32 x, s32 width);
  /* Widened left/right edges of the draw area for the clip tests. */
  void (*widen_draw_area)(s32 *left, s32 *right);
  /* Full-screen rectangle expansion; 1 when it changed x or width. */
  int (*expand_fullscreen_rect)(s32 *x, s32 *y, s32 *width, s32 *height);
  /* Full-screen backdrop quad stretch of the four x values. */
  void (*backdrop_stretch_quad)(s32 xs[4], const s32 ys[4]);
  /* HUD squash: sprites answer a new width (0 = unchanged); rectangles 1 when
     squashed; quads squash their four x values in place. */
  s32 (*sprite_transform)(s32 *x, s32 y, s32 width);
  int (*ui_transform_rect)(s32 *x, s32 y, s32 *width, s32 height);
  void (*ui_transform_quad)(s32 xs[4], const s32 ys[4]);
  /* Precise normal-clip switch (keeps precise-geometry tracking on). */
  int (*precise_nclip_switch)(void);
  /* The primitive being drawn: 0 normal, 1 or 2 when it belongs to the
     backdrop; and 1 when it is a tagged sprite. */
  int (*prim_in_backdrop)(void);
  int (*prim_is_tagged)(void);
  /* DMA ordering-table lists: start and end of a walk, the prepass over a
     list, each node's header and word count, a walk restored from a snapshot. */
  void (*begin_linked_list)(void);
  void (*end_linked_list)(void);
  void (*prepass_linked_list)(u32 list_address);
  void (*validate_linked_list_header)(u32 node_address, u32 header);
  void (*validate_linked_list_node)(u32 node_address, u32 word_count);
  void (*restore_linked_list_rank)(s32 rank);
} GpuWidescreenHooks;

/* Copies the table; NULL turns widescreen off. */
void gpu_ws_set_hooks(const GpuWidescreenHooks *hooks);

/* Absent: nothing, 0 (no view, no shift, unchanged). */
void gpu_ws_reset_scene(void);
void gpu_ws_note_gp0_command(u32 opcode);
int gpu_ws_view_packet(u32 source_addr, int *active, int *shift, int *pad_left, int *pad_right);
void gpu_ws_census_append(u32 source_addr, const u32 *cmd, u32 words);
void gpu_ws_note_overhang_polygon(s32 min_x, s32 max_x);
void gpu_ws_sync_target(void);
void gpu_ws_note_display_start(u32 x);
void gpu_ws_display_blanked(void);
void gpu_ws_note_fill(s32 x, s32 y, s32 height, u16 colour);
s32 gpu_ws_hud_shift(s32 x, s32 width);
void gpu_ws_widen_draw_area(s32 *left, s32 *right);
int gpu_ws_expand_fullscreen_rect(s32 *x, s32 *y, s32 *width, s32 *height);
void gpu_ws_backdrop_stretch_quad(s32 xs[4], const s32 ys[4]);
s32 gpu_ws_sprite_transform(s32 *x, s32 y, s32 width);
int gpu_ws_ui_transform_rect(s32 *x, s32 y, s32 *width, s32 height);
void gpu_ws_ui_transform_quad(s32 xs[4], const s32 ys[4]);
int gpu_ws_precise_nclip_switch(void);
int gpu_ws_prim_in_backdrop(void);
int gpu_ws_prim_is_tagged(void);

/* The DMA's list walk. The GPU's ordering-table rank follows the list
   (0xFFFF outside one, the saved rank on restore) with or without hooks. */
void gpu_ws_begin_linked_list(void);
void gpu_ws_end_linked_list(void);
void gpu_ws_prepass_linked_list(u32 list_address);
void gpu_ws_validate_linked_list_header(u32 node_address, u32 header);
void gpu_ws_validate_linked_list_node(u32 node_address, u32 word_count);
void gpu_ws_restore_linked_list_rank(s32 rank);

#ifdef __cplusplus
}
#endif

#endif

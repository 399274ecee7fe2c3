/* Widescreen: the mode and aspect the host picks, the guest code sites whose
   screen-edge tests are widened, the per-frame decision whether the picture
   is widened at all, the widening margin and the widened results of the
   sites' instructions. Guest addresses are compared in physical form
   (A AND 0x1FFFFFFF). Main thread only. */
#ifndef MORV_GPU_GPU_WS_H
#define MORV_GPU_GPU_WS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Modes: 0 off, 1 projection squash, 2 native-wide. */
enum { WS_MODE_OFF = 0, WS_MODE_SQUASH = 1, WS_MODE_NATIVE_WIDE = 2 };

/* Registers the widescreen answers with the GPU and GTE hook tables. */
void gpu_ws_install_hooks(void);

/* Configuration (the start-up code applies "game.toml" through these). */
void gpu_ws_configure(int num, int den, u32 anchor_addr, int hud_sprite_squash, int mode);
void gpu_ws_set_auto_ui_squash(int on);
void gpu_ws_set_full_2d(int on);
void gpu_ws_set_gte_game_mode(int on);
void gpu_ws_set_precise_nclip(int on);
void gpu_ws_set_gameplay_state_gate(u32 address, const u32 *values, int count);
void gpu_ws_set_nw_hud_corners(int on);
void gpu_ws_set_nw_left_hud_packet_range(u32 lo, u32 hi);
void gpu_ws_set_nw_backdrop(int on);
void gpu_ws_set_nw_flat_backdrop(int on);
int gpu_ws_nw_flat_backdrop_enabled(void);
void gpu_ws_set_nw_phase_backdrop(int on);
void gpu_ws_set_nw_textured_edges(int on, int scale_pct);
extern int g_ws_tex_edge_pct; /* textured-edge scale for the renderers, 0 automatic */
void gpu_ws_set_signed_x_bound_sites(const u32 *addresses, const u32 *expected, int count);
void gpu_ws_set_clear_reveal(int on);
void gpu_ws_set_cull_guard_pixels(int pixels);
void gpu_ws_set_activation_guard_pixels(int pixels);
void gpu_ws_set_explicit_cull_sites(const u32 *bias, int bias_count, const u32 *slti, int slti_count,
                                    const u32 *range, int range_count);
void gpu_ws_set_slti_lower_cull_sites(const u32 *sites, int count);
void gpu_ws_set_bias_lower_cull_sites(const u32 *sites, int count);
void gpu_ws_set_negsub_cull_sites(const u32 *sites, int count);
void gpu_ws_set_vxrange_cull_sites(const u32 *sites, int count);
void gpu_ws_set_depth_cull_sites(const u32 *sites, int count);
void gpu_ws_set_plane_nx_sites(const u32 *sites, int count);
void gpu_ws_set_xclip_load_sites(const u32 *sites, int count);
void gpu_ws_set_branch_cull_sites(const u32 *bltz, int bltz_count, const u32 *bgez, int bgez_count,
                                  const u32 *keep, int keep_count);
void gpu_ws_set_clip_edge_x_load_sites(const u32 *sites, int count, int width);
void gpu_ws_set_cull_keep_sites(const u32 *addresses, const u32 *expected, const int *results, int count);
void gpu_ws_set_angle_sites(const u32 *addresses, const u32 *expected, int count);
void gpu_ws_set_aspect_cone(const u32 *addresses, const u32 *expected, const s32 *cosines, const u8 *object_regs,
                            const u8 *x_regs, const u8 *y_regs, const u8 *z_regs, const u8 *queue_guards,
                            int count, u32 forward_addr, u32 object_type_offset, int hysteresis_pixels,
                            int queue_reserve, const u32 *queue_count_addrs, const u32 *queue_capacities,
                            const u32 *queue_type_masks);
void gpu_ws_set_auto_hooks(int auto_cull, int auto_backdrop);
int psx_ws_auto_cull_on(void);
void gpu_ws_set_cull_imms(const u32 *widths, int width_count, const u32 *heights, int height_count);
void psx_ws_set_backdrop_sites(const u32 *sites, int count);
/* The camera x halfword the backdrop classifier traces (0x1F800176 at start). */
void gpu_ws_set_backdrop_camera_addr(u32 address);
u32 psx_ws_backdrop_camera_addr(void);

/* Scene predicates of mods and the host: 0 none. */
typedef int (*WsScenePredicate)(void);
void psx_mod_set_world_scene_predicate(WsScenePredicate fn);
void psx_mod_set_retained_scene_predicate(WsScenePredicate fn);
void gpu_ws_set_native_scene_predicate(WsScenePredicate fn);
void gpu_ws_set_adaptive_backdrop_preload(int on);
void gpu_ws_set_margin_override(int pixels); /* negative: computed */
void gpu_ws_set_nw_hud_tag_rects(int on);

/* State read back. */
int gpu_ws_mode(void);
void gpu_ws_squash_ratio(int *num, int *den);
void gpu_ws_aspect(int *num, int *den);

/* Site lookups: 1 when the address is in the table. */
int psx_ws_is_cull_bias_site(u32 address);
int psx_ws_is_cull_bias_lower_site(u32 address);
int psx_ws_is_cull_slti_site(u32 address);
int psx_ws_is_cull_slti_lower_site(u32 address);
int psx_ws_is_cull_negsub_site(u32 address);
int psx_ws_is_cull_vxrange_site(u32 address);
int psx_ws_is_cull_depth_site(u32 address);
int psx_ws_is_cull_range_site(u32 address);
int psx_ws_is_cull_plane_nx_site(u32 address);
int psx_ws_is_cull_xclip_load_site(u32 address);
int psx_ws_is_cull_bltz_site(u32 address);
int psx_ws_is_cull_bgez_site(u32 address);
int psx_ws_is_cull_branch_keep_site(u32 address);
int psx_ws_is_cull_clip_edge_x_load_site(u32 address);
int psx_ws_clip_edge_width(void);
int psx_ws_is_signed_x_bound_site(u32 address, u32 instruction);
int psx_ws_is_backdrop_site(u32 address);
int psx_ws_is_cull_w_imm(u32 value);

/* Scene decision and margin. */
void psx_ws_note_gte_project(int count);
void ws_note_overhang_polygon(s32 min_x, s32 max_x);
void gpu_ws_note_sprite_tag(void); /* a sprite-tagged primitive this frame */
int gpu_ws_present_native_43(void);
int gpu_ws_game_scene(void); /* the frame belongs to gameplay */
int ws_native_wide_active(void);
int gpu_ws_precise_nclip_enabled(void);
int psx_ws_x_margin(void);
int gpu_ws_display_width(void);
int gpu_ws_native_wide_extra(void); /* extra wide-surface columns per side */
int ws_nw_present_width(void);      /* the wide surface's width: the local half's, else W + 2 x extra */
void gpu_ws_set_netplay_local_viewport(int on, int slot);
int gpu_ws_netplay_local_viewport_width(void);
int gpu_ws_netplay_local_viewport_base_x(void);
/* GPU reset: nothing counts as recent any more. */
void gpu_ws_reset_scene_state(void);

/* Packet tags, keyed by guest packet address and fresh for two frames. */
void psx_ws_sprite_tag(CPUState *cpu); /* entry of a sprite function: packet in a0 */
int psx_ws_prim_is_tagged(void);       /* the current command is a tagged sprite */
int psx_ws_tagged_anchor(s32 *anchor); /* its anchor while the squash widens */
void gpu_ws_tag_hud_primitive(u32 address, int side);
void gpu_ws_tag_world_primitive(u32 address, int flag);
int gpu_ws_prim_hud_side(void); /* -1 left, 1 right, 0 none */
void ws_note_gp0_command(u32 opcode);
/* 0 normal, 1 backdrop, 2 textured polygon of the wide edges. */
int psx_ws_prim_in_backdrop(void);
/* The debug gate in place of that decision: 1 when it matches (counted). */
int ws_debug_gate_on(void);
void ws_debug_gate_note_source(u32 source); /* the frame's lowest and highest packet source */
int ws_debug_gate_decision(void);
void gpu_ws_reset_tags(void);

/* HUD squash of a fixed-size sprite at *x: the new width, 0 when left alone. */
s32 ws_sprt_fixed_transform(s32 *x, s32 y, s32 width);
/* HUD squash of a rectangle (1 when x and width changed) and of an
   axis-aligned quad's four x values, about their UI group's anchor. */
int ws_auto_ui_transform_rect(s32 *x, s32 y, s32 *width, s32 height);
void ws_auto_ui_transform_quad(s32 xs[4], const s32 ys[4]);
/* 1 when the four vertices are the four corners of an axis-aligned rectangle. */
int ws_axis_aligned_quad(const s32 xs[4], const s32 ys[4]);

/* Automatic UI groups of the ordering-table list: the prepass before the
   transfer and the checks of each node while the list is fed to the GPU. */
void ws_ui_prepass_linked_list(u32 start);
void ws_ui_validate_linked_list_header(u32 node, u32 header);
void ws_ui_validate_linked_list_node(u32 node, u32 count);
/* The anchor x of the current command's UI group; 0 when it has none. */
int ws_ui_anchor(s32 *anchor);
void ws_ui_note_transform(void);
void ws_ui_prepass_discard(void);
typedef struct WsUiGroupRecord {
  s32 key, x, width, y, height, anchor, group;
} WsUiGroupRecord;
/* Fills each record's anchor (0, W / 2 or W) and group; flat: all W / 2. */
void ws_ui_group_assign(WsUiGroupRecord *records, int count, s32 width, int flat);
/* 0 when 6x + 3width < 2W, W above 4W, else W / 2. */
s32 ws_ui_anchor_for_bounds(s32 x, s32 width, s32 w);
/* The prepass as JSON members for the debug server; answers the length. */
int psx_ws_ui_groups_json(char *buffer, int size);

/* Widened results of the sites' instructions (identity while M is 0). */
int psx_ws_cull_slti(s32 v, s32 bound);
int psx_ws_cull_slti_lower(s32 v, s32 bound);
int psx_ws_cull_bltz(s32 v);
int psx_ws_cull_bgez(s32 v);
int psx_ws_cull_sltiu(s32 v, s32 bound);
int psx_ws_cull_vxrange(s32 v, s32 bound);
s32 psx_ws_xclip_bound(s32 v);
s32 psx_ws_screen_x_bound(s32 v);
s32 psx_ws_player_x_bound(s32 v);
s32 psx_ws_clip_edge_x(s32 v, s32 edge_width);
s32 psx_ws_depth_bound(s32 v);
s32 psx_ws_plane_nx(s32 v);
int psx_ws_activation_margin(void);
int psx_ws_cull_keep_result(int vanilla, int keep);
int psx_ws_cull_keep_site(u32 address, u32 instruction, int vanilla, int *out);
int psx_ws_func_has_screen_cull(const u32 *words, int count);
int psx_ws_cull_bltz_at(const u32 *words, int count, int index);

/* Backdrop scroll hooks and their diagnostics ring. */
extern int g_ws_bd_margin;       /* 0 leave alone, -2 adaptive, other: debug */
extern int g_ws_bd_from_interp;  /* the interpreter notes this call itself */
int psx_ws_backdrop_preload(void);
s32 psx_ws_backdrop_x(s32 v);
s32 psx_ws_backdrop_value(s32 v, int toward_right, s32 width);
void psx_ws_backdrop_ring_note(u32 pc, int kind, int wc, s32 before, s32 after, int ext, int cam, int cnt, u32 base,
                               u32 dl);
int psx_ws_backdrop_ring_json(char *buffer, int size);

/* Backdrop-site classifier over instruction words w[0..count-1], word i at
   physical address start + 4 i: the kind (0 none, 1 or 2) and magnitude of
   the scroll site at the physical pc. The tracers answer for a register just
   before a window position, searching no lower than lower and following at
   most depth writers: its constant value, or whether it derives from the
   camera halfword. */
int psx_ws_backdrop_kind_at(const u32 *words, int count, u32 start, u32 pc, int *magnitude);
int psx_ws_bd_constant(const u32 *words, int count, int position, int lower, int reg, int depth, u32 *value);
int psx_ws_bd_camera(const u32 *words, int count, int position, int lower, int reg, int depth);

/* Aspect cone and angle widening (angles in Q12 turns, cosines in Q10). */
int psx_ws_aspect_cone_contains(int x, int y, int z, int fx, int fy, int fz, int cosine, int margin);
int psx_ws_aspect_cone_result(u32 address, int vanilla, u32 object, int x, int y, int z);
int psx_ws_aspect_cone_site(const u32 *gpr, u32 address, u32 instruction, int vanilla, int *out);
int gpu_ws_get_aspect_cone_site_debug(u32 address, u64 *out); /* out: 9 values */
/* The cone's global counters (calls, identity, vanilla, visible, guard,
   hysteresis keeps, outside and queue rejects) and queue high-water marks. */
void gpu_ws_aspect_cone_counters(u64 counters[8], u32 high_water[3]);
int psx_ws_widen_angle_q12(int angle, int margin);
int psx_ws_angle_site(u32 address, u32 instruction, int *out);
int psx_ws_angle_widen(int angle);
/* Largest vanilla and widened angles, identity and call counts. */
void gpu_ws_angle_stats(s32 *max_vanilla, s32 *max_widened, u64 *identity, u64 *calls);

#ifdef __cplusplus
}
#endif

#endif

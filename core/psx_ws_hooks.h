/* What the interpreter asks of the widescreen machinery at guest code
   sites: the site tables, the widened results and the backdrop hooks, as one
   table the feature registers while the picture may be widened. With no
   table the interpreter runs every instruction unchanged and asks nothing. */
#ifndef MORV_CORE_PSX_WS_HOOKS_H
#define MORV_CORE_PSX_WS_HOOKS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxWsHooks {
  int (*x_margin)(void);
  int (*activation_margin)(void);
  int (*auto_cull_on)(void);
  int (*clip_edge_width)(void);
  /* Site lookups by guest address (any segment). */
  int (*is_cull_bias_site)(u32 address);
  int (*is_cull_bias_lower_site)(u32 address);
  int (*is_cull_slti_site)(u32 address);
  int (*is_cull_slti_lower_site)(u32 address);
  int (*is_cull_negsub_site)(u32 address);
  int (*is_cull_vxrange_site)(u32 address);
  int (*is_cull_depth_site)(u32 address);
  int (*is_cull_range_site)(u32 address);
  int (*is_cull_plane_nx_site)(u32 address);
  int (*is_cull_xclip_load_site)(u32 address);
  int (*is_cull_bltz_site)(u32 address);
  int (*is_cull_bgez_site)(u32 address);
  int (*is_cull_branch_keep_site)(u32 address);
  int (*is_cull_clip_edge_x_load_site)(u32 address);
  int (*is_signed_x_bound_site)(u32 address, u32 instruction);
  int (*is_backdrop_site)(u32 address);
  int (*is_cull_w_imm)(u32 value);
  /* Widened results. */
  int (*cull_slti)(s32 v, s32 bound);
  int (*cull_slti_lower)(s32 v, s32 bound);
  int (*cull_bltz)(s32 v);
  int (*cull_bgez)(s32 v);
  int (*cull_sltiu)(s32 v, s32 bound);
  int (*cull_vxrange)(s32 v, s32 bound);
  s32 (*xclip_bound)(s32 v);
  s32 (*screen_x_bound)(s32 v);
  s32 (*player_x_bound)(s32 v);
  s32 (*clip_edge_x)(s32 v, s32 edge_width);
  s32 (*depth_bound)(s32 v);
  s32 (*plane_nx)(s32 v);
  /* Keyed sites: 1 when the site is listed, its result in *out. */
  int (*cull_keep_site)(u32 address, u32 instruction, int vanilla, int *out);
  int (*aspect_cone_site)(const u32 *gpr, u32 address, u32 instruction, int vanilla, int *out);
  int (*angle_site)(u32 address, u32 instruction, int *out);
  /* Automatic screen-x cull detection over a window of instruction words. */
  int (*func_has_screen_cull)(const u32 *words, int count);
  int (*cull_bltz_at)(const u32 *words, int count, int index);
  /* Backdrop scroll hooks; *bd_from_interp is raised before an interpreter
     call of backdrop_value, which then writes no ring note of its own. */
  int (*backdrop_preload)(void);
  s32 (*backdrop_x)(s32 v);
  s32 (*backdrop_value)(s32 v, int toward_right, s32 width);
  void (*backdrop_ring_note)(u32 pc, int kind, int wc, s32 before, s32 after, int ext, int cam, int cnt, u32 base,
                             u32 dl);
  int (*backdrop_kind_at)(const u32 *words, int count, u32 start, u32 pc, int *magnitude);
  u32 (*backdrop_camera_addr)(void);
  int *bd_from_interp;
} PsxWsHooks;

/* The registered table, or NULL; the table must outlive its registration. */
extern const PsxWsHooks *g_psx_ws_hooks;
void psx_set_ws_hooks(const PsxWsHooks *hooks);

#ifdef __cplusplus
}
#endif

#endif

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
  /* The configured sites, asked in order: the `_at` forms return 1 with the
     widened result in *out when a site answered; branches, loads and
     halfword stores return the condition or value, widened or as it is. */
  int (*site_branch)(u32 pc, u32 word, u32 rs_value, int take);
  int (*site_slti_at)(const u32 *gpr, u32 pc, u32 word, u32 rs_value, u32 *out);
  int (*site_sltiu_at)(u32 pc, u32 word, u32 rs_value, u32 *out);
  int (*site_slt_at)(const u32 *gpr, u32 pc, u32 word, u32 rs_value, u32 rt_value, u32 *out);
  int (*site_sltu_at)(u32 pc, u32 word, u32 rs_value, u32 rt_value, u32 *out);
  int (*site_addi_at)(u32 pc, u32 word, u32 rs_value, u32 *out);
  int (*site_ori_at)(u32 pc, u32 word, u32 *out);
  int (*site_lui_at)(u32 pc, u32 word, u32 *out);
  int (*site_sub_at)(u32 pc, u32 word, u32 rt_value, u32 *out);
  u32 (*site_load)(u32 pc, u32 word, u32 value);
  u32 (*site_store_half)(u32 pc, u32 value);
  /* Automatic screen-x cull detection over a window of instruction words,
     for instructions no configured site answered. */
  int (*auto_cull_on)(void);
  int (*is_cull_w_imm)(u32 value);
  int (*func_has_screen_cull)(const u32 *words, int count);
  int (*cull_bltz_at)(const u32 *words, int count, int index);
  int (*cull_bltz)(s32 v);
  int (*cull_slti)(s32 v, s32 bound);
  int (*cull_sltiu)(s32 v, s32 bound);
  /* Backdrop scroll hooks; *bd_from_interp is raised before an interpreter
     call of backdrop_value, which then writes no ring note of its own. */
  int (*backdrop_preload)(void);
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

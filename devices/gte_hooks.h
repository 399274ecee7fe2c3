/* What the GTE calls outside its register file: the GPU's 3D-scene detector
   and precise normal-clip switch, and the precision/widescreen/PGXP side of
   projections and register writes. */
#ifndef MORV_DEVICES_GTE_HOOKS_H
#define MORV_DEVICES_GTE_HOOKS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

void psx_ws_note_gte_project(int count);
int gpu_ws_precise_nclip_enabled(void);
int gte_replay_sandbox_active(void);
/* Projection step: may scale the 64-bit X product (IR1 * q) for widescreen. */
s64 gte_ws_project_x(s64 x, u16 sz3);
/* Unsaturated 16.16 screen position, depth and pushed SXY word of one vertex. */
void gte_precision_note_projection(s64 mac0x, s64 mac0y, u16 sz3, u32 sxy);
/* After NCLIP wrote MAC0; `precise_enabled` is the GPU's answer for this call. */
void gte_precision_note_nclip(s32 mac0, u32 sxy0, u32 sxy1, u32 sxy2, int precise_enabled);
void gte_precision_timeline_invalidate(void);
void pgxp_gte_reg_written(u32 reg, u32 value);

#ifdef __cplusplus
}
#endif

#endif

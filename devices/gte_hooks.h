/* What the GTE calls outside its register file: the widescreen machinery
   (3D-scene detector, projection widening, precise normal-clip switch) and
   the precision/PGXP tracking of projections and register traffic, as one
   table of hooks those features register. With no table (or a null member)
   every call gives the neutral answer noted beside it: plain hardware
   results, nothing tracked. */
#ifndef MORV_DEVICES_GTE_HOOKS_H
#define MORV_DEVICES_GTE_HOOKS_H

#include "core/cpu_state.h"
#include "core/gte_entry.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GteHooks {
  void (*ws_note_project)(int count);
  int (*ws_precise_nclip_enabled)(void);
  /* Projection step: may scale the 64-bit X product (IR1 * q). */
  s64 (*ws_project_x)(s64 x, u16 sz3);
  /* Unsaturated 16.16 screen position, depth and pushed SXY word of one vertex. */
  void (*note_projection)(s64 mac0x, s64 mac0y, u16 sz3, u32 sxy);
  /* After NCLIP wrote MAC0; precise_enabled is the widescreen answer for this call. */
  void (*note_nclip)(s32 mac0, u32 sxy0, u32 sxy1, u32 sxy2, int precise_enabled);
  void (*timeline_invalidate)(void);
  /* SWC2 stored data register reg at address. */
  void (*store_word)(u32 address, u32 reg);
  /* A screen-FIFO register (12-15) written by the CPU. */
  void (*sxy_written)(u32 reg, u32 value);
} GteHooks;

/* Copies the table; NULL turns the features off. Each feature reads the
   table, fills its own members and sets it again. */
void gte_set_hooks(const GteHooks *hooks);
void gte_get_hooks(GteHooks *out);

/* Absent: nothing, 0, x unchanged. */
void gte_hook_ws_note_project(int count);
int gte_hook_ws_precise_nclip_enabled(void);
s64 gte_hook_ws_project_x(s64 x, u16 sz3);
/* The replay sandbox: while code already run once is run again for
   comparison, projections keep their results but note nothing (no
   projection count, depth statistics, caller, precise shadows or cache
   entries). begin answers 0 and changes nothing when already inside. */
int gte_replay_side_effects_begin(void);
void gte_replay_side_effects_end(void);
int gte_hook_replay_sandbox_active(void);
void gte_hook_note_projection(s64 mac0x, s64 mac0y, u16 sz3, u32 sxy);
void gte_hook_note_nclip(s32 mac0, u32 sxy0, u32 sxy1, u32 sxy2, int precise_enabled);
void gte_hook_timeline_invalidate(void);
void gte_hook_sxy_written(u32 reg, u32 value);

#ifdef __cplusplus
}
#endif

#endif

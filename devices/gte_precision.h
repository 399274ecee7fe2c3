/* The GTE's precision side: the geometry-correction cache (for every integer
   screen position the precise 16.16 position the last projection to it gave,
   for vertex words that carry no shadow of their own), its generation, and
   the precise normal clip. The projection and register hooks of the GTE that
   feed precise geometry are registered by gte_precision_install_hooks. */
#ifndef MORV_DEVICES_GTE_PRECISION_H
#define MORV_DEVICES_GTE_PRECISION_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Registers the GTE's precision hooks and the GPU's precise-vertex services. */
void gte_precision_install_hooks(void);

void gte_geometry_correction_set(int on);
int gte_geometry_correction_enabled(void);
u32 gte_geometry_correction_hits(void);
void gte_geometry_correction_stats(u32 *lookups, u32 *hits, u32 *miss_unrec, u32 *miss_ambig);
/* The precise position last projected to the integer position in sxy. */
int gte_geometry_correction_lookup(u32 sxy, s32 *x, s32 *y);
/* Every shadow and cache entry stale in one step (a machine-state load). */
void gte_precision_timeline_invalidate(void);
/* A speculative run (nestable): nothing precise is recorded or trusted, and
   an invalidation asked for meanwhile takes effect when the last one ends. */
void gte_precision_speculative_begin(void);
void gte_precision_speculative_end(void);
void gte_precision_tracking_set(int on);
int gte_precision_load_word(u32 address, u32 value, s32 *x, s32 *y, u16 *z);
void gte_nclip_precise_stats(u64 *hits, u64 *fallbacks, u64 *disagreements);
/* BLTZ of an NCLIP result: the precise area's sign when value is the last
   NCLIP's MAC0 and that one had a precise area, else value < 0. */
int gte_nclip_precise_bltz(s32 value);

#ifdef __cplusplus
}
#endif

#endif

/* What the GPU asks of features outside it: the precise-geometry tracking of
   the GTE (precision records, PGXP) and the OpenGL renderer's texture banks,
   as one table of hooks those features register. With no table (or a null
   member) every call gives the neutral answer noted beside it: integer
   vertices, no texture banks, no fast-forward or rewind. */
#ifndef MORV_GPU_GPU_SERVICES_H
#define MORV_GPU_GPU_SERVICES_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GpuServiceHooks {
  int (*geometry_correction_enabled)(void);
  /* The depth (and 16.16 position) the GTE recorded for a word stored at address; 1 when known. */
  int (*precision_load_word)(u32 address, u32 word, int *x, int *y, u16 *z);
  void (*pgxp_set_enabled)(int on);
  /* Sub-pixel 16.16 position and depth of a vertex word (read from guest
     address, or 0xFFFFFFFF when it did not come from RAM); 1 when precise. */
  int (*precise_vertex)(u32 guest_address_or_minus_1, u32 vertex_word, int x, int y, int *fx, int *fy, s16 *z);
  int (*texture_banks_supported)(void);
  /* 1 when bank is now bound (0 = the game's own textures). */
  int (*select_texture_bank)(u16 bank);
  /* 1 while the host runs the machine faster than real time, and while
     its rewind view is open. */
  int (*fast_forward_active)(void);
  int (*rewind_open)(void);
} GpuServiceHooks;

/* Copies the table; NULL turns the features off. Each feature reads the
   table, fills its own members and sets it again. */
void gpu_set_service_hooks(const GpuServiceHooks *hooks);
void gpu_get_service_hooks(GpuServiceHooks *out);

/* Absent: 0; precise_vertex answers the integer position (x and y times
   65536, depth 0); pgxp_set_enabled does nothing. */
int gpu_hook_geometry_correction_enabled(void);
int gpu_hook_precision_load_word(u32 address, u32 word, int *x, int *y, u16 *z);
void gpu_hook_pgxp_set_enabled(int on);
int gpu_hook_precise_vertex(u32 guest_address_or_minus_1, u32 vertex_word, int x, int y, int *fx, int *fy, s16 *z);
int gpu_hook_texture_banks_supported(void);
int gpu_hook_select_texture_bank(u16 bank);
int gpu_hook_fast_forward_active(void);
int gpu_hook_rewind_open(void);

#ifdef __cplusplus
}
#endif

#endif

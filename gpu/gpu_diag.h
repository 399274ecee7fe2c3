/* Diagnostics of the GPU: GP0 command counters, the (empty) GP0 history
   ring and the histories of VRAM uploads (0xA0) and downloads (0xC0).
   Nothing here is machine state. */
#ifndef MORV_GPU_GPU_DIAG_H
#define MORV_GPU_GPU_DIAG_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

u32 gpu_get_opcode_count(u32 opcode);
u64 gpu_get_gp0_count(void);
void gpu_get_gp0_stats(u64 *nop, u64 *fill, u64 *draw, u64 *env, u64 *copy);
u32 gpu_gp0_ring_total(void);
u32 gpu_gp0_ring_capacity(void);
u32 gpu_gp0_ring_max_words(void);
u32 gpu_gp0_ring_dump_frame(u32 frame, u32 *out, u32 capacity);
void gpu_gp0_ring_frame_span(u32 *oldest, u32 *newest);

int gpu_get_a0_count(void);
int gpu_get_a0_history(int i, int *x, int *y, int *w, int *h, int *word0, int *word1, int *words);
int gpu_get_a0_extra(int i, int *function, int *sp, int *ra, int *s1, u32 stack[10]);
int gpu_get_a0_src(int i, int *s2, int *a0, int *a1, int *frame);
int gpu_get_c0_count(void);
int gpu_get_c0_history(int i, int *x, int *y, int *w, int *h, int *function, int *sp, int *s1, int *word0, int *word1,
                       int *reads);

#ifdef __cplusplus
}
#endif

#endif

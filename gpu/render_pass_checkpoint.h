/* The machine checkpoint around a render pass: the CPU record, the state
   sections a pass may change (RAM, scratchpad, interrupt controller, root
   counters, instruction-cache tags, DMA, SPU, CD-ROM, serial ports, MDEC),
   the GPU's pass checkpoint and the runtime's nesting state. Devices do not
   advance during a pass (the cycle freeze), so putting these back leaves
   the machine exactly as it was. Buffers are kept for the next pass. Main
   thread only. */
#ifndef MORV_GPU_RENDER_PASS_CHECKPOINT_H
#define MORV_GPU_RENDER_PASS_CHECKPOINT_H

#include <stddef.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when everything was saved; 0 (nothing held) when a buffer could not be had. */
int render_pass_checkpoint_save(const CPUState *cpu);
/* Puts everything saved back, the CPU record included. */
void render_pass_checkpoint_restore(CPUState *cpu);
/* The runtime's nesting state against the checkpoint: each difference named
   ("call unit +1", ...) joined by ", " into `out` (cut to `cap` bytes, may
   be null); the number of differences. */
int render_pass_checkpoint_nesting_diff(char *out, size_t cap);
/* FNV-1a over the machine as a pass sees it (the resume address left out). */
u64 render_pass_state_hash(const CPUState *cpu);

#ifdef __cplusplus
}
#endif

#endif

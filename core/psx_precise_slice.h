/* Precise slices: with the run option precise_slice on, every generated game
   block asks first whether an interrupt is deliverable now or the next device
   event falls inside it; then the interpreter runs the block with an interrupt
   test between instructions and the generated body is skipped. */
#ifndef MORV_CORE_PSX_PRECISE_SLICE_H
#define MORV_CORE_PSX_PRECISE_SLICE_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Exit reasons of the last slice. */
enum {
  PSX_SLICE_EXIT_NONE = 0,
  PSX_SLICE_EXIT_DISPATCHABLE = 1,
  PSX_SLICE_EXIT_UNSUPPORTED = 2,
  PSX_SLICE_EXIT_BAIL = 3,
  PSX_SLICE_EXIT_GUARD = 4,
};

/* The slices run and the interrupts they delivered, and the last slice. */
typedef struct PsxSliceDiag {
  u64 fired, irq_taken;
  u32 entry_deliverable, block, first_pc, first_word;
  u32 irq_last_committed_pc, irq_i_stat, irq_i_mask, irq_sr;
  u32 pump_mark;
  u32 exit_pc, exit_reason, iterations, wanted, exit_dispatchable, exit_dirty, exit_in_text;
} PsxSliceDiag;

const PsxSliceDiag *psx_slice_diag(void);

/* 1 when the interpreter ran the block (ctx->pc holds the next PC). */
int psx_slice_block_impl(CPUState *ctx, u32 block_pc, u32 instruction_count, u32 force);
/* Takes the run options precise_slice, precise_always and precise_margin. */
void psx_precise_slice_init(void);

#ifdef __cplusplus
}
#endif

#endif

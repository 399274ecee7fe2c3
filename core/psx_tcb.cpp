/*
 * Checks, reads and sets guest threads' TCB addresses through the kernel's pointers in low RAM.
 */
#include "core/psx_tcb.h"

/* state: none; the TCBs live in guest RAM. */
extern "C" int psx_sched_tcb_valid(CPUState *ctx, u32 tcb) {
  const u32 base = ctx->read_word(0x110), size = ctx->read_word(0x114);
  if (!base || !size) return 0;
  // An address below base wraps to a huge offset and fails off < size.
  const u32 off = tcb - base;
  return off < size && off % PSX_TCB_SIZE == 0;
}

extern "C" u32 psx_sched_current_tcb(CPUState *ctx) {
  const u32 pcb = ctx->read_word(0x108);
  return pcb ? ctx->read_word(pcb) : 0;
}

extern "C" void psx_sched_set_current_tcb(CPUState *ctx, u32 tcb) {
  const u32 pcb = ctx->read_word(0x108);
  if (pcb) ctx->write_word(pcb, tcb);
}

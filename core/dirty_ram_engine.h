/* The interpreter's run loop, shared by the dirty-RAM dispatch: it executes
   from run->pc until the flow reaches code the run does not follow. C++ only,
   internal to the execution core. */
#ifndef MORV_CORE_DIRTY_RAM_ENGINE_H
#define MORV_CORE_DIRTY_RAM_ENGINE_H

#include "core/cpu_state.h"

struct InterpRun {
  u32 pc;            /* in: where to start; out: the next guest PC */
  u32 stop_pc;       /* 0 = none: the return address the caller waits for */
  bool text_variant; /* the dispatch target is game text: hand back to compiled code early */
  bool kernel_entry; /* the dispatch entry lies in the first 64 KiB: stop at the first transfer */
  u64 count;         /* instructions executed */
  u64 since_check;   /* of them after the last interrupt check */
  int exit;          /* PSX_INTERP_EXIT_* */
  u32 last_pc;       /* the last instruction the run reached */
  bool transferred;  /* it was a control transfer */
};

/* The instruction guard of one run. */
constexpr u64 kInterpGuard = 1000000;

void psx_interp_run(CPUState *ctx, InterpRun *run);

#endif

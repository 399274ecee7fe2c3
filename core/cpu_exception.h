/* The CPU's exception nesting as the interrupt check (core/psx_irq_check)
   keeps it: whether a handler runs, the reason a handler escapes with, and
   whether an RFE escape waits. Only the interrupt check writes the record;
   the interpreter, the loop skips and the diagnostics read it here. Never
   set at a safe point (a handler's host frame cannot be saved). */
#ifndef MORV_CORE_CPU_EXCEPTION_H
#define MORV_CORE_CPU_EXCEPTION_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxCpuException {
  u32 in_exception;  /* a handler runs */
  u32 escape_reason; /* why the running handler escapes (0: it does not) */
  u32 rfe_pending;   /* an RFE escape waits for the next check */
} PsxCpuException;

extern PsxCpuException g_psx_exc;

static inline int psx_get_in_exception(void) {
  return (int)g_psx_exc.in_exception;
}
static inline u32 psx_exc_escape_reason(void) {
  return g_psx_exc.escape_reason;
}
static inline u32 psx_rfe_escape_pending(void) {
  return g_psx_exc.rfe_pending;
}

#ifdef __cplusplus
}
#endif

#endif

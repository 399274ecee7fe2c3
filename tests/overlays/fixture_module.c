/* A hand-made native overlay module for the loader's tests. Its two
   functions stand for code at 0x80100000 and 0x80100010; build definitions
   break one thing each: FIX_ABI=n, FIX_NO_INIT, FIX_NO_FLUSH,
   FIX_MISSING_FUNC, FIX_PAIR_ID=n, FIX_DIVERGE (the first function also
   sets a3, which its code does not). */
#include "core/cpu_state.h"
#include "core/memory.h"

#define EXPORT __attribute__((visibility("default")))
#ifndef FIX_ABI
#define FIX_ABI 25u
#endif

static void *const *s_callbacks;
static unsigned s_flushes;

EXPORT u32 overlay_abi(void) { return FIX_ABI; }
#ifdef FIX_PAIR_ID
EXPORT u64 overlay_pair_id(void) { return FIX_PAIR_ID; }
#endif
#ifndef FIX_NO_INIT
EXPORT void overlay_init(void *const *callbacks) { s_callbacks = callbacks; }
#endif
#ifndef FIX_NO_FLUSH
EXPORT void overlay_flush_cycles(void) { s_flushes++; }
#endif
EXPORT unsigned fixture_flushes(void) { return s_flushes; }

/* Runs from the start (pc 0) or resumes at 0x80100008; any other resume
   address is reported as a bad entry. Checks interrupts first, as compiled
   code does. */
EXPORT void func_80100000(CPUState *ctx) {
  ((void (*)(CPUState *))s_callbacks[1])(ctx);
  if (ctx->pc == 0x80100008u) {
    ctx->gpr[2] = 0x5678u;
  } else if (ctx->pc != 0) {
    ((void (*)(u32, s32, u32))s_callbacks[16])(0u, -1, ctx->pc);
    return;
  } else {
    ctx->gpr[2] = 0x1234u;
#ifdef FIX_DIVERGE
    ctx->gpr[7] = 0x77u;
#endif
  }
  ctx->pc = ctx->gpr[31];
}

#ifndef FIX_MISSING_FUNC
/* Rewrites its own first word while it runs. */
EXPORT void func_80100010(CPUState *ctx) {
  psx_host_write_word(0x80100010u, 0u);
  ctx->gpr[2] = 0x9ABCu;
  ctx->pc = ctx->gpr[31];
}
#endif

/* Cycle steps of a straight run of instructions counted in closed form.
   Generated code describes a run by constants: its register masks (for the
   exact step-by-step path of the special modes), the registers its later
   instructions name, and per register the number of later instructions up to
   and including the first that names it. Valid C and C++. */
#ifndef MORV_CORE_PSX_CYC_RUN_H
#define MORV_CORE_PSX_CYC_RUN_H

#include "core/psx_cyc_inline.h"
#include "core/psx_icache.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Whether the instruction fetch at pc costs nothing: the cache model is off
   or the cache holds the word. A fetch that hits changes no state, so the
   fetches of a run may be tested before its first step. */
PSX_HOT int psx_cyc_fetch_hits(u32 pc) {
  return !g_psx_icache.enabled || psx_icache_hit(pc);
}

/* The exact path of the special modes: one step per instruction. */
PSX_HOT void psx_cyc_run_stepwise(CPUState *ctx, u32 n, const u32 *masks) {
  for (u32 i = 0; i < n; i++) psx_cyc_step(ctx, masks[i]);
}

/* The first step of a run on the shadow of register w: 1 when it is charged
   (no shadow left), 0 when the shadow hides it; the registers it names end
   their shadows. */
PSX_HOT u32 psx_cyc_run_first_step(CPUState *ctx, u32 w, u32 mask) {
  const u32 s = ctx->read_absorb[w];
  u32 charged = 0;
  if (s > 0)
    ctx->read_absorb[w] = (u8)(s - 1);
  else
    charged = 1;
  for (u32 m = mask & ~1u; m; m &= m - 1) ctx->read_absorb[__builtin_ctz(m)] = 0;
  return charged;
}

/* How many later steps the shadow of w hides (up to the first that names
   w), taken off the shadow. */
PSX_HOT u32 psx_cyc_run_shadow_free(CPUState *ctx, u32 w, const u8 *ends) {
  const u32 s = ctx->read_absorb[w];
  const u32 reach = ends[w];
  const u32 free_steps = s < reach ? s : reach;
  ctx->read_absorb[w] = (u8)(s - free_steps);
  return free_steps;
}

/* Every register the run names ends with no shadow. named is a constant of
   the generated code: this folds to byte stores. */
PSX_HOT void psx_cyc_run_named_end(CPUState *ctx, u32 named) {
#pragma GCC unroll 32
  for (u32 r = 1; r < 32; r++)
    if (named & (1u << r)) ctx->read_absorb[r] = 0;
  ctx->read_fudge = PSX_LD_NONE;
}

/* The n instructions of a run after its first (or after an instruction fetch
   inside it), no load pending: exactly n psx_cyc_step calls. The shadow being
   consumed stays on one register w: each instruction is free while it lasts,
   and it ends with the first instruction naming w (ends[w] of them counted,
   n when none does; ends[0] = n since r0 never ends a shadow). Every register
   in named (the OR of the masks, r0 left out) ends with no shadow. */
PSX_HOT void psx_cyc_run_rest(CPUState *ctx, u32 n, const u32 *masks, u32 named, const u8 *ends) {
  if (PSX_UNLIKELY(g_psx_cyc.gen_slow)) {
    psx_cyc_run_stepwise(ctx, n, masks);
    return;
  }
  const u32 free_steps = psx_cyc_run_shadow_free(ctx, ctx->read_absorb_which, ends);
  psx_cyc_run_named_end(ctx, named);
  g_psx_cyc.batch += n - free_steps;
}

/* A whole run of n >= 2 instructions with no load and no runtime call
   between their steps: the first is an ordinary step (it may retire a
   pending load), the rest as above with masks + 1. One mode check and one
   batch add for all of them. */
PSX_HOT void psx_cyc_run(CPUState *ctx, u32 n, const u32 *masks, u32 named, const u8 *ends) {
  if (PSX_UNLIKELY(g_psx_cyc.gen_slow)) {
    psx_cyc_run_stepwise(ctx, n, masks);
    return;
  }
  u32 w = ctx->read_absorb_which;
  const u32 charged = n - 1 + psx_cyc_run_first_step(ctx, w, masks[0]);
  const u32 ld = ctx->ld_which;
  if (PSX_UNLIKELY(ld != PSX_LD_NONE)) {
    ctx->read_absorb[ld] = (u8)ctx->ld_absorb;
    w |= ld & 31;
    ctx->read_absorb_which = (u8)w;
    ctx->ld_which = PSX_LD_NONE;
  }
  const u32 free_steps = psx_cyc_run_shadow_free(ctx, w, ends);
  psx_cyc_run_named_end(ctx, named);
  g_psx_cyc.batch += charged - free_steps;
}

/* A run right after a load of rt, in normal mode inside a block, with the
   state a RAM load leaves (read_absorb_which 0, ld_which rt, ld_absorb 5):
   the first step retires the load with 5 cycles of shadow on rt and the
   rest of the run hides rest_free = min(5, ends[rt]) of them, a constant of
   the generated code. */
PSX_HOT void psx_cyc_run_after_ram_load(CPUState *ctx, u32 n, const u32 *masks, u32 named, u32 rt, u32 rest_free) {
  const u32 charged = n - 1 - rest_free + psx_cyc_run_first_step(ctx, 0, masks[0]);
  ctx->read_absorb[rt] = (u8)(5u - rest_free);
  ctx->read_absorb_which = (u8)rt;
  ctx->ld_which = PSX_LD_NONE;
  psx_cyc_run_named_end(ctx, named);
  g_psx_cyc.batch += charged;
}

/* A run right after a load of rt: the closed form above when the state is
   the one it needs, else the general path. */
PSX_HOT void psx_cyc_run_loaded(CPUState *ctx, u32 n, const u32 *masks, u32 named, const u8 *ends, u32 rt,
                                u32 rest_free) {
  if (PSX_LIKELY(!g_psx_cyc.gen_slow && ctx->read_absorb_which == 0 && ctx->ld_which == rt && ctx->ld_absorb == 5u)) {
    psx_cyc_run_after_ram_load(ctx, n, masks, named, rt, rest_free);
    return;
  }
  psx_cyc_run(ctx, n, masks, named, ends);
}

/* The same when generated code knows how the load went: plain nonzero when
   it was a plain RAM load (psx_cyc_load_plain_ok) and nothing ran since but
   instruction fetches that hit, which leaves exactly that state. */
PSX_HOT void psx_cyc_run_loaded_known(CPUState *ctx, u32 n, const u32 *masks, u32 named, const u8 *ends, u32 rt,
                                      u32 rest_free, int plain) {
  if (PSX_LIKELY(plain)) {
    psx_cyc_run_after_ram_load(ctx, n, masks, named, rt, rest_free);
    return;
  }
  psx_cyc_run_loaded(ctx, n, masks, named, ends, rt, rest_free);
}

#ifdef __cplusplus
}
#endif

#endif

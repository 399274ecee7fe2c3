/* The interpreter's widescreen sites: which instruction asks which site
   query, the per-PC verdicts of the automatic cull detection and of the
   backdrop classifier, and the backdrop interception. Called only while a
   widescreen table is registered (g_psx_ws_hooks), from interpreted code. */
#ifndef MORV_CORE_INTERP_WS_H
#define MORV_CORE_INTERP_WS_H

#include "core/interp_op.h"
#include "core/psx_ws_hooks.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The last backdrop table bounds the interception saw (debug server). */
typedef struct PsxWsBackdropBounds {
  u32 lo, hi;
} PsxWsBackdropBounds;
PsxWsBackdropBounds interp_ws_backdrop_bounds(void);

/* The automatic SLTI/SLTIU verdict for the function around pc (cached). */
int ws_cull_site(u32 pc);

/* A conditional branch's condition after its sites (s: the rs value). */
int interp_ws_branch(u32 pc, const InterpOp *op, u32 s, int cond);
/* The register result of an ADDI, ADDIU, SLTI, SLTIU, ORI, LUI, SUB, SUBU,
   ADDU, OR, SLT or SLTU at a site, written in place (register 0 kept 0): 1
   when a site gave it, 0 when the instruction runs as usual. */
int interp_ws_exec(CPUState *ctx, u32 pc, const InterpOp *op);
/* The value an LW, LH or LHU at pc loads after its sites. */
u32 interp_ws_load(u32 pc, const InterpOp *op, u32 value);
/* The halfword an SH at pc stores after its sites. */
u32 interp_ws_store_half(u32 pc, u32 value);

#ifdef __cplusplus
}
#endif

#endif

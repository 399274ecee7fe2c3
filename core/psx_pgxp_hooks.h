/* The CPU events precise geometry follows (loads, stores, integer results,
   multiplies and GTE moves), as one table the feature registers; the
   interpreter reports through it, and native modules receive the same table.
   With no table nothing is reported. */
#ifndef MORV_CORE_PSX_PGXP_HOOKS_H
#define MORV_CORE_PSX_PGXP_HOOKS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PgxpHooks {
  void (*load)(CPUState *cpu, u32 insn, u32 address, u32 value);
  void (*store)(CPUState *cpu, u32 insn, u32 address, u32 value);
  /* a, b: rs and rt (shifts: rt and rs; immediates: rs and the immediate). */
  void (*alu)(CPUState *cpu, u32 insn, u32 result, u32 a, u32 b);
  void (*muldiv)(CPUState *cpu, u32 insn, u32 hi, u32 lo);
  void (*cop2)(CPUState *cpu, u32 insn, u32 value, u32 address);
} PgxpHooks;

/* The registered table, or NULL; the table must outlive its registration. */
extern const PgxpHooks *g_psx_pgxp_hooks;
void psx_set_pgxp_hooks(const PgxpHooks *hooks);

#ifdef __cplusplus
}
#endif

#endif

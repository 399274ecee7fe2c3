/* Precise geometry: beside every RAM and scratchpad word, CPU register and
   GTE data register a shadow holding the sub-pixel 16.16 screen position
   (and depth) the GTE computed for the integer word, carried along by loads,
   stores, GTE moves and (in CPU mode) simple integer arithmetic, so that the
   GPU can draw a vertex at the position the game meant. One generation
   number invalidates every shadow at once. Main thread only. */
#ifndef MORV_DEVICES_PGXP_H
#define MORV_DEVICES_PGXP_H

#include "core/cpu_state.h"
#include "core/psx_pgxp_hooks.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { PGXP_X_VALID = 1, PGXP_Y_VALID = 2, PGXP_Z_VALID = 4 };

typedef struct PGXPValue {
  s32 x, y; /* 16.16; x belongs to the value's low half, y to its high half */
  u16 z;    /* depth of the projection */
  u16 flags;
  u32 value; /* the integer word described */
  u32 gen;   /* current only when equal to the module generation */
} PGXPValue;

typedef struct PgxpStats {
  u64 lookups, dataflow_hit, fallback_hit, native, value_mismatch, trunc_reject, tolerance_reject, w_valid, produced,
      swc2_stores;
} PgxpStats;

/* The CPU hooks as one table, in the order native modules receive them. */
extern const PgxpHooks pgxp_hooks_table;

/* 1 exactly while tracking is on and not suppressed; every hook tests it. */
extern int g_pgxp_active;

/* CPU hooks, called after the instruction. */
void psx_pgxp_load(CPUState *cpu, u32 insn, u32 address, u32 value);
void psx_pgxp_store(CPUState *cpu, u32 insn, u32 address, u32 value);
void psx_pgxp_alu(CPUState *cpu, u32 insn, u32 result, u32 a, u32 b);
void psx_pgxp_muldiv(CPUState *cpu, u32 insn, u32 hi, u32 lo);
void psx_pgxp_cop2(CPUState *cpu, u32 insn, u32 value, u32 address);

/* GTE side: a projected vertex (16.16), a data register written by the CPU,
   SWC2 of a data register, the screen FIFO read back. */
void pgxp_gte_push_sxy(s32 x, s32 y, u16 z, u32 sxy);
void pgxp_gte_reg_written(u32 reg, u32 value);
void pgxp_store_gte_reg(u32 address, u32 reg);
int pgxp_get_gte_sxy(int index, s32 *x, s32 *y);
int pgxp_get_gte_sxy_checked(int index, u32 expected, int check, s32 *x, s32 *y);

/* GPU side: the shadow of a word (1 when it carries a depth) and the precise
   position of a vertex word read from address (0xFFFFFFFF unknown): 2 from
   a memory shadow, 1 from the geometry-correction cache, 0 integer. */
int pgxp_load_precise_word(u32 address, u32 value, s32 *x, s32 *y, u16 *z);
int pgxp_get_precise_vertex(u32 address, u32 word, s32 ix, s32 iy, s32 *x, s32 *y, u16 *z);

void pgxp_set_enabled(int on);
int pgxp_enabled(void);
void pgxp_set_cpu_mode(int on);
int pgxp_cpu_mode(void);
void pgxp_set_tolerance(float pixels); /* negative: any fraction */
float pgxp_tolerance(void);
void pgxp_suppress_begin(void);
void pgxp_suppress_end(void);
void pgxp_invalidate_all(void);
void pgxp_get_stats(PgxpStats *out);
/* Bytes of the RAM shadow store (allocated on the first enable). */
u64 pgxp_ram_shadow_bytes(void);
int pgxp_test_suppress_depth(void);
int pgxp_test_active(void);
u32 pgxp_test_generation(void);
void pgxp_test_set_generation(u32 gen);
/* The shadow of CPU register reg (32 HI, 33 LO); 0 for other numbers. */
int pgxp_test_gpr(int reg, PGXPValue *out);

#ifdef __cplusplus
}
#endif

#endif

/* The header every generated unit includes: the CPU record, the globals shared
   with the runtime, every runtime entry point generated code calls but the
   widescreen site queries (a unit that asks them includes gpu/ws_sites.h), the
   inline helper copies, and (core/psx_unit_tables.h) the record types of the
   tables the units export.
   Valid C and C++. */
#ifndef MORV_CORE_PSX_GENERATED_H
#define MORV_CORE_PSX_GENERATED_H

#include "core/cpu_state.h"
#include "core/gte_entry.h"
#include "core/interrupts.h"
#include "core/psx_cyc_inline.h"
#include "core/psx_cyc_run.h"
#include "core/psx_debug_hooks.h"
#include "core/psx_icache.h"
#include "core/psx_pipeline.h"
#include "core/psx_poll_skip.h"
#include "core/psx_unit_tables.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- globals owned by the runtime ---- */

/* The dispatchers' words (core/psx_game_dispatch): the nesting of
   dispatches, the bail a call left (nonzero: its callee left for a wild pc),
   the bail counters and the static dispatch-table hits; the entry of the
   last generated function entered; whether precise slices run; whether the
   units were compiled in continuation-passing form (their constructors set
   it). */
typedef struct PsxDispatchWords {
  s32 depth;
  u32 call_bail;
  u64 bail_first, bail_resolved, bail_flattened, bail_anomaly;
  u64 static_hits;
  u32 last_fn_entry;
  s32 precise_slice;
  int cps_mode;
} PsxDispatchWords;
extern PsxDispatchWords g_psx_dispatch;
typedef int (*PsxBiosHleHook)(CPUState *ctx, u32 physical_target);
extern PsxBiosHleHook g_psx_bios_hle_hook;

/* ---- entry points called by generated code ---- */
void psx_check_interrupts_at(CPUState *ctx, u32 next_pc);
void psx_check_interrupts(CPUState *ctx);
int psx_slice_block_impl(CPUState *ctx, u32 block_pc, u32 instruction_count, u32 flags);
void psx_unaligned_access(CPUState *ctx, u32 address, u32 pc);
int psx_game_text_native_ok(u32 address);
u32 psx_cyc_load_byte(CPUState *ctx, u32 address, u32 rt, u32 reg_mask);
u32 psx_cyc_lwc2_read(CPUState *ctx, u32 address);
int psx_syscall(CPUState *ctx, u32 code);
__attribute__((noreturn)) void psx_break(CPUState *ctx, u32 code, u32 pc);
__attribute__((noreturn)) void psx_arith_overflow(CPUState *ctx);
void psx_unknown_dispatch(CPUState *ctx, u32 target, u32 physical);
u32 psx_rfe_mark_escape(void);
void psx_restore_state_escape(void);
void debug_server_log_probe(u32 pc, CPUState *ctx);
/* Sharded functions: their entry offers the call while shards are enabled,
   their return through ra ends a recording (g_ds, core/psx_cyc_inline.h). */
int psx_datashard_enter(CPUState *ctx, u32 key);
void psx_datashard_ret(CPUState *ctx);

/* ---- entry points used by the BIOS unit dispatchers ---- */
void fntrace_record(CPUState *ctx, u32 target);
int fntrace_is_game_started(void);
/* kind 1: a BIOS dispatch whose table entry lies under another segment view. */
void psx_segment_miss_record_kind(u32 target, u32 canonical, u32 ra, u32 sp, u32 frame, u32 kind);
extern u64 s_frame_count; /* the machine's VBlank counter (core/frame_counter) */
int psx_game_address_in_text(u32 address);
int dirty_ram_text_native_ok(u32 physical);
int dirty_ram_is_dirty(u32 physical);
int psx_kernel_bless_dispatchable(u32 physical);
int dirty_ram_dispatch(CPUState *ctx, u32 target, u32 return_pc);
void psx_rfe_escape_check(CPUState *ctx);
void debug_server_trace_dispatch(u32 physical);
int psx_is_dispatchable(u32 pc);

/* ---- inline front halves of two entry points (generated units are C) ----
   The interrupt check with nothing to do and the instruction fetch that
   hits (or finds the cache model off) do nothing but count; only the rest
   calls the runtime. */
typedef struct PsxIrqFront {
  /* Checks the inline front may still end by itself: 0 while an interrupt
     is pending (g_psx_irq_pending, I_STAT AND I_MASK) or the runtime must
     look at every check (slow), else the count left until its periodic
     maintenance. */
  s32 budget;
  u32 slow; /* nonzero: in a handler or a thread switch is waiting */
} PsxIrqFront;
extern PsxIrqFront g_psx_irq_front;

/* Software interrupt bits in CAUSE send the check to the runtime whatever
   SR says: they are rare, and CAUSE alone is one test. */
PSX_HOT int psx_check_interrupts_quiet(CPUState *ctx) {
  return PSX_LIKELY(--g_psx_irq_front.budget > 0 && !(ctx->cop0[PSX_COP0_CAUSE] & 0x300u));
}

/* The rest of the check, in the runtime: block edges leave the batch open
   (psx_cyc_block_edge), so it is committed first. */
PSX_HOT void psx_check_interrupts_runtime(CPUState *ctx, u32 next_pc) {
  psx_cyc_batch_flush();
  psx_check_interrupts_at(ctx, next_pc);
}

PSX_HOT void psx_check_interrupts_at_fast(CPUState *ctx, u32 next_pc) {
  if (psx_check_interrupts_quiet(ctx)) return;
  psx_check_interrupts_runtime(ctx, next_pc);
}

/* LB/LBU from RAM with no hook armed; everything else takes the runtime's
   psx_cyc_load_byte. */
PSX_HOT u32 psx_cyc_load_byte_fast(CPUState *ctx, u32 address, u32 rt, u32 reg_mask) {
  if (PSX_LIKELY(g_psx_cyc.load_delay > 0 && psx_cyc_ram_fast_ok(address) && address < 0xC0000000u &&
                 !g_psx_cyc.ls_replay_active && g_dma_cur.exec_depth <= 0 && !g_psx_mem.ram_read_watch_active)) {
    psx_cyc_ram_load_timing(ctx, rt, reg_mask);
    return psx_cyc_ram_read8(address);
  }
  return psx_cyc_load_byte(ctx, address, rt, reg_mask);
}

PSX_HOT void psx_icache_fetch_fast(CPUState *ctx, u32 pc) {
  if (g_psx_icache.enabled && PSX_UNLIKELY(!psx_icache_hit(pc))) psx_icache_fetch(ctx, pc);
}

/* A generated function keeps a set of its fetch words found cached (one bit
   each, given by the recompiler; bit 0 for a word it does not keep) since
   the last point where the cache's tags may have changed under it: a refill,
   a store through the bus's callback (isolated stores write tags), a call
   that may run other guest code. A word in the set hits again, so its fetch
   costs a bit test. */
PSX_HOT int psx_icache_hits_known(u32 pc, u64 *known, u64 bit) {
  if (*known & bit) return 1;
  if (!psx_cyc_fetch_hits(pc)) return 0;
  *known |= bit;
  return 1;
}

PSX_HOT void psx_icache_fetch_known(CPUState *ctx, u32 pc, u64 *known, u64 bit) {
  if (PSX_LIKELY(psx_icache_hits_known(pc, known, bit))) return;
  psx_icache_fetch(ctx, pc);
  *known = bit; /* the refill may have ended other words of the set */
}

/* The interrupt check at a block edge; the runtime may run a handler. */
PSX_HOT void psx_check_interrupts_known(CPUState *ctx, u32 next_pc, u64 *known) {
  if (psx_check_interrupts_quiet(ctx)) return;
  *known = 0;
  psx_check_interrupts_runtime(ctx, next_pc);
}

/* A precise slice may run the block elsewhere. */
PSX_HOT int psx_slice_block_known(CPUState *ctx, u32 block_pc, u32 instruction_count, u64 *known) {
  *known = 0;
  return psx_slice_block_impl(ctx, block_pc, instruction_count, 0u);
}

#ifndef __cplusplus
#define psx_check_interrupts_at(ctx, next_pc) psx_check_interrupts_at_fast(ctx, next_pc)
#define psx_icache_fetch(ctx, pc) psx_icache_fetch_fast(ctx, pc)
#define psx_cyc_load_byte(ctx, address, rt, reg_mask) psx_cyc_load_byte_fast(ctx, address, rt, reg_mask)
#endif

/* ---- the tables the units export (types in core/psx_unit_tables.h) ---- */
extern const u16 k_psx_game_dispatch_index[];
extern const PsxGameDispatchEntry k_psx_game_dispatch[];
extern const PsxGameCodeRange k_psx_game_code_ranges[];
extern const PsxGameTables k_psx_game_tables;
extern const PsxEmbeddedExe k_psx_embedded_exe;

/* ---- registration of the units a program links ----
   The static initialiser of a linked unit records what it offers; the runtime
   finds backends, tables and the embedded program only here, so one runtime
   links with or without each unit. Each returns 1 when recorded, 0 when the
   record is missing, empty or its slot is taken. */
int psx_unit_register_bios_backend(const PsxBiosBackend *b);
int psx_unit_register_game_tables(const PsxGameTables *t);
int psx_unit_register_embedded_exe(const PsxEmbeddedExe *e);

#ifdef __cplusplus
}
#endif

#endif

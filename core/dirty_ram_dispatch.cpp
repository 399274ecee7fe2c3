#include "core/dirty_ram_dispatch.h"

#include <cstdlib>

#include "core/callret.h"
#include "core/cpu_exception.h"
#include "core/crash_trace.h"
#include "core/device_services.h"
#include "core/dirty_ram.h"
#include "core/dirty_ram_engine.h"
#include "core/dirty_ram_xprobe.h"
#include "core/fntrace.h"
#include "core/frame_counter.h"
#include "core/insn_log.h"
#include "core/interrupts.h"
#include "core/interpreter.h"
#include "core/memory.h"
#include "core/psx_bios_backend.h"
#include "core/psx_game_dispatch.h"
#include "core/psx_irq_check.h"
#include "core/psx_irq_check_diag.h"
#include "core/psx_lockstep.h"
#include "core/run_options.h"

/* transient: s_chain_target, the mixed depth, s_entry_polls (0 after a
   restore).
   run-time latch: s_limit, s_entry_poll; s_guard_tripped ends the run.
   diagnostics: the per-pc dispatch table s_pc_table, the counters, the block
   log and the mixed depth in g_dirty_dispatch_diag
   (core/dirty_ram_dispatch_diag.h); the instruction and flow logs and the
   freeze (core/insn_log.h). */
extern "C" {
PsxDirtyDispatchDiag g_dirty_dispatch_diag;
}

namespace {
PsxDirtyPcEntry s_pc_table[PSX_DIRTY_PC_TABLE];
u32 s_chain_target; /* where the last interpreter run ended: a dispatch there continues it */
int s_limit = -1;
int s_entry_poll = -1; /* run option dirty_entry_poll, latched */
u32 s_entry_polls;     /* entries without a deliverable interrupt */
bool s_guard_tripped;

u32 phys_of(u32 a) {
  u32 p = a & 0x1FFFFFFFu;
  if ((a & 0x1F800000u) == 0) p &= g_psx_mem.ram_mask;
  return p;
}

void recursion_guard() {
  const int limit = s_limit >= 0 ? s_limit : dirty_ram_recursion_limit();
  if (g_psx_dispatch.depth <= limit || s_guard_tripped) return;
  s_guard_tripped = true;
  psx_fatal_halt(
      "dispatch recursion guard tripped \xE2\x80\x94 runaway self-call (see dispatch_depth + dirty_block cycle for "
      "the recursing PC)");
}

/* Slots follow the address, so the entries of nearby code share a few host
   pages (a scattered slot costs a page fault per new pc); each megabyte
   starts elsewhere in the table, so RAM's second megabyte and the BIOS do
   not land on the first one's slots. */
PsxDirtyPcEntry *pc_entry(u32 p, bool claim) {
  const u32 home = (p >> 2) + (p >> 20) * 0x9E37u;
  for (u32 k = 0; k < 128; k++) {
    PsxDirtyPcEntry &e = s_pc_table[(home + k) % PSX_DIRTY_PC_TABLE];
    if (e.address == p) return &e;
    if (e.address == 0) {
      if (!claim) return nullptr;
      e.address = p;
      return &e;
    }
  }
  return nullptr;
}

void note_dispatch(CPUState *ctx, u32 target, u32 e) {
  if (PsxDirtyPcEntry *pe = pc_entry(e, e != 0)) {
    pe->dispatches++;
    if (target != s_chain_target) {
      pe->fresh++;
      u32 flag = 0;
      pe->resident_crc = psx_overlay_resident_crc_at(target, &flag);
      pe->resident = (u8)flag;
      pe->last_ra = ctx->gpr[31];
    }
  }
  if (e < g_psx_mem.ram_size) dirty_ram_mark_dispatch_pc(e, target);
}

/* The exception-return sentinel planted by exception entry. */
int sentinel(CPUState *ctx) {
  g_dirty_dispatch_diag.sentinel_reach++;
  if (!psx_get_in_exception()) g_irq_check_diag.sentinel_reach_traps++;
  ctx->pc = 0;
  if (psx_get_in_exception()) psx_exception_longjmp();
  return 1;
}

/* A clean RAM word outside the game text is adopted as code when it lies in
   an overlay zone and looks like an instruction. */
bool adopt_clean(u32 e) {
  if (e >= g_psx_mem.ram_size) return false;
  if (!(e >= g_dirty_ram.overlay_region_floor || (e >= 0x10000u && e < g_dirty_ram.text_image_lo))) return false;
  const u32 w = fetch_word(e);
  if (w == 0xFFFFFFFFu || w == 0xFFFFFFFDu || !dirty_ram_word_looks_decodable(w)) return false;
  dirty_ram_mark_executable_range(e, 4);
  return true;
}

/* A run that ended long after its last interrupt check checks once more, so
   long straight code still sees timers and VBlank. */
void end_pump(CPUState *ctx, u64 gap) {
  if (gap > g_dirty_dispatch_diag.pump_max_gap_insns) g_dirty_dispatch_diag.pump_max_gap_insns = gap;
  if (gap <= 4095) return;
  g_dirty_dispatch_diag.pump_count++;
  const u32 pc = ctx->pc;
  if (!pc) return;
  const u32 saved_site = g_irq_resume.pump_site;
  g_irq_resume.pump_site = 6;
  psx_check_interrupts_dispatch_entry(ctx, pc);
  g_irq_resume.pump_site = saved_site;
  if (ctx->pc == 0) ctx->pc = pc;
}

/* Interrupts at an interpreter entry outside handlers: checked whenever
   the check has work for the guest (an interrupt pending, a thread switch
   waiting, a software interrupt raised: what sends a block edge's check to
   the runtime) and this cycle has not been checked at the target, else on
   every 64th entry, for the host's own polls. The entries are no machine
   state (a restored machine enters its code from another host stack), so
   the count gates nothing the guest sees: it waits while a match's deferred
   VBlank work is due, which the guest's own checks run. true when the check
   took the flow elsewhere (a handler or a thread switch); ctx->pc is then
   where it goes. */
bool entry_poll_took_flow(CPUState *ctx, u32 target) {
  if (s_entry_poll < 0) s_entry_poll = psx_run_options()->dirty_entry_poll;
  if (!s_entry_poll || g_psx_exc.in_exception) return false;
  const bool guest_work = (g_psx_irq_pending | g_psx_irq_front.slow) || (ctx->cop0[PSX_COP0_CAUSE] & 0x300u);
  if (guest_work) {
    if (psx_interrupts_checked_at_current_cycle(target)) return false;
  } else if (g_psx_devices.gpu_vblank_present_pending() || ++s_entry_polls % 64u != 0) {
    return false;
  }
  ctx->pc = target;
  psx_check_interrupts_at(ctx, target);
  if (ctx->pc == 0 || ((ctx->pc ^ target) & 0x1FFFFFFFu) == 0) return false;
  return true;
}

int interpret(CPUState *ctx, u32 target, u32 stop_pc, u32 e, bool in_text) {
  u32 first = 0;
  if (!psx_interp_fetch(target, &first) || psx_interp_word_invalid(first)) return 0;
  note_dispatch(ctx, target, e);
  s_chain_target = 0;
  if (entry_poll_took_flow(ctx, target)) {
    g_dirty_dispatch_diag.blocks_run++;
    s_chain_target = ctx->pc;
    dirty_ram_ld_delay_flush(ctx->gpr);
    return 1;
  }
  const u32 *g = ctx->gpr;
  g_dirty_dispatch_diag.block_last = PsxDirtyBlockRecord{
      g_dirty_dispatch_diag.block_seq++, target, g[31], g[4], g[5], g[6], g[7], g[29], g[8], g[9], g[10],
      (u32)psx_machine_frame_count()};
  const u32 entry_s0 = g[16];
  InterpRun run{};
  run.pc = target;
  run.stop_pc = stop_pc;
  run.text_variant = in_text;
  run.kernel_entry = e <= 0xFFFFu;
  psx_interp_run(ctx, &run);
  g_dirty_dispatch_diag.blocks_run++;
  if (PsxDirtyPcEntry *pe = pc_entry(e, false)) pe->insns += run.count;
  ctx->pc = run.pc;
  dirty_ram_log_run(ctx, target, entry_s0, run.last_pc, run.transferred);
  if (run.exit == PSX_INTERP_EXIT_GUARD) {
    g_dirty_dispatch_diag.guard_yields++;
    g_interp.unsupported_pc = run.pc;
    g_interp.unsupported_insn = fetch_word(run.pc);
    g_interp.unsupported_reason = "instruction guard";
  }
  if (run.exit == PSX_INTERP_EXIT_SEQUENTIAL && psx_game_is_function_entry(run.pc)) g_dirty_dispatch_diag.native_handoffs++;
  s_chain_target = ctx->pc;
  if (ctx->pc == 0) g_dirty_dispatch_diag.pczero_count++;
  end_pump(ctx, run.since_check);
  return 1;
}

/* Everything but compiled game code: overlays, mods, the interpreter. */
__attribute__((noinline)) int dispatch_other(CPUState *ctx, u32 target, u32 stop_pc) {
  const u32 f = target & 0x1FFFFFFFu;
  const u32 e = phys_of(target);
  const bool in_text = psx_game_address_in_text(target) != 0;
  if (in_text)
    psx_segment_miss_note(target, psx_game_is_function_entry, ctx->gpr[31], ctx->gpr[29], (u32)psx_machine_frame_count());
  PsxOverlayRegs fp_in;
  const int fp = psx_overlay_fp_snap(ctx, target, &fp_in);
  if (fp) insn_freeze_arrival(ctx, target);
  if (psx_overlay_dispatch(ctx, target)) {
    if (fp) psx_overlay_fp_log(target, &fp_in, ctx, 1);
    return 1;
  }
  if (!dirty_ram_is_dirty(target) && !in_text && !adopt_clean(e)) return 0;
  if (target <= 0xFFFFu || f >= g_dirty_ram.overlay_region_floor || dirty_ram_is_dirty(target))
    g_dirty_dispatch_diag.window_dispatches++;
  g_interp.unsupported_seen = 0;
  if (g_psx_mod_function_entry_hooks && psx_mod_function_entry(ctx, target)) return 1;
  const int r = interpret(ctx, target, stop_pc, e, in_text);
  if (fp && r) psx_overlay_fp_log(target, &fp_in, ctx, 0);
  return r;
}

int dispatch_body(CPUState *ctx, u32 target, u32 stop_pc) {
  if (PSX_UNLIKELY(target == PSX_EXC_SENTINEL)) return sentinel(ctx);
  /* Misaligned targets are the dispatcher's fatal stop. */
  if (target & 3u) return 0;
  if (psx_game_dispatch_native(ctx, target)) return 1;
  return dispatch_other(ctx, target, stop_pc);
}
}  // namespace

extern "C" int dirty_ram_recursion_limit(void) {
  if (s_limit < 0) s_limit = psx_run_options()->recursion_limit;
  return s_limit;
}

extern "C" void dirty_ram_dispatch_reset(void) {
  s_limit = -1;
  s_entry_poll = -1;
  s_entry_polls = 0;
  s_guard_tripped = false;
  dirty_ram_xprobe_reset();
}

extern "C" int dirty_ram_dispatch(CPUState *ctx, u32 target, u32 stop_pc) {
  recursion_guard();
  if (PSX_UNLIKELY(g_callret.open)) callret_return(ctx, target, PSX_CALLRET_DISPATCHED);
  if (!g_fntrace.game_started) fntrace_maybe_mark_game_started(ctx, target);
  const int saved_active = g_interp.active, saved_phase = g_cpu_where.exec_phase;
  g_interp.active = 1;
  g_cpu_where.exec_phase = 1;
  const int r = dispatch_body(ctx, target, stop_pc);
  g_interp.active = saved_active;
  g_cpu_where.exec_phase = saved_phase;
  return r;
}

extern "C" void dirty_ram_irq_ambient_resync_after_restore(void) {
  s_entry_polls = 0;
  g_dirty_dispatch_diag.pump_max_gap_insns = 0;
}

extern "C" const PsxDirtyPcEntry *dirty_ram_pc_entry(u32 physical) {
  return pc_entry(physical, false);
}

extern "C" const PsxDirtyPcEntry *dirty_ram_pc_table(void) {
  return s_pc_table;
}

extern "C" void dirty_ram_unwind_reset(void) {
  g_interp.active = 0;
  g_interp.precise = 0;
  g_cpu_where.exec_phase = 0;
  g_dirty_dispatch_diag.mixed_depth = 0;
  dirty_ram_ld_delay_discard();
}

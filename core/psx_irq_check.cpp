#include "core/psx_irq_check.h"

#include <setjmp.h>

#include <cstdlib>
#include <cstring>

#include "core/device_services.h"
#include "core/dirty_ram.h"
#include "core/interpreter.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_bios_backend.h"
#include "core/psx_cycles.h"
#include "core/psx_fiber.h"
#include "core/psx_generated.h"
#include "core/psx_idle_exact.h"
#include "core/psx_idle_skip.h"
#include "core/psx_irq_check_diag.h"
#include "core/psx_irq_ctx.h"
#include "core/psx_lockstep.h"
#include "core/psx_poll_skip.h"
#include "core/psx_sched_escape.h"
#include "core/psx_state_request.h"
#include "core/psx_tcb_context.h"
#include "core/run_options.h"
#include "core/state.h"

extern "C" {
PsxIrqResume g_irq_resume;
PsxCpuException g_psx_exc;
PsxIrqCheckDiag g_irq_check_diag;
PsxIrqFront g_psx_irq_front;
}

/* state (section 20): s_cooldown_until, the deferred switch s_defer_*,
   s_last_check_cycle.
   derived: g_psx_irq_front.slow and g_psx_irq_front.budget (sync_slow);
   s_last_check_pc (latched again before every use, armed with the resume pc
   by a load); s_setjmp_epoch (keys native shadows to a handler frame).
   never set at a safe point (a handler's host frame cannot be saved):
   g_psx_exc (core/cpu_exception.h), s_nest_depth, s_exception_jmpbuf,
   s_owner_fiber, s_pending_longjmp, g_irq_resume.dirty_safe_pc; the compiled
   latch s_compiled_resume_pc is the resume pc itself.
   run-time latches: s_clear_latch_env, s_restore_policy, s_defer_switch_env.
   diagnostics (core/psx_irq_check_diag.h): the delivery, sentinel and async
   RFE counters, s_dispatch_count, s_total_checks, s_exception_entries,
   s_reentry_blocks, s_fast_exits (paces the debug-server poll only),
   s_last_gate. */
namespace {
constexpr u32 kSR = PSX_COP0_SR, kCAUSE = PSX_COP0_CAUSE, kEPC = PSX_COP0_EPC;
constexpr u32 kMaintenanceEvery = 16384;
constexpr u64 kNoCycle = ~0ull;

s32 s_nest_depth;
u32 s_pending_longjmp; /* the escape status waiting for the fiber that entered the handler */
u64 s_setjmp_epoch;    /* keys native shadows to a handler frame */
u64 s_cooldown_until;
u32 s_compiled_resume_pc;
u32 s_last_check_pc;
u64 s_last_check_cycle = kNoCycle;
jmp_buf *s_exception_jmpbuf;
PsxFiber *s_owner_fiber;
u32 s_defer_pending, s_defer_from, s_defer_target;
u32 s_dispatch_count;
u64 s_total_checks;
u64 s_exception_entries;
u64 s_reentry_blocks;
u32 s_fast_exits; /* checks the runtime found nothing to do in */
u16 s_last_gate;
/* Run options, latched at their first use after a reset. */
int s_clear_latch = -1;
int s_restore_policy = -2; /* -2 unread */
int s_defer_switch = -1;

bool clear_latch_on() {
  if (s_clear_latch < 0) s_clear_latch = psx_run_options()->exc_clear_resume_latch ? 1 : 0;
  return s_clear_latch != 0;
}

int restore_policy() {
  if (s_restore_policy == -2) {
    const int p = psx_run_options()->same_thread_restore;
    s_restore_policy = (p < -1 || p > 3) ? -1 : p;
  }
  return s_restore_policy;
}

bool defer_switch_on() {
  if (s_defer_switch < 0) s_defer_switch = psx_run_options()->defer_switch ? 1 : 0;
  return s_defer_switch != 0;
}

u32 latched_pc() {
  return g_irq_resume.dirty_safe_pc ? g_irq_resume.dirty_safe_pc : s_compiled_resume_pc;
}

void latch_check() {
  s_last_check_pc = latched_pc();
  s_last_check_cycle = psx_get_cycle_count();
}

/* Save states, rewind, netplay snapshots and the self-check poll here once
   they exist; the debug server is never started. */
void maintenance_polls(CPUState *, u32) {
  psx_debug_poll();
}

void count_fast_exit(CPUState *ctx) {
  if (++s_fast_exits % kMaintenanceEvery == 0) maintenance_polls(ctx, s_compiled_resume_pc);
}

/* The inline check of generated code ends by itself only while none holds:
   an interrupt pending, in a handler, a thread switch waiting, the idle skip
   or the exact wait skip of re-simulated frames watching, a state request
   waiting. Otherwise it may end the next kMaintenanceEvery checks. */
void sync_slow() {
  g_psx_irq_front.slow = g_psx_exc.in_exception | s_defer_pending | (g_idle_skip.enabled > 0 ? 4u : 0u) |
                         (psx_state_request_pending() ? 8u : 0u) | (psx_idle_exact_wanted() ? 16u : 0u);
  g_psx_irq_front.budget = (g_psx_irq_pending | g_psx_irq_front.slow) ? 0 : (s32)kMaintenanceEvery;
}

/* Nothing is pending: the idle skip may observe the guest here (and may
   advance time so far that an interrupt becomes pending). The exact skip of
   re-simulated frames latches nothing, as the quiet inline check would not. */
bool idle_observe(CPUState *ctx) {
  if (g_psx_irq_front.slow & 16u) {
    psx_idle_exact_note_check(ctx, latched_pc());
    return false;
  }
  if (g_idle_skip.enabled < 0) {
    psx_idle_skip_is_enabled();
    sync_slow();
  }
  if (g_idle_skip.enabled <= 0) return false;
  latch_check();
  psx_idle_note_check(ctx, s_last_check_pc);
  return g_psx_irq_pending != 0;
}

bool aligned_in_code(u32 pc) {
  if (pc & 3u) return false;
  const u32 p = pc & 0x1FFFFFFFu;
  if ((pc & 0x1F800000u) == 0 && p < memory_get_ram_bytes()) return true;
  return p >= 0x1FC00000u && p < 0x1FC00000u + PSX_BIOS_SIZE;
}

void gate(u16 code) {
  s_last_gate = code;
}

/* The exception vector at 0x80000080 loads the handler address into a
   register: LUI rX,hi then ADDIU/ORI rX,rX,lo. Anything else runs the vector
   itself. */
u32 handler_address(CPUState *ctx) {
  u32 &sr = ctx->cop0[kSR];
  if (sr & (1u << 22)) return 0xBFC00180u;
  const u32 w0 = ctx->read_word(0x80000080u), w1 = ctx->read_word(0x80000084u);
  const u32 rt0 = (w0 >> 16) & 31u, op1 = w1 >> 26, rs1 = (w1 >> 21) & 31u, rt1 = (w1 >> 16) & 31u;
  if ((w0 >> 26) != 0x0Fu || (op1 != 0x09u && op1 != 0x0Du) || rs1 != rt0 || rt1 != rt0) return 0x80000080u;
  const u32 lo = w1 & 0xFFFFu;
  const u32 handler = op1 == 0x09u ? (w0 << 16) + (u32)(s32)(s16)lo : (w0 << 16) | lo;
  if (rt1 != 0) ctx->gpr[rt1] = handler;
  return handler;
}

void escape(u32 status) {
  psx_overlay_escape_fixup(s_setjmp_epoch);
  PsxFiber *cur = psx_fiber_current();
  if (s_owner_fiber && cur && s_owner_fiber != cur) {
    s_pending_longjmp = status;
    psx_fiber_switch(s_owner_fiber);
    return;
  }
  if (s_exception_jmpbuf) longjmp(*s_exception_jmpbuf, (int)status);
}

u32 current_tcb(CPUState *ctx) {
  return psx_sched_current_tcb(ctx);
}

void perform_deferred_switch(CPUState *ctx) {
  if (!s_defer_pending || !psx_hle_scheduler_enabled()) return;
  if (!s_defer_from || !s_defer_target || current_tcb(ctx) != s_defer_from) {
    s_defer_pending = 0;
    sync_slow();
    return;
  }
  const u32 pc = s_last_check_pc;
  if (!pc || (pc & 3u) || !psx_is_dispatchable(pc)) return;
  s_defer_pending = 0;
  sync_slow();
  psx_sched_save_context(ctx, s_defer_from, pc);
  psx_sched_set_current_tcb(ctx, s_defer_target);
  s_compiled_resume_pc = 0;
  psx_scheduler_escape(PSX_ESC_SWITCH, s_defer_target, 0);
}

/* Runs the guest handler under the exception jump buffer; escapes out of it
   (RFE, traps) land here with status 1, a state load with status 2. The
   number of restarts after state loads. */
u32 run_handler(CPUState *ctx, u32 handler_in) {
  /* An escape out of the handler skips the restores of the interpreter runs
     inside it. */
  const int saved_phase = g_cpu_where.exec_phase, saved_active = g_interp.active, saved_precise = g_interp.precise;
  volatile u32 handler = handler_in, restarts = 0;
  jmp_buf buf;
  s_exception_jmpbuf = &buf;
  int status = setjmp(buf);
  while (status == 2) {
    /* A state was loaded inside the handler: restart at the restored pc. */
    g_psx_dispatch.depth = 0;
    handler = ctx->pc;
    restarts = restarts + 1;
    status = setjmp(buf);
  }
  if (status == 0)
    psx_dispatch(ctx, handler);
  else
    g_psx_dispatch.depth = 0;
  g_cpu_where.exec_phase = saved_phase;
  g_interp.active = saved_active;
  g_interp.precise = saved_precise;
  return restarts;
}

void deliver(CPUState *ctx) {
  u32 &sr = ctx->cop0[kSR];
  u32 &cause = ctx->cop0[kCAUSE];
  gate(0x100);
  const u32 pending = interrupts_get_i_stat() & interrupts_get_i_mask();
  g_irq_check_diag.irq_deliver++;
  if (pending & 1u) g_irq_check_diag.vblank_deliver++;
  if (pending & 4u) g_irq_check_diag.cdrom_deliver++;
  const u32 entry_istat = interrupts_get_i_stat();
  const u32 prev_in_exception = g_psx_exc.in_exception;

  s_nest_depth++;
  s_exception_entries++;
  ls_note_exception_entry();
  cause &= ~0x7Cu;
  g_psx_exc.in_exception = 1;
  sync_slow();
  psx_irq_refresh_cause_ip2();
  g_psx_exc.rfe_pending = 0;
  const u32 sr_before = sr;
  sr = (sr & ~0x3Fu) | ((sr << 2) & 0x3Cu);

  u32 candidate = latched_pc();
  if (!candidate && psx_scheduler_top_level_resume_active()) candidate = ctx->pc;
  u32 epc;
  if (candidate && aligned_in_code(candidate)) {
    epc = candidate;
    g_psx_exc.escape_reason = 0;
  } else {
    psx_host_write_word(PSX_EXC_SENTINEL, 0);
    epc = PSX_EXC_SENTINEL;
    g_psx_exc.escape_reason = 3;
  }
  ctx->cop0[kEPC] = epc;
  const u64 ctx_seq = psx_irqctx_enter(ctx, sr_before, candidate, epc);

  u32 saved_gpr[32];
  std::memcpy(saved_gpr, ctx->gpr, sizeof saved_gpr);
  const u32 saved_hi = ctx->hi, saved_lo = ctx->lo;
  const u32 entry_thread = current_tcb(ctx);

  const u32 handler = handler_address(ctx);

  PsxFiber *const outer_owner = s_owner_fiber;
  const u32 outer_pending = s_pending_longjmp;
  jmp_buf *const outer_buf = s_exception_jmpbuf;
  const s32 outer_depth = g_psx_dispatch.depth;
  const u32 outer_latch = g_irq_resume.dirty_safe_pc;
  s_owner_fiber = psx_fiber_current();
  s_pending_longjmp = 0;
  if (g_psx_dispatch.call_bail) g_psx_dispatch.bail_anomaly++;
  g_psx_dispatch.call_bail = 0;
  if (clear_latch_on()) g_irq_resume.dirty_safe_pc = 0;
  g_psx_dispatch.depth = 0;
  s_setjmp_epoch++;

  const u32 restarts = run_handler(ctx, handler);
  const u32 exit_pc = ctx->pc;

  s_owner_fiber = outer_owner;
  s_pending_longjmp = outer_pending;
  s_exception_jmpbuf = outer_buf;
  g_psx_dispatch.depth = outer_depth;
  g_irq_resume.dirty_safe_pc = outer_latch;

  const u32 exit_thread = current_tcb(ctx);
  const u32 reason = g_psx_exc.escape_reason;
  const bool same_thread = entry_thread != 0 && entry_thread == exit_thread;
  const bool exit_at_epc = ((ctx->pc ^ epc) & 0x1FFFFFFFu) == 0;
  bool restore;
  switch (restore_policy()) {
    case 0:
      restore = reason == 3;
      break;
    case 2:
      restore = reason == 3 || (exit_at_epc && same_thread);
      break;
    case 3:
      restore = reason == 3 || ((reason == 1 || reason == 2) && same_thread);
      break;
    default:
      if (psx_netplay_active())
        restore = reason == 3 || ((reason == 1 || reason == 2) && same_thread);
      else
        restore = reason == 3 || exit_at_epc;
      break;
  }
  if (epc == PSX_EXC_SENTINEL && same_thread && (reason == 1 || reason == 2)) {
    restore = true;
    if (!psx_scheduler_top_level_resume_active())
      ctx->pc = 0;
    else if (s_compiled_resume_pc)
      ctx->pc = s_compiled_resume_pc;
    else if (s_last_check_pc)
      ctx->pc = s_last_check_pc;
  }
  psx_irqctx_exit(ctx_seq, ctx, exit_pc, reason, same_thread, restore, saved_gpr, restarts);
  if (restore) {
    std::memcpy(ctx->gpr, saved_gpr, sizeof saved_gpr);
    ctx->hi = saved_hi;
    ctx->lo = saved_lo;
  }

  g_psx_exc.rfe_pending = 0;
  g_psx_exc.escape_reason = 0;
  if (!(sr & 1u)) sr = (sr & ~0x3Fu) | ((sr >> 2) & 0x0Fu);
  g_psx_exc.in_exception = prev_in_exception;
  sync_slow();
  if (s_nest_depth > 0) s_nest_depth--;

  const u32 istat = interrupts_get_i_stat();
  const u64 now = psx_get_cycle_count();
  if ((istat & interrupts_get_i_mask()) && istat == entry_istat)
    s_cooldown_until = now + 8192;
  else if (((entry_istat & 0x80u) && !(istat & 0x80u)) || (istat & interrupts_get_i_mask() & 0x80u))
    s_cooldown_until = 0;
  else
    s_cooldown_until = now + 128;

  if (prev_in_exception || !psx_hle_scheduler_enabled()) return;
  if (!entry_thread || !exit_thread || entry_thread == exit_thread) return;
  if (ctx->read_word(exit_thread) != PSX_TCB_IN_USE) return;
  if (psx_overlay_native_thread_switch_bail()) return;
  const bool epc_bad = epc == 0 || (epc & 3u) || epc == PSX_EXC_SENTINEL;
  if (!defer_switch_on() || (epc & 0x1FFFFFFFu) < 0x10000u ||
      (g_psx_dispatch.depth == 0 && psx_overlay_unit_depth() == 0) || epc_bad) {
    s_compiled_resume_pc = 0;
    psx_scheduler_escape(PSX_ESC_SWITCH, exit_thread, 0);
  }
  std::memcpy(ctx->gpr, saved_gpr, sizeof saved_gpr);
  ctx->hi = saved_hi;
  ctx->lo = saved_lo;
  sr = sr_before;
  ctx->pc = epc;
  psx_sched_set_current_tcb(ctx, entry_thread);
  s_defer_from = entry_thread;
  s_defer_target = exit_thread;
  s_defer_pending = 1;
  sync_slow();
  s_compiled_resume_pc = 0;
}

void evaluate(CPUState *ctx) {
  const u32 sr = ctx->cop0[kSR];
  const u32 pending = interrupts_get_i_stat() & interrupts_get_i_mask();
  const u32 swint = sr & ctx->cop0[kCAUSE] & 0x300u;
  if (!pending && !swint) {
    gate(0);
    return;
  }
  if (g_psx_exc.in_exception) {
    if (s_nest_depth >= 2 || g_psx_exc.rfe_pending || g_psx_exc.escape_reason || !(sr & 1u)) {
      gate(0x201);
      s_reentry_blocks++;
      return;
    }
  }
  if (s_cooldown_until) {
    if (psx_get_cycle_count() < s_cooldown_until) {
      gate(0x202);
      return;
    }
    s_cooldown_until = 0;
  }
  if (!g_psx_exc.in_exception && !(sr & 1u)) {
    gate(0x203);
    return;
  }
  if ((pending && (sr & 0x400u)) || swint) {
    deliver(ctx);
    return;
  }
  gate(0x204);
}

/* A state request runs where the CPU record is complete: a block edge's
   check outside handlers, with a code address to resume at and no load of
   the interpreter's single steps still in its delay slot. */
void state_safe_point(CPUState *ctx) {
  const u32 pc = s_compiled_resume_pc;
  if (g_psx_cyc.render_pass_active || g_psx_exc.in_exception || g_irq_resume.dirty_safe_pc || !pc || (pc & 3u) ||
      !psx_is_dispatchable(pc))
    return;
  LoadDelayState ld;
  dirty_ram_ld_delay_save(&ld);
  if (ld.armed) return;
  psx_cyc_batch_flush();
  psx_safe_point_run(ctx, pc);
}

bool s_check_restored;

void visit_check(PsxStateVisitor *v) {
  psx_state_u64(v, &s_cooldown_until);
  psx_state_u32_below(v, &s_defer_pending, 2, "defer_pending");
  psx_state_u32(v, &s_defer_from);
  psx_state_u32(v, &s_defer_target);
  psx_state_u64(v, &s_last_check_cycle);
  if (psx_state_loading(v)) s_check_restored = true;
}

const PsxStateSection kCheck = {PSX_STATE_ID_IRQ_CHECK, "irq_check", 1, 1, visit_check, nullptr};

void counted_check(CPUState *ctx) {
  latch_check();
  if (++s_total_checks % kMaintenanceEvery == 0) psx_debug_poll();
  interrupts_note_sio_progress();
  if (!g_psx_exc.in_exception) {
    interrupts_service_scheduled_events();
    maintenance_polls(ctx, s_last_check_pc);
    perform_deferred_switch(ctx);
    s_dispatch_count++;
  }
}

void check(CPUState *ctx) {
  /* With nothing pending a spent budget means the inline check ended that
     many checks by itself: their maintenance is due. */
  if (g_psx_irq_front.budget <= 0 && !(g_psx_irq_pending | g_psx_irq_front.slow))
    maintenance_polls(ctx, s_compiled_resume_pc);
  sync_slow();
  if (g_psx_cyc.render_pass_active) return;
  /* Netplay defers the host's VBlank work to a check: a point of the guest's
     own code, the same on every seat. */
  if (g_psx_devices.gpu_vblank_present_pending()) g_psx_devices.gpu_vblank_flush_present();
  psx_cyc_batch_flush();
  const u32 sr = ctx->cop0[kSR];
  /* Common case at a block edge: nothing pending at all. */
  if (PSX_LIKELY(!g_psx_exc.in_exception && !s_defer_pending && !g_psx_irq_pending &&
                 !(sr & ctx->cop0[kCAUSE] & 0x300u))) {
    if (!idle_observe(ctx)) {
      count_fast_exit(ctx);
      return;
    }
  }
  if (g_psx_exc.in_exception) {
    if (!(sr & 1u)) return;
    counted_check(ctx);
    evaluate(ctx);
    return;
  }
  const u32 pending = g_psx_irq_pending;
  if (!s_defer_pending) {
    if (pending && (sr & 0x401u) != 0x401u) {
      count_fast_exit(ctx);
      return;
    }
    const u32 swint = sr & ctx->cop0[kCAUSE] & 0x300u;
    if (!pending && !swint) {
      count_fast_exit(ctx);
      return;
    }
    if (pending) {
      latch_check();
      if (++s_total_checks % kMaintenanceEvery == 0) {
        maintenance_polls(ctx, s_last_check_pc);
        psx_debug_poll();
      }
      evaluate(ctx);
      return;
    }
  }
  counted_check(ctx);
  evaluate(ctx);
}
}  // namespace

/* A state request is taken when the check is done: a handler it delivered
   has returned and the guest is about to continue at the resume pc. */
extern "C" void psx_check_interrupts(CPUState *ctx) {
  check(ctx);
  if (PSX_UNLIKELY(psx_state_request_pending())) state_safe_point(ctx);
}

extern "C" void psx_irq_check_sync_slow(void) {
  sync_slow();
}

extern "C" void psx_check_interrupts_at(CPUState *ctx, u32 resume_pc) {
  const u32 saved = s_compiled_resume_pc;
  s_compiled_resume_pc = resume_pc;
  psx_check_interrupts(ctx);
  s_compiled_resume_pc = saved;
}

extern "C" int psx_interrupts_checked_at_current_cycle(u32 pc) {
  return s_last_check_cycle == psx_get_cycle_count() && ((s_last_check_pc ^ pc) & 0x1FFFFFFFu) == 0;
}

/* Every game-function entry passes here: the inline front of generated code
   ends it as a block edge would. */
extern "C" void psx_check_interrupts_dispatch_entry(CPUState *ctx, u32 pc) {
  if (psx_check_interrupts_quiet(ctx) || psx_interrupts_checked_at_current_cycle(pc)) return;
  psx_check_interrupts_at(ctx, pc);
}

extern "C" int psx_interrupt_delivery_needed(CPUState *ctx) {
  if (g_psx_cyc.render_pass_active) return 0;
  if (s_defer_pending) return 1;
  if (!(interrupts_get_i_stat() & interrupts_get_i_mask())) return 0;
  if ((ctx->cop0[kSR] & 0x401u) != 0x401u) return 0;
  if (s_cooldown_until && psx_get_cycle_count() < s_cooldown_until) return 0;
  if (g_psx_exc.in_exception && (s_nest_depth > 1 || g_psx_exc.rfe_pending || g_psx_exc.escape_reason)) return 0;
  return 1;
}

extern "C" u32 psx_rfe_mark_escape(void) {
  if (!g_psx_exc.in_exception) return 0;
  g_psx_exc.rfe_pending = 1;
  if (g_psx_exc.escape_reason != 3) g_psx_exc.escape_reason = 1;
  return 1;
}

extern "C" void psx_rfe_escape_check(CPUState *ctx) {
  if (!g_psx_exc.rfe_pending || !g_psx_exc.in_exception || ctx->pc == PSX_EXC_SENTINEL) return;
  if (s_owner_fiber && psx_fiber_current() && s_owner_fiber != psx_fiber_current()) return;
  g_psx_exc.rfe_pending = 0;
  if (g_psx_exc.escape_reason == 3) g_psx_exc.escape_reason = 1;
  psx_overlay_escape_fixup(s_setjmp_epoch);
  if (s_exception_jmpbuf) longjmp(*s_exception_jmpbuf, 1);
}

extern "C" void psx_exception_longjmp(void) {
  escape(1);
  std::abort();
}

extern "C" void psx_restore_state_escape(void) {
  if (g_psx_exc.in_exception) escape(2);
}

extern "C" void psx_irq_escape_thread_switch(void) {
  g_psx_exc.escape_reason = 2;
  g_psx_exc.rfe_pending = 0;
  psx_exception_longjmp();
}

extern "C" u32 psx_irq_take_pending_longjmp_for_current(void) {
  if (!s_pending_longjmp || s_owner_fiber != psx_fiber_current()) return 0;
  const u32 s = s_pending_longjmp;
  s_pending_longjmp = 0;
  return s;
}

extern "C" void psx_irq_exception_longjmp_now(u32 status) {
  psx_overlay_escape_fixup(s_setjmp_epoch);
  if (s_exception_jmpbuf) longjmp(*s_exception_jmpbuf, (int)status);
  std::abort();
}

extern "C" u32 psx_last_irq_check_pc(void) {
  return s_last_check_pc;
}
extern "C" u32 psx_compiled_irq_resume_pc(void) {
  return s_compiled_resume_pc;
}
extern "C" u64 psx_last_irq_check_cycle(void) {
  return s_last_check_cycle;
}
extern "C" u64 psx_interrupt_total_checks(void) {
  return s_total_checks;
}
extern "C" u64 psx_exception_setjmp_epoch(void) {
  return s_setjmp_epoch;
}

extern "C" void psx_irq_clear_resume_latches(void) {
  s_compiled_resume_pc = 0;
  s_last_check_pc = 0;
  s_last_check_cycle = kNoCycle;
}

extern "C" void psx_irq_arm_compiled_resume_pc(u32 pc) {
  if (pc == 0 || (pc & 3u)) return;
  s_compiled_resume_pc = pc;
  s_last_check_pc = pc;
}

extern "C" void psx_get_freeze_diag(u64 *total_checks, u32 *dispatch_count, u32 *in_exception, u64 *cooldown_left,
                                    u64 *exception_entries, u64 *reentry_blocks) {
  const u64 now = psx_get_cycle_count();
  if (total_checks) *total_checks = s_total_checks;
  if (dispatch_count) *dispatch_count = s_dispatch_count;
  if (in_exception) *in_exception = g_psx_exc.in_exception;
  if (cooldown_left) *cooldown_left = s_cooldown_until > now ? s_cooldown_until - now : 0;
  if (exception_entries) *exception_entries = s_exception_entries;
  if (reentry_blocks) *reentry_blocks = s_reentry_blocks;
}

extern "C" void psx_irq_reset_frame_dispatch_count(void) {
  s_dispatch_count = 0;
}

extern "C" void psx_irq_check_resync(void) {
  g_psx_exc.in_exception = 0;
  s_nest_depth = 0;
  s_dispatch_count = 0;
  /* A restore that carried this module's section keeps what it restored. */
  if (!s_check_restored) {
    s_cooldown_until = 0;
    s_defer_pending = s_defer_from = s_defer_target = 0;
    s_last_check_cycle = kNoCycle;
  }
  s_check_restored = false;
  s_last_check_pc = 0;
  sync_slow();
  g_psx_exc.escape_reason = 0;
  g_psx_exc.rfe_pending = 0;
  s_compiled_resume_pc = 0;
  s_total_checks = 0;
  s_fast_exits = 0;
  g_irq_resume.dirty_safe_pc = 0;
}

extern "C" void psx_irq_check_link(void) {
  static const PsxIrqCpuLink kLink = {psx_irq_check_reset, psx_irq_check_resync, psx_irq_check_sync_slow,
                                      psx_get_in_exception, psx_irq_reset_frame_dispatch_count};
  interrupts_link_cpu(&kLink);
}

extern "C" void psx_irq_check_reset(void) {
  s_clear_latch = -1;
  s_restore_policy = -2;
  s_defer_switch = -1;
  psx_idle_skip_reset();
  psx_poll_skip_reset();
  psx_idle_exact_forget();
  psx_idle_skip_is_enabled();
  psx_irq_check_resync();
  g_psx_dispatch.depth = 0;
  s_exception_entries = 0;
  s_reentry_blocks = 0;
  s_exception_jmpbuf = nullptr;
  s_owner_fiber = nullptr;
  s_pending_longjmp = 0;
  psx_state_register(&kCheck);
}

/*
 * Runs the guest from one loop and switches BIOS threads beneath it. Each pass takes a start
 * address from the pending escape, the current TCB or the CPU record, dispatches it, and on return
 * decides whether to go round again. Guest code leaves early by recording an escape in
 * g_sched_loop and jumping to the landing that psx_scheduler_run has set. A thread change saves an
 * in-use thread's registers in its TCB, then either escapes to the loop or switches to the host
 * fiber that s_slots holds for the target.
 */
#include "core/psx_scheduler.h"

#include <cstdio>
#include <cstdlib>

#include "core/crash_trace.h"
#include "core/data_shards.h"
#include "core/device_services.h"
#include "core/dirty_ram_dispatch.h"
#include "core/fntrace.h"
#include "core/interrupts.h"
#include "core/psx_bios_backend.h"
#include "core/psx_cycles.h"
#include "core/psx_exit_port.h"
#include "core/psx_fiber.h"
#include "core/psx_game_image.h"
#include "core/psx_irq_check.h"
#include "core/psx_precise_slice.h"
#include "core/psx_run_digest.h"
#include "core/run_options.h"

/* state: none of its own; the guest threads live in guest RAM (TCBs).
   transient (settled at every safe point): g_sched_loop's escape
   (core/psx_sched_escape.h), s_return_tcb.
   host run loop: g_sched_loop's landing and in_run, s_lobby_request,
   s_slots / s_main_fiber (fiber mode, which cannot be saved); the run loop's
   resume mode g_sched_loop.top_level_resume is set by every state load.
   configuration: s_stack_bytes (the thread-switch mode is
   core/psx_sched_escape.h's).
   diagnostics: s_pc0_reason, s_exit_pc. */

namespace {
constexpr u32 kSR = PSX_COP0_SR, kCAUSE = PSX_COP0_CAUSE, kEPC = PSX_COP0_EPC;

u32 s_pc0_reason;
u32 s_exit_pc;
u32 s_return_tcb;     /* the thread an HLE switch left, made current again when the run ends */
int s_lobby_request;  /* a return to the lobby was asked for */
size_t s_stack_bytes; /* 0 unread */

// Ties a guest thread to the host fiber it runs on. return_fiber and return_tcb name the thread
// that last switched to it, which gets control when this one's dispatch returns.
struct FiberSlot {
  u32 tcb;
  PsxFiber *fiber;
  PsxFiber *return_fiber;
  u32 return_tcb;
  CPUState *ctx;
  bool in_use;
  bool owned;
  bool finished;
};
FiberSlot s_slots[PSX_FIBER_SLOTS];
PsxFiber *s_main_fiber;

u32 tcb_status(CPUState *ctx, u32 tcb) {
  return ctx->read_word(tcb);
}

void thread_fiber_entry(void *arg);

FiberSlot *slot_for(u32 tcb) {
  for (FiberSlot &s : s_slots)
    if (s.in_use && s.tcb == tcb) return &s;
  return nullptr;
}

// The slot comes back cleared but still not in use: the caller must set in_use before the next
// call, or it gets the same slot again.
FiberSlot *free_slot() {
  for (FiberSlot &s : s_slots)
    if (!s.in_use) {
      s = FiberSlot{};
      return &s;
    }
  trap_crash("BIOS thread fiber table full");
}

void create_fiber(FiberSlot *s, u32 tcb, CPUState *ctx) {
  s->tcb = tcb;
  s->ctx = ctx;
  s->return_fiber = nullptr;
  s->return_tcb = 0;
  s->owned = true;
  s->finished = false;
  s->in_use = true;
  s->fiber = psx_fiber_create(psx_fiber_stack_bytes(), thread_fiber_entry, s);
  if (!s->fiber) trap_crash("psx_fiber_create failed for BIOS thread");
}

void thread_fiber_entry(void *arg) {
  FiberSlot *slot = static_cast<FiberSlot *>(arg);
  CPUState *ctx = slot->ctx;
  psx_sched_set_current_tcb(ctx, slot->tcb);
  const u32 r = psx_restore_context_from_tcb(ctx, slot->tcb);
  s_pc0_reason = 0;
  // A TCB with resume address 0 has nothing to run, so the thread counts as finished at once.
  if (r) psx_dispatch(ctx, r);
  // A fiber cannot free the stack it stands on, so it only marks itself; the next switch to this
  // TCB destroys it and builds a new one.
  slot->finished = true;
  if (slot->return_fiber) {
    if (psx_sched_tcb_valid(ctx, slot->return_tcb)) {
      psx_sched_set_current_tcb(ctx, slot->return_tcb);
      psx_restore_context_from_tcb(ctx, slot->return_tcb);
    }
    psx_fiber_switch(slot->return_fiber);
  }
  trap_crash("BIOS thread fiber returned with no scheduler target");
}

int change_thread_fibers(CPUState *ctx, u32 cur, u32 target) {
  if (!psx_sched_tcb_valid(ctx, cur) || !psx_sched_tcb_valid(ctx, target)) return psx_sched_resume_current(ctx);
  if (target == cur) {
    s_pc0_reason = 1;
    ctx->pc = 0;
    return 0;
  }
  // Asked before any slot or TCB is changed, since a result of 1 leaves the switch undone.
  if (psx_overlay_native_thread_switch_bail()) return 1;
  if (!s_main_fiber) {
    s_main_fiber = psx_fiber_convert_thread();
    if (!s_main_fiber) trap_crash("psx_fiber_convert_thread failed");
  }
  PsxFiber *running = psx_fiber_current();
  FiberSlot *out = slot_for(cur);
  if (!out) out = free_slot();
  out->tcb = cur;
  out->fiber = running;
  out->ctx = ctx;
  out->in_use = true;
  out->owned = running != s_main_fiber;
  out->finished = false;
  bool saved = false;
  // Only a thread in use has its registers saved. One already freed is marked finished, so a later
  // switch to its TCB starts a fresh fiber instead of going back into this one.
  const u32 st = tcb_status(ctx, cur);
  if (st == PSX_TCB_IN_USE) {
    psx_save_context_to_tcb(ctx, cur, ctx->gpr[31]);
    saved = true;
  } else if (st == PSX_TCB_FREE) {
    out->finished = true;
  }
  if (tcb_status(ctx, target) != PSX_TCB_IN_USE) return psx_sched_resume_current(ctx);
  FiberSlot *in = slot_for(target);
  if (!in) {
    in = free_slot();
    create_fiber(in, target, ctx);
  } else if (!in->fiber) {
    create_fiber(in, target, ctx);
  } else if (in->finished) {
    if (in->owned && in->fiber != running) psx_fiber_destroy(in->fiber);
    create_fiber(in, target, ctx);
  }
  // Written at every switch, so a thread that ends goes back to whoever entered it last: after A
  // to B, then C to B, the end of B resumes C.
  in->return_tcb = cur;
  in->return_fiber = out->fiber;
  psx_sched_set_current_tcb(ctx, target);
  psx_restore_context_from_tcb(ctx, target);
  psx_fiber_switch(in->fiber);
  /* Switched back to this thread. */
  if (saved && psx_sched_tcb_valid(ctx, cur)) {
    // saved is a local on this fiber's stack, so it still holds the answer from before the switch.
    // The CPU record has served other threads meanwhile and is loaded again from the TCB.
    psx_sched_set_current_tcb(ctx, cur);
    psx_restore_context_from_tcb(ctx, cur);
  }
  if (u32 status = psx_irq_take_pending_longjmp_for_current()) {
    psx_overlay_scheduler_escape_fixup();
    psx_irq_exception_longjmp_now(status);
  }
  s_pc0_reason = 2;
  ctx->pc = 0;
  return 0;
}

int change_thread_hle(CPUState *ctx, u32 cur, u32 target) {
  if (!psx_sched_tcb_valid(ctx, cur) || !psx_sched_tcb_valid(ctx, target)) return psx_sched_resume_current(ctx);
  if (target == cur) return 0;
  if (tcb_status(ctx, target) != PSX_TCB_IN_USE) return psx_sched_resume_current(ctx);
  if (psx_overlay_native_thread_switch_bail()) return 1;
  if (tcb_status(ctx, cur) == PSX_TCB_IN_USE) psx_save_context_to_tcb(ctx, cur, ctx->gpr[31]);
  // The run loop does not read the escape's target_tcb but starts the current TCB, so the target
  // must be made current before the jump.
  psx_sched_set_current_tcb(ctx, target);
  s_return_tcb = cur;
  psx_scheduler_escape(PSX_ESC_SWITCH, target, 0);
}

// The long jump skips the exit code of the frames it drops, so the depth and cycle bookkeeping is
// set back to zero here.
void unwind_reset() {
  psx_overlay_scheduler_escape_fixup();
  g_psx_dispatch.depth = 0;
  g_psx_dispatch.call_bail = 0;
  psx_in_device_service = 0;
  psx_overlay_unit_depth_set(0);
  if (g_psx_cyc.local_acc) *g_psx_cyc.local_acc = 0;
  g_psx_cyc.local_acc = nullptr;
  g_psx_cyc.bb_defer = 0;
  psx_cyc_mode_refresh();
  g_psx_cyc.batch = 0;
  g_psx_cyc.batch_limit = 0;
  dirty_ram_unwind_reset();
}
}  // namespace

extern "C" u32 psx_pc0_reason(void) {
  return s_pc0_reason;
}
extern "C" void psx_pc0_reason_set(u32 reason) {
  s_pc0_reason = reason;
}

extern "C" int psx_is_dispatchable(u32 pc) {
  return pc != 0 && pc != PSX_EXC_SENTINEL;
}

extern "C" int psx_sched_resume_current(CPUState *ctx) {
  const u32 cur = psx_sched_current_tcb(ctx);
  u32 &sr = ctx->cop0[kSR];
  if (cur) {
    // Register 0 is constant and is skipped. Register r sits at 8 + 4r, so r31 is at 84h, just
    // below the resume address at 88h.
    for (u32 r = 1; r < 32; r++) ctx->gpr[r] = ctx->read_word(cur + 8 + 4 * r);
    ctx->hi = ctx->read_word(cur + 0x8C);
    ctx->lo = ctx->read_word(cur + 0x90);
    const u32 v = ctx->read_word(cur + 0x94);
    // Moves the mode bits as RFE does, each KU/IE pair down one place, and here the oldest pair
    // becomes 0. A saved 404h gives 401h, which turns interrupts on again.
    sr = (v & ~0x3Fu) | ((v >> 2) & 0xFu);
    ctx->pc = ctx->read_word(cur + 0x88);
    if (psx_get_in_exception()) psx_irq_escape_thread_switch();
    return 1;
  }
  sr = (sr & ~0xFu) | ((sr >> 2) & 0xFu);
  ctx->pc = ctx->cop0[kEPC];
  return 1;
}

extern "C" int psx_change_thread(CPUState *ctx, u32 target) {
  const u32 cur = psx_sched_current_tcb(ctx);
  if (psx_get_in_exception()) return psx_sched_resume_current(ctx);
  // Noted before the switch because an HLE switch leaves by long jump and does not return here.
  if (g_ds.recording && target != cur) ds_note_thread_switch();
  return psx_hle_scheduler_enabled() ? change_thread_hle(ctx, cur, target) : change_thread_fibers(ctx, cur, target);
}

namespace {
/* The exit port's store ends a run in progress. */
void leave_run_at_exit() {
  if (g_sched_loop.in_run) psx_scheduler_escape(PSX_ESC_ENDED, 0, 0);
}
}  // namespace

extern "C" void psx_scheduler_reset(void) {
  psx_exit_port_set_stop(leave_run_at_exit);
  // psx_fiber_current is asked only once the host thread has been converted. The fiber this runs
  // on is spared, since destroying it would free the stack in use.
  const PsxFiber *running = s_main_fiber ? psx_fiber_current() : nullptr;
  for (FiberSlot &s : s_slots) {
    if (s.in_use && s.owned && s.fiber && s.fiber != running) psx_fiber_destroy(s.fiber);
    s = FiberSlot{};
  }
  psx_sched_escape_reset();
  psx_tcb_context_reset();
  s_stack_bytes = 0;
  s_exit_pc = 0;
  s_return_tcb = 0;
  s_lobby_request = 0;
  s_pc0_reason = 0;
}

extern "C" size_t psx_fiber_stack_bytes(void) {
  if (!s_stack_bytes) s_stack_bytes = (size_t)psx_run_options()->fiber_stack_kb * 1024u;
  return s_stack_bytes;
}

extern "C" void psx_scheduler_run(CPUState *ctx) {
  if (!psx_bios_active) trap_crash("scheduler: no active BIOS backend");
  psx_game_image_configure();
  psx_precise_slice_init();
  g_sched_loop.in_run = 1;
  g_sched_loop.escape.kind = PSX_ESC_NONE;
  // Every escape lands here and goes on into the loop. Its reason is read from the global record,
  // because locals changed after setjmp cannot be relied on after the jump.
  if (setjmp(g_sched_loop.landing) != 0) unwind_reset();
  for (;;) {
    u32 target;
    const u32 kind = g_sched_loop.escape.kind;
    if (kind == PSX_ESC_ENDED || kind == PSX_ESC_LOBBY) {
      g_sched_loop.in_run = 0;
      psx_run_digest_report_stopped(ctx);
      return;
    }
    if (kind == PSX_ESC_FATAL) {
      g_sched_loop.in_run = 0;
      trap_crash("scheduler: structured FATAL escape");
    }
    if (kind == PSX_ESC_RESUME_AT && g_sched_loop.escape.resume) {
      g_sched_loop.escape.kind = PSX_ESC_NONE;
      target = g_sched_loop.escape.resume;
      ctx->pc = target;
      psx_irq_arm_compiled_resume_pc(target);
    } else {
      const u32 cur = psx_sched_current_tcb(ctx);
      if (psx_sched_tcb_valid(ctx, cur)) {
        target = psx_restore_context_from_tcb(ctx, cur);
        if (!psx_is_dispatchable(target)) {
          char note[160];
          std::snprintf(note, sizeof note, "scheduler: TCB 0x%08X has non-dispatchable resume PC 0x%08X", cur, target);
          trap_crash(note);
        }
        g_sched_loop.escape.kind = PSX_ESC_NONE;
        ctx->pc = target;
      } else {
        g_sched_loop.escape.kind = PSX_ESC_NONE;
        // With no valid TCB, as when the kernel's table words at 110h and 114h are still 0, the
        // run starts from the record's own pc.
        target = ctx->pc;
      }
    }
    psx_dispatch(ctx, target);

    // Reached only when the dispatch returns by itself. After an HLE switch, a thread that ends
    // hands over to the one it was entered from; clearing s_return_tcb makes this happen once per
    // switch.
    const u32 ret = s_return_tcb;
    if (ret && psx_sched_tcb_valid(ctx, ret) && ret != psx_sched_current_tcb(ctx)) {
      psx_sched_set_current_tcb(ctx, ret);
      s_return_tcb = 0;
      g_sched_loop.escape.kind = PSX_ESC_SWITCH;
      continue;
    }
    u32 pc = 0;
    if (psx_netplay_recover_null_pc(ctx, &pc) && pc) {
      g_sched_loop.escape = PsxSchedEscape{PSX_ESC_RESUME_AT, 0, pc};
      continue;
    }
    g_sched_loop.escape.kind = PSX_ESC_ENDED;
    g_sched_loop.in_run = 0;
    s_exit_pc = ctx->pc;
    /* Guest code that ends before any game code ran is a broken boot, not an exit. */
    if (!fntrace_is_game_started()) {
      char note[128];
      std::snprintf(note, sizeof note, "scheduler: top-level dispatch ended at PC 0x%08X before the game started",
                    ctx->pc);
      trap_crash(note);
    }
    psx_run_digest_report(ctx);
    return;
  }
}

extern "C" u32 psx_scheduler_exit_pc(void) {
  return s_exit_pc;
}

// Must be called from under psx_scheduler_run, whose landing the final jump uses.
extern "C" void psx_scheduler_resume_at(u32 pc) {
  if (!psx_is_dispatchable(pc)) {
    char note[96];
    std::snprintf(note, sizeof note, "savestate restore: non-dispatchable resume PC 0x%08X", pc);
    trap_crash(note);
  }
  g_sched_loop.top_level_resume = 1;
  psx_irq_arm_compiled_resume_pc(pc);
  psx_scheduler_escape(PSX_ESC_RESUME_AT, 0, pc);
}

extern "C" void psx_request_return_to_lobby(void) {
  // Set before the jump, which does not return; outside a run the flag alone keeps the request
  // until it is cleared.
  s_lobby_request = 1;
  if (g_sched_loop.in_run) psx_scheduler_escape(PSX_ESC_LOBBY, 0, 0);
}

extern "C" int psx_return_to_lobby_requested(void) {
  return s_lobby_request;
}
extern "C" void psx_clear_return_to_lobby(void) {
  s_lobby_request = 0;
}

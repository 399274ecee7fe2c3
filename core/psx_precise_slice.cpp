// Precise slices: generated code checks interrupts only at block edges, so a
// generated game block that an interrupt or a device event falls inside runs
// under the interpreter instead, with an interrupt test between instructions.
#include "core/psx_precise_slice.h"

#include <cstdlib>

#include "core/dirty_ram.h"
#include "core/interpreter.h"
#include "core/interrupts.h"
#include "core/psx_bios_backend.h"
#include "core/psx_cyc_inline.h"
#include "core/psx_irq_check.h"
#include "core/psx_irq_check_diag.h"
#include "core/run_options.h"

/* run-time latches: s_always, s_margin.
   diagnostics: s_diag. */
namespace {
PsxSliceDiag s_diag;
constexpr u32 kSR = PSX_COP0_SR, kCAUSE = PSX_COP0_CAUSE;
constexpr u32 kSliceGuard = 200000;
constexpr u32 kPumpSite = 7;

// -1 means the options have not been read yet; s_margin holds their value only once this is 0 or
// 1.
int s_always = -1;
u32 s_margin;

void read_tunables() {
  if (s_always >= 0) return;
  s_always = psx_run_options()->precise_always ? 1 : 0;
  s_margin = psx_run_options()->precise_margin;
}

// Needs SR bit 0 set, no exception in progress, and either SR bit 10 or an enabled software bit.
// SR 0x401 with an unmasked I_STAT bit gives true, SR 0x001 with the same bit false; CAUSE 0x100
// with SR 0x101 gives true with no I_STAT bit at all.
bool deliverable(const CPUState *ctx) {
  const u32 sr = ctx->cop0[kSR];
  const u32 software = ctx->cop0[kCAUSE] & sr & 0x300u;
  const bool pending = (interrupts_get_i_stat() & interrupts_get_i_mask()) != 0 || software;
  return pending && !psx_get_in_exception() && (sr & 1u) && ((sr & 0x400u) || software);
}

/* The slice ends where the dispatcher can take over. */
bool dispatchable(u32 pc) {
  return !psx_game_address_in_text(pc) || dirty_ram_is_dirty(pc) || psx_game_is_function_entry(pc);
}

void deliver(CPUState *ctx, u32 pc, u32 count) {
  ctx->pc = pc;
  // Copied before psx_check_interrupts runs, since the check may change these values; the
  // diagnostics keep the state that led to the delivery.
  s_diag.irq_last_committed_pc = psx_last_irq_check_pc();
  s_diag.irq_i_stat = interrupts_get_i_stat();
  s_diag.irq_i_mask = interrupts_get_i_mask();
  s_diag.irq_sr = ctx->cop0[kSR];
  const u32 saved_site = g_irq_resume.pump_site;
  g_irq_resume.pump_site = kPumpSite;
  s_diag.pump_mark = count;
  g_irq_resume.dirty_safe_pc = pc;
  psx_check_interrupts(ctx);
  s_diag.irq_taken++;
  g_irq_resume.dirty_safe_pc = 0;
  g_irq_resume.pump_site = saved_site;
}

u32 run_slice(CPUState *ctx, u32 block, int entry_deliverable) {
  s_diag.fired++;
  const int saved_precise = g_interp.precise, saved_active = g_interp.active, saved_phase = g_cpu_where.exec_phase;
  // While this is 1, psx_slice_block_impl returns 0, so a block entered from inside the slice
  // cannot start another one.
  g_interp.precise = 1;
  g_interp.active = 1;
  g_cpu_where.exec_phase = 1;
  PsxSliceDiag &d = s_diag;
  d.entry_deliverable = (u32)entry_deliverable;
  d.block = block;
  d.first_pc = block;
  d.first_word = fetch_word(block);
  d.exit_pc = 0;
  d.exit_reason = 0;
  d.iterations = 0;
  d.wanted = 0;
  d.exit_dirty = (u32)dirty_ram_is_dirty(block);
  d.exit_in_text = (u32)psx_game_address_in_text(block);

  u32 pc = block, i = 0;
  bool after_irq = false;
  auto exit_test = [&](u32 at) {
    if (!dispatchable(at)) return false;
    d.exit_reason = 1;
    d.wanted = 1;
    return true;
  };
  // A step that ends the slice earlier is not counted: three instructions whose last one jumps to
  // a function entry leave iterations at 2. The bound keeps a loop that never reaches a
  // dispatchable address from holding the slice forever.
  auto iterate = [&]() {
    if (++i < kSliceGuard) return false;
    if (!d.exit_reason) d.exit_reason = 4;
    i = kSliceGuard;
    return true;
  };
  for (;;) {
    if (!after_irq && deliverable(ctx)) {
      deliver(ctx, pc, i);
      // deliver stored pc in ctx->pc, so a nonzero value now is where to go on; on zero the old pc
      // is kept.
      if (ctx->pc == 0 && pc != 0)
        g_irq_check_diag.async_rfe_fire++;
      else if (ctx->pc) pc = ctx->pc;
      if (exit_test(pc) || iterate()) break;
      after_irq = true;
    }
    u32 w = 0;
    if (!psx_interp_fetch(pc, &w)) {
      d.exit_reason = 2;
      break;
    }
    g_interp.unsupported_seen = 0;
    u32 next = pc + 4;
    const int r = exec_one_fetched(ctx, pc, w, &next);
    g_interp.insns_run++;
    if (g_interp.unsupported_seen) {
      pc = r ? ctx->pc : next;
      d.exit_reason = 2;
      break;
    }
    // A nonzero r means the instruction left its successor in ctx->pc; otherwise next holds it.
    pc = r ? ctx->pc : next;
    ctx->pc = pc;
    // after_irq is never cleared, so a slice delivers at most one interrupt. From then on every
    // instruction, not just one with nonzero r, may end the slice at a dispatchable address.
    if (after_irq) {
      if (g_psx_dispatch.call_bail) {
        d.exit_reason = 3;
        break;
      }
      if (exit_test(pc) || iterate()) break;
      continue;
    }
    if (deliverable(ctx)) {
      deliver(ctx, pc, i);
      if (ctx->pc) pc = ctx->pc;
      if (g_psx_dispatch.call_bail) {
        d.exit_reason = 3;
        break;
      }
      after_irq = true;
      if (exit_test(pc) || iterate()) break;
      continue;
    }
    if (g_psx_dispatch.call_bail) {
      d.exit_reason = 3;
      break;
    }
    // Straight-line code does not end the slice here even when it runs onto a dispatchable
    // address; only a step with nonzero r is tested.
    if (r && exit_test(pc)) break;
    if (iterate()) break;
  }
  // A load still waiting in its delay slot must reach the registers before code outside the slice
  // reads them.
  dirty_ram_ld_delay_flush(ctx->gpr);
  d.exit_pc = pc;
  d.iterations = i;
  d.exit_dispatchable = (u32)dispatchable(pc);
  d.exit_dirty = (u32)dirty_ram_is_dirty(pc);
  d.exit_in_text = (u32)psx_game_address_in_text(pc);
  ctx->pc = pc;
  g_interp.precise = saved_precise;
  g_interp.active = saved_active;
  g_cpu_where.exec_phase = saved_phase;
  return 1;
}
}  // namespace

extern "C" int psx_slice_block_impl(CPUState *ctx, u32 block, u32 count, u32 force) {
  if (!g_psx_dispatch.precise_slice || g_interp.precise || psx_get_in_exception()) return 0;
  psx_cyc_batch_flush(); /* generated block edges leave the batch open */
  read_tunables();
  const u32 next = cycles_to_next_event();
  // The sum saturates instead of wrapping to a small number. With count 10 and margin 5 the limit
  // is 15: an event 15 cycles away starts a slice, one 16 away leaves the block to the generated
  // code.
  const u32 limit = count + s_margin < count ? 0xFFFFFFFFu : count + s_margin;
  if (deliverable(ctx)) return (int)run_slice(ctx, block, 1);
  if (force || s_always || limit >= next) return (int)run_slice(ctx, block, 0);
  return 0;
}

extern "C" void psx_precise_slice_init(void) {
  g_psx_dispatch.precise_slice = psx_run_options()->precise_slice ? 1 : 0;
  s_always = -1;
}

extern "C" const PsxSliceDiag *psx_slice_diag(void) {
  return &s_diag;
}

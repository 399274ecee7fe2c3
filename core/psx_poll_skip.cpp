#include "core/psx_poll_skip.h"

#include <cstring>

#include "core/device_services.h"
#include "core/dirty_ram_interp.h"
#include "core/interp_op.h"
#include "core/interrupts.h"
#include "core/machine/run_options.h"
#include "core/memory.h"
#include "core/memory_diag.h"
#include "core/psx_cycles.h"
#include "core/psx_generated.h"
#include "core/psx_idle_skip.h"
#include "core/psx_irq_check.h"

/* transient (forgotten at every reset; a state load changes the counters it
   compares with, so a candidate across one never matches): the candidate
   loop and its last pass.
   run-time latch: s_on.
   diagnostics: g_poll_skip_passes, g_poll_skip_cycles. */
extern "C" {
u64 g_poll_skip_passes;
u64 g_poll_skip_cycles;
}

namespace {
constexpr u32 kMaxWords = 8;     /* the loop's words, its branch included */
constexpr u32 kMinStreak = 3;    /* equal passes seen before a skip */
constexpr u32 kMaxPeriod = 4096; /* cycles of one pass */
constexpr u64 kMaxSkip = 1u << 30;
constexpr u32 kMaxMisses = 8;    /* passes in a row that read more than the status */

int s_on = -1;

/* The loop: its head, branch, words (delay slot included) and loads;
   s_rejected when the words at head and branch make no poll loop. */
u32 s_head, s_branch;
bool s_rejected;
u32 s_words[kMaxWords + 1];
u32 s_nwords, s_loads;

/* The machine at the end of the last pass. Status bits are set only by
   events and cleared only by stores, so a status equal at both ends of a
   pass without stores held through it. */
struct Pass {
  u32 status;
  u32 gpr[32];
  u32 hi, lo;
  u32 ld_absorb;
  u8 read_absorb[33];
  u8 read_absorb_which, read_fudge, ld_which;
};
bool s_have_pass;
Pass s_pass;
u64 s_cycle, s_stores, s_mmio, s_status;
u32 s_period, s_streak, s_misses;

void forget() {
  s_head = s_branch = 0;
  s_rejected = false;
  s_have_pass = false;
  s_streak = s_misses = 0;
}

bool load_op(u32 h) {
  return h == INTERP_H_LB || h == INTERP_H_LBU || h == INTERP_H_LH || h == INTERP_H_LHU || h == INTERP_H_LW;
}

bool cond_branch(u32 h) {
  return h == INTERP_H_BEQ || h == INTERP_H_BNE || h == INTERP_H_BLEZ || h == INTERP_H_BGTZ || h == INTERP_H_BLTZ ||
         h == INTERP_H_BGEZ;
}

u32 ram_word(u32 a) {
  u32 w;
  std::memcpy(&w, g_psx_ram + (a & g_psx_ram_mask & 0x1FFFFFFFu), 4);
  return w;
}

/* The words from head to the branch's delay slot, in cached RAM: plain ALU
   instructions and at least one load, then a conditional branch back to head
   without a link and a plain ALU delay slot. */
bool read_loop(u32 branch_pc, u32 head) {
  s_head = head;
  s_branch = branch_pc;
  if ((head & 3u) || (head & 0x1F800000u) || head >= 0xA0000000u) return false;
  const u32 n = (branch_pc - head) / 4 + 1;
  if (n > kMaxWords) return false;
  u32 loads = 0;
  for (u32 i = 0; i <= n; i++) {
    const u32 w = ram_word(head + 4 * i);
    InterpOp op;
    interp_decode(w, &op);
    s_words[i] = w;
    if (i + 1 == n) {
      if (!cond_branch(op.handler) || op.link || branch_pc + 4 + op.imm != head) return false;
    } else if (load_op(op.handler)) {
      if (i == n) return false;
      loads++;
    } else if (!interp_handler_is_alu(op.handler)) {
      return false;
    }
  }
  s_nwords = n + 1;
  s_loads = loads;
  return loads != 0;
}

bool loop_unchanged() {
  for (u32 i = 0; i < s_nwords; i++)
    if (ram_word(s_head + 4 * i) != s_words[i]) return false;
  return true;
}

void take_pass(const CPUState *ctx, Pass *p) {
  p->status = interrupts_get_i_stat();
  std::memcpy(p->gpr, ctx->gpr, sizeof p->gpr);
  p->hi = ctx->hi;
  p->lo = ctx->lo;
  p->ld_absorb = ctx->ld_absorb;
  std::memcpy(p->read_absorb, ctx->read_absorb, sizeof p->read_absorb);
  p->read_absorb_which = ctx->read_absorb_which;
  p->read_fudge = ctx->read_fudge;
  p->ld_which = ctx->ld_which;
}

bool same_pass(const Pass &a, const Pass &b) {
  return a.status == b.status && std::memcmp(a.gpr, b.gpr, sizeof a.gpr) == 0 && a.hi == b.hi && a.lo == b.lo && a.ld_absorb == b.ld_absorb &&
         std::memcmp(a.read_absorb, b.read_absorb, sizeof a.read_absorb) == 0 &&
         a.read_absorb_which == b.read_absorb_which && a.read_fudge == b.read_fudge && a.ld_which == b.ld_which;
}

void note_counters() {
  s_cycle = psx_get_cycle_count();
  s_stores = g_guest_store_count;
  s_mmio = g_mmio_access_count;
  s_status = g_mmio_status_reads;
}

bool enabled() {
  if (s_on < 0) s_on = psx_run_options()->poll_skip ? 1 : 0;
  return s_on != 0;
}

/* Nothing that makes a pass depend on more than the machine it starts from:
   no replay, recording, lockstep or precise slice, no exception, interrupt
   or bail pending, the batch committed, no serial interrupt counting down at
   the status reads, no netplay. */
bool quiet(const CPUState *ctx) {
  return !g_ls_replay_active && !g_ls_mode && !g_ds_recording && !g_precise_mode && !g_psx_cyc_mode &&
         !g_psx_cyc_batch && !g_psx_call_bail && !g_psx_irq_pending && !(ctx->cop0[PSX_COP0_SR] & ctx->cop0[PSX_COP0_CAUSE] & 0x300u) &&
         !psx_get_in_exception() && sio_cycles_to_irq(0x80u) == 0xFFFFFFFFu && !psx_netplay_active() &&
         !psx_netplay_selfcheck_armed();
}
}  // namespace

extern "C" void psx_poll_skip_reset(void) {
  s_on = -1;
  g_poll_skip_passes = 0;
  g_poll_skip_cycles = 0;
  forget();
}

extern "C" void psx_poll_skip_forget(void) {
  forget();
}

extern "C" void psx_poll_skip_note(CPUState *ctx, u32 branch_pc, u32 head) {
  if (branch_pc - head >= 4 * kMaxWords || !enabled()) return;
  if (head != s_head || branch_pc != s_branch) {
    forget();
    s_rejected = !read_loop(branch_pc, head);
    note_counters();
    return;
  }
  if (s_rejected) return;
  /* A pass that stored or read anything but the status starts over; a loop
     that does so pass after pass is given up. */
  if (g_guest_store_count != s_stores || g_mmio_status_reads - s_status != s_loads ||
      g_mmio_access_count - s_mmio != s_loads) {
    s_rejected = ++s_misses >= kMaxMisses;
    s_have_pass = false;
    s_streak = 0;
    note_counters();
    return;
  }
  s_misses = 0;
  Pass now;
  take_pass(ctx, &now);
  const u64 period = psx_get_cycle_count() - s_cycle;
  if (!s_have_pass || period == 0 || period > kMaxPeriod || !same_pass(now, s_pass)) {
    s_streak = 0;
  } else if (s_streak && period == s_period) {
    s_streak++;
  } else {
    s_streak = 1;
    s_period = (u32)period;
  }
  s_pass = now;
  s_have_pass = true;
  note_counters();
  if (s_streak < kMinStreak) return;
  if (!quiet(ctx) || !loop_unchanged()) {
    s_streak = 0;
    return;
  }
  /* Every skipped pass, its status reads included, ends a pass or more
     before the next event that may change what those reads see. */
  const u32 q = s_period;
  const u64 ahead = psx_idle_cycles_to_next_event(0xFFFFFFFFu);
  u64 k = ahead / q;
  if (k < 2) return;
  k -= 1;
  if (k * q > kMaxSkip) k = kMaxSkip / q;
  g_mmio_access_count += k * s_loads;
  g_mmio_status_reads += k * s_loads;
  g_poll_skip_passes += k;
  g_poll_skip_cycles += k * q;
  psx_advance_cycles((u32)(k * q));
  note_counters();
}

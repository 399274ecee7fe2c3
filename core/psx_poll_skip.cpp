#include "core/psx_poll_skip.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/cpu_exception.h"
#include "core/device_events.h"
#include "core/device_services.h"
#include "core/interp_op.h"
#include "core/interpreter.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/memory_diag.h"
#include "core/psx_cycles.h"
#include "core/psx_generated.h"
#include "core/psx_idle_skip.h"
#include "core/run_options.h"

/* transient (forgotten at every reset; a state load changes the counters it
   compares with, so a candidate across one never matches): the candidate
   loop and its last pass.
   run-time latch: s_on.
   diagnostics: s_diag. */
namespace {
PsxPollSkipDiag s_diag;
constexpr u32 kMaxWords = 8;     /* the loop's words, its branch included */
constexpr u32 kMinStreak = 3;    /* equal passes seen before a skip */
constexpr u32 kMaxPeriod = 4096; /* cycles of one pass */
constexpr u64 kMaxSkip = 1u << 30;
constexpr u32 kMaxMisses = 8; /* passes in a row that read more than their loads */
constexpr u64 kNever = ~0ull; /* a test that never leaves the loop */

int s_on = -1;

/* The loop: its head, branch, words (delay slot included), loads and the
   branches that depend on a counter; s_rejected when the words at head and
   branch make no poll loop. A counter is a register whose one write in the
   loop adds a constant to itself and that nothing but branches reads. */
u32 s_head, s_branch;
bool s_rejected;
u32 s_words[kMaxWords + 1];
u32 s_nwords, s_loads;
struct Load {
  u8 base;
  u32 imm;
};
Load s_load[kMaxWords];
u32 s_counters; /* registers counting by s_step each pass */
u32 s_step[32];
u32 s_step_at[32]; /* index of the counter's add in the pass */
struct Test {
  u8 index, handler, rs, rt;
  bool back; /* the branch to head: the loop ends when it is not taken */
};
Test s_test[kMaxWords];
u32 s_ntests;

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
/* The next device event or service point as seen at the end of the last
   pass of a streak (kNever otherwise). */
u64 s_event_at = kNever;

void forget() {
  s_head = s_branch = 0;
  s_rejected = false;
  s_have_pass = false;
  s_streak = s_misses = 0;
  s_event_at = kNever;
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
  std::memcpy(&w, g_psx_mem.ram + (a & g_psx_mem.ram_mask & 0x1FFFFFFFu), 4);
  return w;
}

bool two_sources(u32 h) {
  return h == INTERP_H_BEQ || h == INTERP_H_BNE;
}

u32 test_reads(const Test &t) {
  return ((1u << t.rs) | (two_sources(t.handler) ? 1u << t.rt : 0u)) & ~1u;
}

/* The registers a plain ALU instruction or load reads and writes. */
void op_regs(const InterpOp &op, u32 *reads, u32 *writes) {
  const u32 s = 1u << op.rs, t = 1u << op.rt, d = 1u << op.rd;
  switch (op.handler) {
    case INTERP_H_NOP:
      *reads = 0;
      *writes = 0;
      break;
    case INTERP_H_SLL:
    case INTERP_H_SRL:
    case INTERP_H_SRA:
      *reads = t;
      *writes = d;
      break;
    case INTERP_H_ADDIU:
    case INTERP_H_SLTI:
    case INTERP_H_SLTIU:
    case INTERP_H_ANDI:
    case INTERP_H_ORI:
    case INTERP_H_XORI:
    case INTERP_H_LB:
    case INTERP_H_LBU:
    case INTERP_H_LH:
    case INTERP_H_LHU:
    case INTERP_H_LW:
      *reads = s;
      *writes = t;
      break;
    case INTERP_H_LUI:
      *reads = 0;
      *writes = t;
      break;
    case INTERP_H_MTHI:
    case INTERP_H_MTLO:
      *reads = s;
      *writes = 0;
      break;
    default:
      *reads = s | t;
      *writes = d;
      break;
  }
  *reads &= ~1u;
  *writes &= ~1u;
}

/* The words from head to the branch's delay slot, in cached RAM: plain ALU
   instructions and at least one load, forward branches out of the loop (not
   in a delay slot, without a link), then a conditional branch back to head
   without a link and a plain ALU delay slot. A load's base is not written
   after it in the pass; counters feed only the branches. */
bool read_loop(u32 branch_pc, u32 head) {
  s_head = head;
  s_branch = branch_pc;
  if ((head & 3u) || (head & 0x1F800000u) || head >= 0xA0000000u) return false;
  const u32 n = (branch_pc - head) / 4 + 1;
  if (n > kMaxWords) return false;
  InterpOp ops[kMaxWords + 1];
  u32 reads[kMaxWords + 1], writes[kMaxWords + 1], written = 0, self_adds = 0;
  u32 loads = 0, tests = 0;
  for (u32 i = 0; i <= n; i++) {
    const u32 w = ram_word(head + 4 * i);
    InterpOp &op = ops[i];
    interp_decode(w, &op);
    s_words[i] = w;
    reads[i] = writes[i] = 0;
    const bool in_slot = i > 0 && cond_branch(ops[i - 1].handler);
    if (cond_branch(op.handler)) {
      if (in_slot || i == n || op.link) return false;
      const u32 target = head + 4 * i + 4 + op.imm;
      if (i + 1 == n ? target != head : target - head <= 4 * n) return false;
      s_test[tests++] = Test{(u8)i, op.handler, op.rs, op.rt, i + 1 == n};
      continue;
    }
    if (i + 1 == n) return false;
    if (load_op(op.handler)) {
      if (i == n) return false;
      s_load[loads++] = Load{op.rs, op.imm};
    } else if (!interp_handler_is_alu(op.handler)) {
      return false;
    }
    op_regs(op, &reads[i], &writes[i]);
    written |= writes[i];
    if (op.handler == INTERP_H_ADDIU && op.rs == op.rt && op.rt && op.imm) self_adds |= 1u << op.rt;
  }
  /* Counters: one write, their own add. */
  u32 counters = self_adds;
  for (u32 i = 0; i <= n; i++) {
    const bool add = ops[i].handler == INTERP_H_ADDIU && (self_adds >> ops[i].rt & 1u) && ops[i].rs == ops[i].rt;
    if (!add) counters &= ~writes[i];
  }
  for (u32 r = 1; r < 32; r++) {
    u32 count = 0;
    for (u32 i = 0; i <= n; i++) count += writes[i] >> r & 1u;
    if (count != 1) counters &= ~(1u << r);
  }
  for (u32 i = 0; i <= n; i++) {
    if (cond_branch(ops[i].handler)) continue;
    const bool add = ops[i].handler == INTERP_H_ADDIU && (counters >> ops[i].rt & 1u);
    if (add) {
      s_step[ops[i].rt] = ops[i].imm;
      s_step_at[ops[i].rt] = i;
    } else if (reads[i] & counters) {
      return false;
    }
    if (load_op(ops[i].handler))
      for (u32 j = i + 1; j <= n; j++)
        if (writes[j] >> ops[i].rs & 1u) return false;
  }
  /* A test of a counter compares it with zero, another counter or a
     register the loop never writes. */
  for (u32 t = 0; t < tests; t++) {
    const u32 used = test_reads(s_test[t]);
    if ((used & counters) && (used & written & ~counters)) return false;
  }
  s_counters = counters;
  s_nwords = n + 1;
  s_loads = loads;
  s_ntests = tests;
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

/* a one pass after b: counters moved by their step, the rest equal. */
bool same_pass(const Pass &a, const Pass &b) {
  for (u32 r = 0; r < 32; r++)
    if (a.gpr[r] != b.gpr[r] + ((s_counters >> r & 1u) ? s_step[r] : 0u)) return false;
  return a.status == b.status && a.hi == b.hi && a.lo == b.lo && a.ld_absorb == b.ld_absorb &&
         std::memcmp(a.read_absorb, b.read_absorb, sizeof a.read_absorb) == 0 &&
         a.read_absorb_which == b.read_absorb_which && a.read_fudge == b.read_fudge && a.ld_which == b.ld_which;
}

/* What the loads of a pass read: RAM, the scratchpad, the interrupt
   registers and the serial status, whose values change only at device
   events (and stores); false for anything else. */
bool loads_read(const CPUState *ctx, u32 *device, u32 *status) {
  *device = *status = 0;
  for (u32 i = 0; i < s_loads; i++) {
    const u32 a = ctx->gpr[s_load[i].base] + s_load[i].imm;
    if (a >= 0xC0000000u) return false;
    const u32 p = a & 0x1FFFFFFFu;
    if ((a & 0x1F800000u) == 0 || (p >= 0x1F800000u && p <= 0x1F8003FFu)) {
      if (g_psx_mem.ram_read_watch_active) return false;
    } else if (p >= 0x1F801070u && p <= 0x1F801077u) {
      ++*device;
      if (p <= 0x1F801073u) ++*status;
    } else if (p >= 0x1F801044u && p <= 0x1F801047u) {
      if (!g_psx_devices.sio_stat_read_changes_nothing()) return false;
      ++*device;
    } else {
      return false;
    }
  }
  return true;
}

u32 inverse_odd(u32 a) {
  u32 x = a; /* right to 3 bits; each step doubles them */
  for (int i = 0; i < 4; i++) x *= 2u - a * x;
  return x;
}

/* The first pass j >= 1 in which x + (j - 1) * d == 0 (mod 2^32). */
u64 first_zero(u32 x, u32 d) {
  if (d == 0) return x == 0 ? 1 : kNever;
  const u32 t = (u32)__builtin_ctz(d);
  const u32 c = 0u - x;
  if (t && (c & ((1u << t) - 1u))) return kNever;
  const u32 mask = t ? (1u << (32 - t)) - 1u : ~0u;
  return (u64)(((c >> t) * inverse_odd(d >> t)) & mask) + 1;
}

/* The first pass j >= 1 in which the signed x + (j - 1) * d reaches a from
   below (up) or above; a sequence moving away is counted to its wrap. */
u64 first_reach(s32 x, s32 d, s64 a, bool up) {
  if (up ? x >= a : x <= a) return 1;
  if (d == 0) return kNever;
  const s64 sx = x, sd = d;
  if (up == (d > 0)) {
    const s64 gap = up ? a - sx : sx - a, step = up ? sd : -sd;
    return (u64)((gap + step - 1) / step) + 1;
  }
  const s64 room = d > 0 ? (s64)INT32_MAX - sx : sx - (s64)INT32_MIN, step = d > 0 ? sd : -sd;
  return (u64)(room / step) + 2;
}

/* The first coming pass (1 = the next) that leaves the loop at a test of a
   counter, kNever when none does. */
u64 first_exit(const CPUState *ctx, const Test &t) {
  auto value = [&](u32 r, u32 *d) {
    const bool counter = s_counters >> r & 1u;
    *d = counter ? s_step[r] : 0u;
    return ctx->gpr[r] + (counter && s_step_at[r] < t.index ? s_step[r] : 0u);
  };
  u32 ds, dt = 0;
  const u32 xs = value(t.rs, &ds);
  if (two_sources(t.handler)) {
    const u32 xt = value(t.rt, &dt);
    const u32 x = xs - xt, d = ds - dt;
    /* Taken when equal (BEQ) or unequal (BNE); left when taken, or when the
       branch to head is not. */
    if ((t.handler == INTERP_H_BEQ) != t.back) return first_zero(x, d);
    if (x != 0) return 1;
    return d == 0 ? kNever : 2;
  }
  /* The branch's condition as x >= a or x <= a, negated for the back branch. */
  bool up;
  s64 a;
  switch (t.handler) {
    case INTERP_H_BGEZ:
      up = true;
      a = 0;
      break;
    case INTERP_H_BGTZ:
      up = true;
      a = 1;
      break;
    case INTERP_H_BLEZ:
      up = false;
      a = 0;
      break;
    default:
      up = false;
      a = -1;
      break; /* BLTZ */
  }
  if (t.back) {
    a = up ? a - 1 : a + 1;
    up = !up;
  }
  return first_reach((s32)xs, (s32)ds, a, up);
}

/* Cycles before the next device event or service point: nothing a pass can
   observe changes before then. */
u64 cycles_ahead() {
  u64 ahead = psx_idle_cycles_to_next_event(0xFFFFFFFFu);
  const u64 behind = psx_get_cycle_count() - psx_devices_synced_cycle();
  const u32 dma = g_psx_devices.dma_cycles_to_internal_event();
  if (dma != 0xFFFFFFFFu) ahead = std::min<u64>(ahead, dma > behind ? dma - behind : 0);
  const u64 now = psx_get_cycle_count();
  return std::min<u64>(ahead, psx_next_service_cycle > now ? psx_next_service_cycle - now : 0);
}

void note_counters() {
  s_cycle = psx_get_cycle_count();
  s_stores = g_memory_diag.guest_stores;
  s_mmio = g_memory_diag.mmio_accesses;
  s_status = g_memory_diag.mmio_status_reads;
}

bool enabled() {
  if (s_on < 0) s_on = psx_run_options()->poll_skip ? 1 : 0;
  return s_on != 0;
}

/* Nothing that makes a pass depend on more than the machine it starts from:
   no replay, recording, lockstep, precise mode or slice, no exception, interrupt
   or bail pending, no serial interrupt counting down at the status reads,
   no netplay. */
bool quiet(const CPUState *ctx) {
  return !g_psx_cyc.ls_replay_active && !g_psx_cyc.ls_mode && !g_ds.recording && !g_interp.precise &&
         !g_psx_dispatch.precise_slice && !g_psx_cyc.mode && !g_psx_cyc.batch && !g_psx_dispatch.call_bail &&
         !g_psx_irq_pending && !(ctx->cop0[PSX_COP0_SR] & ctx->cop0[PSX_COP0_CAUSE] & 0x300u) &&
         !psx_get_in_exception() && !g_psx_devices.sio_irq_counts_reads() && !psx_netplay_active() &&
         !psx_netplay_selfcheck_armed();
}
}  // namespace

extern "C" void psx_poll_skip_reset(void) {
  s_on = -1;
  s_diag = PsxPollSkipDiag{};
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
  u32 device, status;
  if (!loads_read(ctx, &device, &status)) {
    s_rejected = true;
    return;
  }
  /* A pass that stored or read more than its loads starts over; a loop
     that does so pass after pass is given up. */
  if (g_memory_diag.guest_stores != s_stores || g_memory_diag.mmio_status_reads - s_status != status ||
      g_memory_diag.mmio_accesses - s_mmio != device) {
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
  /* A device event inside the pass may have changed what the loads read
     after they read it (a serial status bit): that pass repeats nothing. */
  if (psx_get_cycle_count() >= s_event_at) s_streak = 0;
  s_event_at = s_streak ? psx_get_cycle_count() + cycles_ahead() : kNever;
  s_pass = now;
  s_have_pass = true;
  note_counters();
  if (s_streak < kMinStreak) return;
  /* Generated code may still hold the pass's cycles: committed here, short
     of the service point, they change nothing. */
  if (!g_psx_cyc.mode && psx_cycle_count + g_psx_cyc.batch < psx_next_service_cycle) psx_cyc_batch_flush();
  if (!quiet(ctx) || !loop_unchanged()) {
    s_streak = 0;
    return;
  }
  /* Every skipped pass ends a pass or more before the next event that may
     change what its loads see, and none leaves the loop at a counter. */
  const u32 q = s_period;
  u64 k = cycles_ahead() / q;
  if (k < 2) return;
  k -= 1;
  for (u32 t = 0; t < s_ntests; t++)
    if (test_reads(s_test[t]) & s_counters) k = std::min(k, first_exit(ctx, s_test[t]) - 1);
  if (k * q > kMaxSkip) k = kMaxSkip / q;
  if (k == 0) return;
  for (u32 r = 1; r < 32; r++)
    if (s_counters >> r & 1u) {
      ctx->gpr[r] += (u32)k * s_step[r];
      s_pass.gpr[r] = ctx->gpr[r];
    }
  g_memory_diag.mmio_accesses += k * device;
  g_memory_diag.mmio_status_reads += k * status;
  s_diag.passes += k;
  s_diag.cycles += k * q;
  psx_advance_cycles((u32)(k * q));
  note_counters();
  s_event_at = psx_get_cycle_count() + cycles_ahead();
}

extern "C" const PsxPollSkipDiag *psx_poll_skip_diag(void) {
  return &s_diag;
}

// Shadow comparison of native overlay functions with the interpreter.
#include "overlays/overlay_shadow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/host_options.h"
#include "core/dirty_ram.h"
#include "core/psx_bios_backend.h"
#include "core/psx_cycles.h"
#include "core/psx_generated.h"
#include "core/psx_icache.h"
#include "core/psx_irq_check.h"
#include "core/psx_lockstep.h"
#include "core/memory.h"
#include "devices/gte_hooks.h"
#include "overlays/overlay_loader_state.h"

namespace {

// An alias for the loader's own state: changes made here to native_exec, valid_count or a
// candidate take effect in the loader at once.
OverlayLoaderState &L = g_overlay_loader;

// State of the single comparison that can run at a time, plus the totals and records kept across
// comparisons. in_shadow spans both runs, candidate only the native one.
struct Shadow {
  int diff_mode;
  u32 diff_addr;
  int in_shadow;
  int candidate; /* native side running, -1 none */
  int sandboxed; /* the native side runs in the GTE's replay sandbox */
  // Exception epoch at the start of the comparison; an escape is tested against it to tell whether
  // it leaves the comparison.
  u64 epoch;
  int saved_native, saved_bail;
  u32 saved_func;
  // Set when the native side asked for a thread switch, which fails the comparison even if all
  // state matches.
  int sched_bail;
  // comparisons also counts the calls that end up in device_skips. gated counts calls turned away
  // inside an exception, which are not in comparisons.
  u64 comparisons, divergences, device_skips, gated;
  u32 escapes, native_escapes;
  OverlayShadowRecord records[OVERLAY_SHADOW_RECORDS];
  int record_count;
  u32 detail_addr;
  int detail_captured;
  u32 detail_native[34], detail_interp[34]; /* r0..r31, hi, lo */
} s = {};

void detail_regs(u32 *out, const CPUState &c) {
  for (int r = 0; r < 32; r++) out[r] = c.gpr[r];
  out[32] = c.hi;
  out[33] = c.lo;
}

// Ranges are half open: 0x100 with length 0x10 ends before 0x110, so a range starting at 0x110
// does not overlap it.
bool ranges_overlap(const OverlayCandidate &a, const OverlayCandidate &b) {
  for (int i = 0; i < a.range_count; i++)
    for (int k = 0; k < b.range_count; k++)
      if (a.range_start[i] < b.range_start[k] + b.range_len[k] && b.range_start[k] < a.range_start[i] + a.range_len[i])
        return true;
  return false;
}

// Without an address every candidate is selected. With one, a candidate qualifies by its entry, by
// a range holding the address, or by sharing bytes with another candidate that starts there.
bool selected(int i) {
  if (!s.diff_addr) return true;
  const OverlayCandidate &c = L.cand[i];
  if (c.entry == s.diff_addr) return true;
  // The start is compared first so the unsigned subtraction cannot wrap: start 0x1000 with length
  // 0x20 takes 0x101F but not 0x1020.
  for (int k = 0; k < c.range_count; k++)
    if (s.diff_addr >= c.range_start[k] && s.diff_addr - c.range_start[k] < c.range_len[k]) return true;
  for (int j = 0; j < L.cand_count; j++)
    if (j != i && L.cand[j].entry == s.diff_addr && ranges_overlap(c, L.cand[j])) return true;
  return false;
}

/* The native side is the second run of the call: its projections note
   nothing (scene counts, precise shadows, the geometry cache). */
void end_sandbox() {
  // The flag lets this be called again harmlessly, as happens when leave follows an earlier end.
  if (s.sandboxed) gte_replay_side_effects_end();
  s.sandboxed = 0;
}

void leave(bool restore_native = true) {
  end_sandbox();
  s.in_shadow = 0;
  s.candidate = -1;
  if (restore_native) L.native_exec = s.saved_native;
}

/* The first difference between the native (n) and interpreted (i) records. */
int compare(const CPUState &n, const CPUState &i, u64 cyc_n, u64 cyc_i, int *index) {
  *index = -1;
  // The result is the kind stored in the record, and the first difference wins: a pc mismatch
  // hides any register mismatch. index is set only for differences inside an array.
  if (n.pc != i.pc) return 1;
  for (int r = 0; r < 32; r++)
    if (n.gpr[r] != i.gpr[r]) return *index = r, 2;
  if (n.hi != i.hi) return 3;
  if (n.lo != i.lo) return 4;
  for (int r = 0; r < 32; r++)
    if (n.cop0[r] != i.cop0[r]) return *index = r, 5;
  for (int r = 0; r < 32; r++)
    if (n.gte_data[r] != i.gte_data[r]) return *index = r, 6;
  for (int r = 0; r < 32; r++)
    if (n.gte_ctrl[r] != i.gte_ctrl[r]) return *index = r, 7;
  // Timing state counts as well: equal registers with a different pending stall would make later
  // code run at a different speed.
  if (n.muldiv_ready != i.muldiv_ready) return 8;
  if (n.gte_ready != i.gte_ready) return 9;
  for (int r = 0; r < 33; r++)
    if (n.read_absorb[r] != i.read_absorb[r]) return *index = r, 10;
  if (n.read_absorb_which != i.read_absorb_which) return 11;
  if (n.read_fudge != i.read_fudge) return 12;
  if (n.ld_which != i.ld_which) return 13;
  if (n.ld_absorb != i.ld_absorb) return 14;
  // Compared last, so kind 15 means that all the state above was equal and only the elapsed cycles
  // differ.
  if (cyc_n != cyc_i) return 15;
  return 0;
}

int count_for(u32 addr) {
  int n = 0;
  for (int k = 0; k < s.record_count; k++) n += s.records[k].addr == addr;
  return n;
}

}  // namespace

extern "C" {

void overlay_shadow_reset(void) {
  // Must precede the memset, which would wipe the flag saying that the sandbox is open.
  end_sandbox();
  std::memset(static_cast<void *>(&s), 0, sizeof s);
  // Zero is a valid candidate index, so the cleared value would read as a running native side.
  s.candidate = -1;
}

void overlay_shadow_init(void) {
  // Comes before the options are read, since it clears diff_mode and diff_addr.
  overlay_shadow_reset();
  const PsxHostOptions *o = psx_host_options();
  if (o->overlay_diff) {
    s.diff_mode = 1;
    overlay_msg("PSX_OVERLAY_DIFF set: native/interp shadow diff ON from boot");
  }
  if (o->overlay_diff_addr_given) {
    // The address only narrows the choice; nothing is compared until diff_mode is on.
    s.diff_addr = o->overlay_diff_addr;
    overlay_msg("PSX_OVERLAY_DIFF_ADDR set: shadow diff restricted to 0x%08X", s.diff_addr);
  }
}

void overlay_loader_set_diff_mode(int flag) {
  s.diff_mode = flag ? 1 : 0;
}

int overlay_shadow_candidate(void) {
  return s.candidate;
}

int overlay_shadow_running(void) {
  return s.in_shadow;
}

int overlay_shadow_wants(int i, u32 address) {
  // The mask drops the segment bits, so 0x80005000 becomes 0x5000 and is left out as below
  // 0x10000. A call made during a comparison is not compared again.
  if (!s.diff_mode || s.in_shadow || (address & 0x1FFFFFFFu) < 0x10000u || !selected(i)) return 0;
  // Enough matches in a row end the checking of a candidate, as one divergence sets the count back
  // to zero. A chosen address keeps it going.
  if (L.cand[i].shadow_passes >= OVERLAY_SHADOW_CLEAN_LIMIT && !s.diff_addr) return 0;
  if (psx_get_in_exception()) {
    s.gated++;
    // Distinct from 0: the call would have been compared but for the exception.
    return -1;
  }
  return 1;
}

// Interprets the call on the real CPU state while recording, then runs the native function on a
// copy against that record and compares the two. Whatever the outcome, the caller goes on with the
// interpreted result.
void run_shadow_diff(CPUState *cpu, int i, u32 address) {
  OverlayCandidate &c = L.cand[i];
  const u32 ret = cpu->gpr[31];
  s.in_shadow = 1;
  s.epoch = psx_exception_setjmp_epoch();
  s.saved_native = L.native_exec;
  s.saved_bail = (int)g_psx_dispatch.call_bail;
  s.saved_func = g_cpu_where.func_addr;
  s.sched_bail = 0;
  // Copied before either run, so the native side starts from the same registers.
  const CPUState start = *cpu;
  // Stays 0 during the native run too; there s.candidate, read through overlay_shadow_candidate,
  // singles out the function under test.
  L.native_exec = 0;
  const u64 c0 = psx_get_cycle_count();
  // If a recorder cannot start, the guest call must still happen, so it is interpreted without a
  // comparison.
  if (!psx_icache_shadow_record_begin() || !ls_shadow_record_begin()) {
    psx_icache_shadow_abort();
    cpu->pc = 0;
    psx_dispatch_call(cpu, address, ret);
    if (cpu->pc == 0) cpu->pc = ret;
    s.comparisons++;
    s.device_skips++;
    leave();
    return;
  }
  /* The interpreted side is the run that counts. */
  cpu->pc = 0;
  psx_dispatch_call(cpu, address, ret);
  u32 ops = 0;
  int device = 0;
  const int recorded = ls_shadow_record_end(&ops, &device);
  s.comparisons++;
  /* The call returned to R (the dispatcher then reports pc 0): continue there. */
  if (cpu->pc == 0) cpu->pc = ret;
  const CPUState interp = *cpu;
  const u64 c1 = psx_get_cycle_count();
  // A call that touched a device or was not fully recorded is not replayed. Its interpreted result
  // already stands in *cpu, so leaving here loses nothing.
  if (!recorded || device) {
    s.device_skips++;
    psx_icache_shadow_abort();
    leave();
    return;
  }
  CPUState scratch = start;
  int kind = 0, index = -1;
  u32 replay_ops = 0, mk = 0, mpc = 0, maddr = 0, mexp = 0, mact = 0;
  u64 c2 = c1;
  // Each replay starts only if the one before it did, so the failure branch ends just those that
  // began: with ls_ok 1 and ic_ok 0, only the load/store replay is ended.
  const int ls_ok = ls_shadow_replay_begin();
  const int ic_ok = ls_ok && psx_icache_shadow_replay_begin();
  const int cy_ok = ic_ok && psx_cycle_replay_begin(c0);
  if (!cy_ok) {
    if (ic_ok) psx_icache_shadow_replay_end();
    if (ls_ok) ls_shadow_replay_end(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    kind = 16;
  } else {
    /* The native side runs from the same call as the interpreted one, so the
       dispatcher sees the return to the caller at the caller's stack. */
    s.candidate = i;
    scratch.pc = 0;
    s.sandboxed = gte_replay_side_effects_begin();
    psx_dispatch_call(&scratch, address, ret);
    end_sandbox();
    if (scratch.pc == 0) scratch.pc = ret;
    // Cleared before the cycle replay ends, because teardown takes a candidate of 0 or more as a
    // sign that this replay is still open.
    s.candidate = -1;
    c2 = psx_cycle_replay_end();
    psx_icache_shadow_replay_end();
    const int matched = ls_shadow_replay_end(&replay_ops, &mk, &mpc, &maddr, &mexp, &mact);
    // Cycles are compared as time since the call: with c0 = 1000, c1 = 1250 and c2 = 1248, native
    // took 248 against 250, which gives kind 15. If the trace did not match, the registers are not
    // compared and index stays -1.
    kind = matched ? compare(scratch, interp, c2 - c0, c1 - c0, &index) : 16;
  }
  psx_icache_shadow_abort();
  // Undoes what the runs left in these globals, such as a call_bail raised by
  // overlay_loader_shadow_native_thread_switch_bail.
  g_cpu_where.func_addr = s.saved_func;
  g_psx_dispatch.call_bail = (u32)s.saved_bail;
  // Only an otherwise matching run gets kind 18; a real difference keeps its own kind.
  if (!kind && s.sched_bail) kind = 18;
  if (!kind) {
    if (c.shadow_passes < OVERLAY_SHADOW_CLEAN_LIMIT) c.shadow_passes++;
    leave();
    return;
  }
  s.divergences++;
  c.shadow_passes = 0;
  c.diverged = 1;
  // A scheduler bail retires the candidate for good, while other divergences leave its state
  // alone. valid_count drops only on the way out of state 0, so no candidate is subtracted twice.
  if (s.sched_bail && c.state != 2) {
    if (c.state == 0 && L.valid_count > 0) L.valid_count--;
    c.state = 2;
    overlay_msg("blacklist shadow scheduler divergence 0x%08X", c.entry);
  }
  // Only the first divergence after a reset keeps its registers. If the replay could not start,
  // the native set is the state at the call.
  if (!s.detail_captured) {
    s.detail_captured = 1;
    s.detail_addr = c.entry;
    detail_regs(s.detail_native, scratch);
    detail_regs(s.detail_interp, interp);
  }
  // The limit per entry stops one function that keeps diverging from filling the whole table.
  if (s.record_count < OVERLAY_SHADOW_RECORDS && count_for(c.entry) < OVERLAY_SHADOW_PER_ADDRESS) {
    OverlayShadowRecord &r = s.records[s.record_count++];
    r = OverlayShadowRecord{};
    r.seq = s.comparisons;
    r.addr = c.entry;
    r.kind = kind;
    r.index = index;
    r.cycle_native = c2 - c0;
    r.cycle_interp = c1 - c0;
    r.trace_ops = ops;
    r.replay_ops = replay_ops;
    r.trace_kind = (s32)mk;
    r.trace_pc = mpc;
    r.trace_addr = maddr;
    r.trace_expected = mexp;
    r.trace_actual = mact;
    // r4 differing gives kind 2 with index and reg both 4; cop0[12] differing gives kind 5, index
    // 12 and reg -1.
    r.reg = kind == 2 ? index : -1;
    if (kind == 2) {
      r.reg_native = scratch.gpr[index];
      r.reg_interp = interp.gpr[index];
    }
    r.hi = kind == 3;
    r.lo = kind == 4;
    // RAM is not compared directly, so no offset is given; a memory access that differs shows up
    // as kind 16 with the trace fields.
    r.ram_off = -1;
  }
  leave();
}

void overlay_loader_get_shadow_summary(u64 *comparisons, u64 *divergences, u32 *detail_address) {
  if (comparisons) *comparisons = s.comparisons;
  if (divergences) *divergences = s.divergences;
  if (detail_address) *detail_address = s.detail_captured ? s.detail_addr : 0;
}

int overlay_shadow_records(const OverlayShadowRecord **out) {
  // Points at the live table, which later divergences extend and a reset clears.
  if (out) *out = s.records;
  return s.record_count;
}

size_t overlay_loader_dump_shadow(char *buf, size_t size) {
  if (!buf || !size) return 0;
  size_t len = 0;
  // snprintf returns the length it wanted, not what it wrote. With size 100, len 90 and w 30, len
  // becomes 99, the place of the terminator, so size - len never reaches zero.
  auto put = [&](int w) {
    if (w > 0) len += (size_t)w < size - len ? (size_t)w : size - len - 1;
  };
  put(std::snprintf(buf, size,
                    "{\"diff_mode\":%d,\"shadow_calls\":%llu,\"divergences\":%llu,\"skipped_device\":%llu,"
                    "\"interior_gated\":%llu,\"in_shadow\":%d,\"native_exec\":%d,\"escapes\":%u,\"escapes_native\":%u,"
                    "\"records\":[",
                    s.diff_mode, (unsigned long long)s.comparisons, (unsigned long long)s.divergences,
                    (unsigned long long)s.device_skips, (unsigned long long)s.gated, s.in_shadow, L.native_exec,
                    s.escapes, s.native_escapes));
  for (int k = 0; k < s.record_count && len + 200 < size; k++) {
    const OverlayShadowRecord &r = s.records[k];
    put(std::snprintf(buf + len, size - len,
                      "%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"kind\":%d,\"index\":%d,\"reg\":%d,\"reg_native\":\"0x%08X\","
                      "\"reg_interp\":\"0x%08X\",\"hi\":%d,\"lo\":%d,\"ram_off\":%lld,\"ram_native\":\"0x%08X\","
                      "\"ram_interp\":\"0x%08X\",\"cycle_native\":%llu,\"cycle_interp\":%llu,\"trace_ops\":%u,"
                      "\"replay_ops\":%u,\"trace_kind\":%d,\"trace_pc\":\"0x%08X\",\"trace_addr\":\"0x%08X\","
                      "\"trace_expected\":\"0x%08X\",\"trace_actual\":\"0x%08X\"}",
                      k ? "," : "", (unsigned long long)r.seq, r.addr, r.kind, r.index, r.reg, r.reg_native,
                      r.reg_interp, r.hi, r.lo, (long long)r.ram_off, r.ram_native, r.ram_interp,
                      (unsigned long long)r.cycle_native, (unsigned long long)r.cycle_interp, r.trace_ops, r.replay_ops,
                      r.trace_kind, r.trace_pc, r.trace_addr, r.trace_expected, r.trace_actual));
  }
  put(std::snprintf(buf + len, size - len, "]}"));
  return len;
}

size_t overlay_loader_dump_shadow_detail(char *buf, size_t size) {
  static const char *const kNames[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                         "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                         "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};
  if (!buf || !size) return 0;
  size_t len = 0;
  auto put = [&](int w) {
    if (w > 0) len += (size_t)w < size - len ? (size_t)w : size - len - 1;
  };
  put(std::snprintf(buf, size, "{\"captured\":%d,\"addr\":\"0x%08X\",\"regs\":[", s.detail_captured,
                    s.detail_captured ? s.detail_addr : 0u));
  // Equal registers are skipped, so the comma depends on what was printed and not on r.
  bool first = true;
  for (int r = 0; r < 32 && s.detail_captured; r++) {
    if (s.detail_native[r] == s.detail_interp[r]) continue;
    put(std::snprintf(buf + len, size - len, "%s{\"r\":%d,\"name\":\"%s\",\"native\":\"0x%08X\",\"interp\":\"0x%08X\"}",
                      first ? "" : ",", r, kNames[r], s.detail_native[r], s.detail_interp[r]));
    first = false;
  }
  put(std::snprintf(buf + len, size - len,
                    "],\"hi\":{\"native\":\"0x%08X\",\"interp\":\"0x%08X\"},\"lo\":{\"native\":\"0x%08X\","
                    "\"interp\":\"0x%08X\"}}",
                    s.detail_native[32], s.detail_interp[32], s.detail_native[33], s.detail_interp[33]));
  return len;
}

namespace {
// Ends a comparison whose run was left by an escape, so the closing steps of run_shadow_diff will
// not be reached. An escape from the native side counts against the candidate; one from the
// interpreted side does not.
void teardown() {
  if (s.candidate >= 0) {
    L.cand[s.candidate].shadow_passes = 0;
    L.cand[s.candidate].diverged = 1;
    s.native_escapes++;
    psx_cycle_replay_end();
  }
  psx_icache_shadow_abort();
  ls_shadow_abort();
  s.escapes++;
  g_cpu_where.func_addr = s.saved_func;
  g_psx_dispatch.call_bail = (u32)s.saved_bail;
  // Has to come last, as it clears the candidate tested above.
  leave();
}
}  // namespace

void overlay_loader_shadow_escape_fixup(u64 epoch) {
  // Flushed before teardown, while a cycle replay may still be open, and then cleared so the hook
  // runs once.
  if (g_psx_mem.overlay_flush_pending_cycles) g_psx_mem.overlay_flush_pending_cycles();
  g_psx_mem.overlay_flush_pending_cycles = nullptr;
  // A comparison begun at epoch 5 is torn down by an escape to 5 or 3, but goes on after one to 7,
  // which lands inside it.
  if (s.in_shadow && s.epoch >= epoch) teardown();
}

void overlay_loader_shadow_scheduler_escape_fixup(void) {
  if (g_psx_mem.overlay_flush_pending_cycles) g_psx_mem.overlay_flush_pending_cycles();
  g_psx_mem.overlay_flush_pending_cycles = nullptr;
  // No epoch to test here: a scheduler escape ends whatever comparison is running.
  if (s.in_shadow) teardown();
}

// Acts only during the native run. It raises call_bail in place of the switch and marks the run as
// failed; run_shadow_diff later puts call_bail back. 0 tells the caller that no native side is
// being compared.
int overlay_loader_shadow_native_thread_switch_bail(void) {
  if (s.candidate < 0) return 0;
  s.sched_bail = 1;
  g_psx_dispatch.call_bail = 1;
  return 1;
}

}  // extern "C"

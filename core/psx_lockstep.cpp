#include "core/psx_lockstep.h"

#include <cstdio>
#include <cstring>

#include "core/device_services.h"
#include "core/dirty_ram_interp.h"
#include "core/machine/machine.h"
#include "core/psx_cyc_inline.h"
#include "core/psx_generated.h"
#include "core/psx_irq_check.h"

/* lockstep shadow comparison (a debugging mode, off in plain runs):
   s_owner, s_suppress; diagnostics: the trace s_trace. */
namespace {
enum Owner { kNone = 0, kRecording = 1, kReplaying = 2 };

PsxLsRecord s_trace[PSX_LS_TRACE_MAX];
u32 s_count, s_index;
bool s_overflow, s_unreplayable, s_replay_done, s_saw_exception;
int s_owner = kNone;
int s_suppress;

struct Mismatch {
  u32 kind, pc, address, expected, actual;
} s_mismatch;

/* Per-function lockstep. */
constexpr u32 kReplayStepCap = 1000000;
enum FuncKind : u32 {
  kNoDivergence = 0,
  kGpr,
  kHi,
  kLo,
  kPc,
  kWriteVal,
  kReadAddr,
  kWriteAddr,
  kTraceExhausted,
  kTraceLeftover,
  kPathCap,
  kUnsupported,
};
const char *const kFuncKindNames[] = {"none",      "gpr",         "hi",           "lo",
                                      "pc",        "write-val",   "read-addr",    "write-addr",
                                      "trace-exhausted", "trace-leftover", "path-cap", "unsupported"};

struct FuncState {
  u32 lo, hi; /* frame window; hi 0 = off */
  bool record_only, active, saw_interrupt;
  u32 entry, frame;
  CPUState start;
} s_fn;

struct FuncDivergence {
  u32 found, kind, frame, entry, pc, addr, expected, actual, reg;
  u64 compared, skipped_interrupt, skipped_overflow, unhandled, outside_window;
  u32 trace_ops, replay_ops, steps;
} s_div;

bool recording_allowed() {
  return s_suppress == 0 && g_dma_exec_depth <= 0 && !psx_get_in_exception();
}

void note_mismatch(u32 kind, u32 address, u32 expected, u32 actual) {
  if (s_mismatch.kind) return;
  s_mismatch = Mismatch{kind, g_unsupported_pc, address, expected, actual};
}

void clear_trace() {
  s_count = s_index = 0;
  s_overflow = s_unreplayable = s_replay_done = s_saw_exception = false;
  s_mismatch = Mismatch{};
}

void set_mode(int mode, int replay) {
  g_ls_mode = mode;
  g_ls_replay_active = replay;
  psx_cyc_mode_refresh();
}

void record_divergence(u32 kind, u32 pc, u32 addr, u32 expected, u32 actual, u32 reg, u32 steps) {
  if (s_div.found) return;
  s_div.found = 1;
  s_div.kind = kind;
  s_div.frame = s_fn.frame;
  s_div.entry = s_fn.entry;
  s_div.pc = pc;
  s_div.addr = addr;
  s_div.expected = expected;
  s_div.actual = actual;
  s_div.reg = reg;
  s_div.trace_ops = s_count;
  s_div.replay_ops = s_index;
  s_div.steps = steps;
}

/* Runs the function again under the interpreter from the copy taken at its
   entry until it returns to its caller; *steps counts the instructions. */
CPUState replay_function(u32 *steps) {
  CPUState shadow = s_fn.start;
  const u32 ret = shadow.gpr[31];
  LoadDelayState saved;
  dirty_ram_ld_delay_save(&saved);
  dirty_ram_ld_delay_discard();
  g_unsupported_seen = 0;
  u32 pc = s_fn.entry, n = 0;
  while (n < kReplayStepCap && pc != ret && !s_mismatch.kind && !s_replay_done && !g_unsupported_seen) {
    u32 w = 0, next = pc + 4;
    if (!psx_interp_fetch(pc, &w)) break;
    g_unsupported_pc = pc;
    const int flow = exec_one_fetched(&shadow, pc, w, &next);
    n++;
    pc = flow ? shadow.pc : next;
  }
  dirty_ram_ld_delay_flush(shadow.gpr);
  dirty_ram_ld_delay_restore(&saved);
  shadow.pc = pc;
  *steps = n;
  return shadow;
}

void compare(const CPUState &shadow, const CPUState *ctx, u32 steps) {
  const u32 pc = shadow.pc;
  if (g_unsupported_seen) return record_divergence(kUnsupported, pc, 0, 0, 0, 0, steps);
  if (s_mismatch.kind) {
    const u32 kind = s_mismatch.kind == PSX_LS_MISMATCH_READ         ? kReadAddr
                     : s_mismatch.kind == PSX_LS_MISMATCH_WRITE_ADDR ? kWriteAddr
                                                                      : kWriteVal;
    return record_divergence(kind, s_mismatch.pc, s_mismatch.address, s_mismatch.expected, s_mismatch.actual, 0,
                             steps);
  }
  if (s_replay_done) return record_divergence(kTraceExhausted, pc, 0, s_count, s_index, 0, steps);
  if (steps >= kReplayStepCap) return record_divergence(kPathCap, pc, 0, 0, 0, 0, steps);
  if (s_index != s_count) return record_divergence(kTraceLeftover, pc, 0, s_count, s_index, 0, steps);
  for (u32 r = 1; r < 32; r++)
    if (shadow.gpr[r] != ctx->gpr[r]) return record_divergence(kGpr, pc, 0, ctx->gpr[r], shadow.gpr[r], r, steps);
  if (shadow.hi != ctx->hi) return record_divergence(kHi, pc, 0, ctx->hi, shadow.hi, 0, steps);
  if (shadow.lo != ctx->lo) return record_divergence(kLo, pc, 0, ctx->lo, shadow.lo, 0, steps);
  if (ctx->pc && ctx->pc != pc) return record_divergence(kPc, pc, 0, ctx->pc, pc, 0, steps);
}
}  // namespace

extern "C" int ls_shadow_record_begin(void) {
  if (s_owner != kNone || g_ls_mode || g_ls_replay_active || s_fn.active) return 0;
  clear_trace();
  s_owner = kRecording;
  set_mode(1, 0);
  return 1;
}

extern "C" int ls_shadow_record_end(u32 *count, int *saw_exception) {
  if (s_owner != kRecording) return 0;
  if (count) *count = s_count;
  if (saw_exception) *saw_exception = s_saw_exception ? 1 : 0;
  s_owner = kNone;
  set_mode(0, 0);
  return s_overflow || s_unreplayable ? 0 : 1;
}

extern "C" void ls_shadow_record_unreplayable(void) {
  if (g_ls_mode == 1) s_unreplayable = true;
}

extern "C" int ls_shadow_replay_begin(void) {
  if (s_owner != kNone || g_ls_mode || g_ls_replay_active || s_overflow || s_unreplayable) return 0;
  s_index = 0;
  s_mismatch = Mismatch{};
  s_replay_done = false;
  s_owner = kReplaying;
  set_mode(2, 1);
  return 1;
}

extern "C" int ls_shadow_replay_end(u32 *index, u32 *kind, u32 *pc, u32 *address, u32 *expected, u32 *actual) {
  if (s_owner != kReplaying) return 0;
  if (index) *index = s_index;
  if (kind) *kind = s_mismatch.kind;
  if (pc) *pc = s_mismatch.pc;
  if (address) *address = s_mismatch.address;
  if (expected) *expected = s_mismatch.expected;
  if (actual) *actual = s_mismatch.actual;
  s_owner = kNone;
  set_mode(0, 0);
  return !s_mismatch.kind && !s_replay_done && s_index == s_count ? 1 : 0;
}

extern "C" void ls_shadow_abort(void) {
  s_owner = kNone;
  s_saw_exception = false;
  set_mode(0, 0);
}

extern "C" u32 ls_read_hook(u32 address, u32 size, u32 value) {
  if (g_ls_mode == 1) {
    if (!recording_allowed()) return value;
    if (s_count >= PSX_LS_TRACE_MAX) {
      s_overflow = true;
      return value;
    }
    s_trace[s_count++] = PsxLsRecord{0, (u8)size, address, value};
    return value;
  }
  if (g_ls_mode != 2) return value;
  if (s_index >= s_count) {
    s_replay_done = true;
    return 0;
  }
  const PsxLsRecord &r = s_trace[s_index];
  if (r.kind != 0 || r.size != size || r.address != address) {
    note_mismatch(PSX_LS_MISMATCH_READ, address, r.address, address);
    return 0;
  }
  s_index++;
  return r.value;
}

extern "C" int ls_write_hook(u32 address, u32 size, u32 value) {
  if (g_ls_mode == 1) {
    if (!recording_allowed()) return 0;
    if (s_count >= PSX_LS_TRACE_MAX) {
      s_overflow = true;
      return 0;
    }
    s_trace[s_count++] = PsxLsRecord{1, (u8)size, address, value};
    return 0;
  }
  if (g_ls_mode != 2) return 0;
  if (s_index >= s_count) {
    s_replay_done = true;
    return 1;
  }
  const PsxLsRecord &r = s_trace[s_index];
  if (r.kind != 1 || r.size != size || r.address != address) {
    note_mismatch(PSX_LS_MISMATCH_WRITE_ADDR, address, r.address, address);
    return 1;
  }
  s_index++;
  if (r.value != value) note_mismatch(PSX_LS_MISMATCH_WRITE_VALUE, address, r.value, value);
  return 1;
}

extern "C" void ls_note_exception_entry(void) {
  if (s_fn.active) s_fn.saw_interrupt = true;
  if (s_owner == kRecording) s_saw_exception = true;
}

extern "C" void ls_suppress_begin(void) {
  s_suppress++;
}

extern "C" void ls_suppress_end(void) {
  if (s_suppress > 0) s_suppress--;
}

extern "C" void ls_func_set_window(u32 frame_lo, u32 frame_hi) {
  s_fn.lo = frame_lo;
  s_fn.hi = frame_hi;
  s_div = FuncDivergence{};
}

extern "C" void ls_func_set_record_only(int on) {
  s_fn.record_only = on != 0;
}

extern "C" void ls_func_enter(u32 target, const CPUState *ctx) {
  if (s_fn.hi == 0 || s_fn.active || s_div.found) return;
  const u32 frame = (u32)psx_machine_frame_count();
  if (frame < s_fn.lo || frame > s_fn.hi) {
    s_div.outside_window++;
    return;
  }
  if (s_owner != kNone || g_ls_mode || g_ls_replay_active) return;
  psx_cyc_batch_flush();
  clear_trace();
  s_fn.active = true;
  s_fn.saw_interrupt = false;
  s_fn.entry = target;
  s_fn.frame = frame;
  s_fn.start = *ctx;
  set_mode(1, 0);
}

extern "C" void ls_func_exit(u32 target, CPUState *ctx, int result) {
  if (!s_fn.active || target != s_fn.entry) return;
  psx_cyc_batch_flush();
  set_mode(0, 0);
  s_fn.active = false;
  if (!result) {
    s_div.unhandled++;
    return;
  }
  if (s_fn.saw_interrupt) {
    s_div.skipped_interrupt++;
    return;
  }
  if (s_overflow || s_unreplayable) {
    s_div.skipped_overflow++;
    return;
  }
  if (s_fn.record_only) return;
  set_mode(2, 1);
  u32 steps = 0;
  const CPUState shadow = replay_function(&steps);
  set_mode(0, 0);
  s_div.compared++;
  compare(shadow, ctx, steps);
}

extern "C" size_t ls_get_func_json(char *buf, size_t size) {
  if (!buf || size == 0) return 0;
  const int n = std::snprintf(
      buf, size,
      "{\"found\":%u,\"kind\":\"%s\",\"frame\":%u,\"entry\":\"0x%08X\",\"pc\":\"0x%08X\",\"addr\":\"0x%08X\","
      "\"expected\":\"0x%08X\",\"actual\":\"0x%08X\",\"reg\":%u,\"compared\":%llu,\"skipped_interrupt\":%llu,"
      "\"skipped_overflow\":%llu,\"unhandled\":%llu,\"outside_window\":%llu,\"trace_ops\":%u,\"replay_ops\":%u,"
      "\"steps\":%u}",
      s_div.found, kFuncKindNames[s_div.kind < 12 ? s_div.kind : 0], s_div.frame, s_div.entry, s_div.pc, s_div.addr,
      s_div.expected, s_div.actual, s_div.reg, (unsigned long long)s_div.compared,
      (unsigned long long)s_div.skipped_interrupt, (unsigned long long)s_div.skipped_overflow,
      (unsigned long long)s_div.unhandled, (unsigned long long)s_div.outside_window, s_div.trace_ops, s_div.replay_ops,
      s_div.steps);
  return n < 0 ? 0 : ((size_t)n < size ? (size_t)n : size - 1);
}

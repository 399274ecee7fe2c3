/*
 * Checks one run of compiled code at a time against the interpreter. The enter call arms a run,
 * the first block leader copies the CPU record and starts the recording, and the exit call stops
 * it and either counts the run as skipped or replays it. A replay is judged first by its memory
 * accesses, then by the final PC and registers. Once a divergence is found, further enter calls do
 * nothing.
 */
#include <cstdio>

#include "core/cpu_exception.h"
#include "core/frame_counter.h"
#include "core/psx_cyc_inline.h"
#include "core/psx_lockstep.h"
#include "core/psx_lockstep_trace.h"

/* Per-function lockstep: a run of compiled game code inside the frame window
   is recorded from its first block leader and replayed on the interpreter
   when it returns; the first divergence is kept for the rest of the run.
   Debugging mode, off in plain runs. */
namespace {
constexpr u32 kPathCap = 250000;

enum Kind : u32 {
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
  // The trailing underscore keeps this kind apart from the step limit kPathCap in the same
  // namespace.
  kPathCap_,
  kUnsupported,
  kKindCount,
};
// Indexed by Kind, so the order must follow the enum.
const char *const kKindNames[kKindCount] = {
    "none",           "gpr",      "hi",         "lo", "pc", "write-val", "read-addr", "write-addr", "trace-exhausted",
    "trace-leftover", "path-cap", "unsupported"};

struct State {
  u32 lo = 0, hi = 0; /* frame window; hi 0 = off */
  // active spans enter to exit; recording starts only at the first leader in between.
  bool record_only = false, active = false, recording = false, saw_interrupt = false;
  u32 dispatch_entry = 0, entry = 0, frame = 0;
  CPUState start{};
} s_fn;

/* interp_expected holds the interpreter's side, compiled_actual the compiled
   code's (its trace record or its CPU record). */
struct Divergence {
  u32 found = 0, kind = 0, frame = 0, entry = 0, pc = 0, addr = 0, interp = 0, compiled = 0, reg = 0;
  u64 segments = 0, skipped_irq = 0, skipped_overflow = 0, skipped_unhandled = 0, skipped_conflict = 0,
      skipped_disabled = 0;
  u32 trace_ops = 0, replay_ops = 0, steps = 0;
  int div_idx = -1;
  u32 records = 0;
  PsxLsRecord trace[PSX_LS_REPORT_RECORDS]{};
} s_div;

// Takes the counts and the first records from the live trace, so it must run before another
// recording clears it.
void record(u32 kind, u32 pc, u32 addr, u32 interp, u32 compiled, u32 reg, u32 steps, u32 index) {
  if (s_div.found) return;
  s_div.found = 1;
  s_div.kind = kind;
  s_div.frame = s_fn.frame;
  s_div.entry = s_fn.entry;
  s_div.pc = pc;
  s_div.addr = addr;
  s_div.interp = interp;
  s_div.compiled = compiled;
  s_div.reg = reg;
  s_div.trace_ops = ls_trace_count();
  s_div.replay_ops = ls_trace_index();
  s_div.steps = steps;
  s_div.div_idx = (int)index;
  s_div.records = ls_trace_copy_head(s_div.trace);
}

u32 kind_of_mismatch(u32 m) {
  return m == PSX_LS_MISMATCH_READ ? kReadAddr : m == PSX_LS_MISMATCH_WRITE_ADDR ? kWriteAddr : kWriteVal;
}

struct Replay {
  CPUState cpu;
  // word is the instruction the interpreter could not run, reported as the interpreter's value.
  u32 steps = 0, word = 0;
  bool at_end = false, unsupported = false;
};

/* Runs the copy taken at the first leader on the interpreter until it reaches
   the PC the compiled code ended with, the trace fully consumed. */
Replay run_replay(const CPUState *ctx) {
  Replay r{s_fn.start};
  PsxLsReplaySave save;
  ls_replay_open(&save);
  const u32 end = ctx->pc & 0x1FFFFFFFu;
  const PsxLsMismatch *m = ls_trace_mismatch();
  u32 pc = s_fn.entry;
  while (r.steps < kPathCap && !m->kind && !ls_trace_replay_done()) {
    // The end PC alone is not enough: a loop may pass it several times, so the trace must be used
    // up as well. The steps test lets code that ends at its own entry run at least once. An end PC
    // of 0 never matches.
    if (r.steps && end && (pc & 0x1FFFFFFFu) == end && ls_trace_index() == ls_trace_count()) {
      r.at_end = true;
      break;
    }
    int flow = 0;
    u32 w = 0;
    if (!ls_replay_step(&r.cpu, &pc, &flow, &w)) break; /* nothing to run: compared where it stopped */
    r.steps++;
    if (g_interp.unsupported_seen) {
      r.unsupported = true;
      r.word = w;
      break;
    }
  }
  ls_replay_close(&save, r.cpu.gpr);
  // The replay tracks its PC outside the CPU record, so it is stored back here for the comparison.
  r.cpu.pc = pc;
  return r;
}

// Checks causes before effects: a wrong memory access usually spoils registers later, so trace
// faults are reported ahead of the PC and registers.
void replay_and_compare(const CPUState *ctx) {
  const Replay r = run_replay(ctx);
  s_div.segments++;
  const CPUState &s = r.cpu;
  const u32 pc = s.pc, n = r.steps, at = ls_trace_index();
  const PsxLsMismatch *m = ls_trace_mismatch();
  if (r.unsupported) return record(kUnsupported, pc, 0, r.word, 0, 0, n, at);
  // The order swaps here: the mismatch's actual is the interpreter's side and its expected is what
  // the compiled code recorded.
  if (m->kind) return record(kind_of_mismatch(m->kind), m->pc, m->address, m->actual, m->expected, 0, n, m->index);
  if (ls_trace_replay_done()) return record(kTraceExhausted, pc, 0, at, ls_trace_count(), 0, n, at);
  if (!r.at_end && n >= kPathCap) return record(kPathCap_, pc, 0, 0, 0, 0, n, at);
  // A replay that stopped early with its trace used up passes this test and is judged by its PC
  // and registers below.
  if (!r.at_end && at != ls_trace_count()) return record(kTraceLeftover, pc, 0, at, ls_trace_count(), 0, n, at);
  if (pc != ctx->pc) return record(kPc, pc, 0, pc, ctx->pc, 0, n, at);
  for (u32 i = 0; i < 32; i++)
    if (s.gpr[i] != ctx->gpr[i]) return record(kGpr, pc, 0, s.gpr[i], ctx->gpr[i], i, n, at);
  if (s.hi != ctx->hi) return record(kHi, pc, 0, s.hi, ctx->hi, 0, n, at);
  if (s.lo != ctx->lo) return record(kLo, pc, 0, s.lo, ctx->lo, 0, n, at);
}
}  // namespace

extern "C" void ls_func_reset(void) {
  s_fn = State{};
  s_div = Divergence{};
}

extern "C" int ls_func_is_active(void) {
  return s_fn.active;
}

extern "C" void ls_func_note_interrupt(void) {
  if (s_fn.active) s_fn.saw_interrupt = true;
}

extern "C" void ls_func_set_window(u32 frame_lo, u32 frame_hi) {
  s_fn.lo = frame_lo;
  s_fn.hi = frame_hi;
}

extern "C" void ls_func_set_record_only(int on) {
  s_fn.record_only = on != 0;
}

extern "C" void ls_func_enter(u32 target, const CPUState *ctx) {
  if (s_fn.hi == 0 || s_div.found || !ctx) return;
  // A call made inside an active run is counted as a conflict and leaves that run's state alone.
  if (ls_trace_busy() || s_fn.active) {
    s_div.skipped_conflict++;
    return;
  }
  if (psx_get_in_exception()) {
    s_div.skipped_irq++;
    return;
  }
  const u32 frame = (u32)psx_machine_frame_count();
  if (frame < s_fn.lo || frame > s_fn.hi) {
    s_div.skipped_disabled++;
    return;
  }
  if (!ls_address_followed(target)) return;
  s_fn.active = true;
  s_fn.recording = false;
  s_fn.saw_interrupt = false;
  s_fn.dispatch_entry = s_fn.entry = target;
  s_fn.frame = frame;
}

extern "C" int ls_func_at_leader(u32 block, const CPUState *ctx) {
  if (!s_fn.active) return 0;
  // Returning 1 for the whole active run makes ls_at_leader stop, so the per-block mode cannot
  // take the trace. Only the first leader gets past this line.
  if (s_fn.recording || s_div.found || g_psx_cyc.ls_mode || !ctx) return 1;
  // Flushes the cycle batch while the old mode is still set; the exit call does the same before it
  // ends the recording.
  psx_cyc_batch_flush();
  s_fn.start = *ctx;
  ls_trace_clear();
  // The replay starts at this block, not at the dispatch target: leader 0x00010000 gives entry
  // 0x80010000. dispatch_entry keeps the target for the check at exit.
  s_fn.entry = block | 0x80000000u;
  s_fn.recording = true;
  ls_set_mode(1, 0);
  return 1;
}

extern "C" void ls_func_exit(u32 target, CPUState *ctx, int result) {
  if (!s_fn.active) return;
  // Read before the flags are cleared, since a run that met no leader has no recording to replay.
  const bool recorded = s_fn.recording;
  if (recorded) {
    psx_cyc_batch_flush();
    ls_set_mode(0, 0);
  }
  s_fn.active = s_fn.recording = false;
  // An exit for another target has already ended the recording above, so the active run is given
  // up and counted as a conflict.
  if (target != s_fn.dispatch_entry) {
    s_div.skipped_conflict++;
    return;
  }
  if (!recorded || !result || !ctx) {
    s_div.skipped_unhandled++;
    return;
  }
  // Each remaining run lands in one counter. The interrupt test comes first, so an interrupted run
  // whose trace also overflowed counts only under skipped_irq.
  if (s_fn.saw_interrupt)
    s_div.skipped_irq++;
  else if (ls_trace_unusable())
    s_div.skipped_overflow++;
  else if (s_fn.record_only)
    s_div.segments++;
  else
    replay_and_compare(ctx);
}

extern "C" size_t ls_get_func_json(char *buf, size_t size) {
  if (!buf || size == 0) return 0;
  const Divergence &d = s_div;
  const int n = std::snprintf(
      buf, size,
      "{\"found\":%d,\"kind\":\"%s\",\"frame\":%u,\"entry\":\"0x%08X\",\"pc\":\"0x%08X\",\"addr\":\"0x%08X\","
      "\"interp_expected\":\"0x%08X\",\"compiled_actual\":\"0x%08X\",\"reg\":%d,\"segments_checked\":%llu,"
      "\"skipped_irq\":%llu,\"skipped_overflow\":%llu,\"skipped_unhandled\":%llu,\"skipped_conflict\":%llu,"
      "\"skipped_disabled\":%llu,\"window\":[%u,%u],\"trace_ops\":%u,\"replay_ops\":%u,\"steps\":%u,"
      "\"div_idx\":%d,\"trace\":[",
      (int)d.found, kKindNames[d.kind < kKindCount ? d.kind : 0], d.frame, d.entry, d.pc, d.addr, d.interp, d.compiled,
      (int)d.reg, (unsigned long long)d.segments, (unsigned long long)d.skipped_irq,
      (unsigned long long)d.skipped_overflow, (unsigned long long)d.skipped_unhandled,
      (unsigned long long)d.skipped_conflict, (unsigned long long)d.skipped_disabled, s_fn.lo, s_fn.hi, d.trace_ops,
      d.replay_ops, d.steps, d.div_idx);
  if (n < 0) return 0;
  // snprintf returns the length it needed, so n at or above size means the text was cut and the
  // trace list is left out.
  if ((size_t)n >= size) return size - 1;
  return ls_json_close(buf, size, (size_t)n, d.trace, d.records);
}

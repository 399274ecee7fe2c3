#include <cstdio>

#include "core/frame_counter.h"
#include "core/psx_cyc_inline.h"
#include "core/psx_lockstep.h"
#include "core/psx_lockstep_trace.h"

/* Per-block lockstep: inside the frame window each block leader closes the
   record of the block before it, replays that block on the interpreter from
   the copy taken at its leader, and opens a record for its own block; the
   first divergence ends the mode's work. Debugging mode, off in plain runs. */
namespace {
constexpr u32 kBlockCap = 512;

enum Kind : u32 {
  kNoDivergence = 0,
  kReg,
  kHi,
  kLo,
  kWriteVal,
  kReadAddr,
  kWriteAddr,
  kTraceExhausted,
  kCompiledExtraOps,
  kPathCap,
  kKindCount,
};
const char *const kKindNames[kKindCount] = {
    "none",    "reg", "hi", "lo", "write-val", "read-addr", "write-addr", "trace-exhausted", "compiled-extra-ops",
    "path-cap"};

struct State {
  u32 lo = 0, hi = 0; /* frame window; hi 0 = off */
  bool record_only = false, open = false;
  u32 block = 0, frame = 0;
  CPUState start{};
} s_blk;

/* interp_expected holds the interpreter's side, compiled_actual the trace's. */
struct Divergence {
  u32 found = 0, kind = 0, frame = 0, block = 0, pc = 0, addr = 0, interp = 0, compiled = 0, reg = 0;
  u64 blocks = 0;
  int div_idx = -1;
  u32 records = 0;
  PsxLsRecord trace[PSX_LS_REPORT_RECORDS]{};
} s_div;

void record(u32 kind, u32 pc, u32 addr, u32 interp, u32 compiled, u32 index) {
  s_div.found = 1;
  s_div.kind = kind;
  s_div.frame = s_blk.frame;
  s_div.block = s_blk.block;
  s_div.pc = pc;
  s_div.addr = addr;
  s_div.interp = interp;
  s_div.compiled = compiled;
  s_div.div_idx = (int)index;
  s_div.records = ls_trace_copy_head(s_div.trace);
}

/* Replays the open block up to the leader at `next` (or its first control
   transfer, or 512 instructions) and keeps the first divergence. */
void replay_and_compare(u32 next) {
  CPUState cpu = s_blk.start;
  PsxLsReplaySave save;
  ls_replay_open(&save);
  const PsxLsMismatch *m = ls_trace_mismatch();
  const u32 stop = next & 0x1FFFFFFFu;
  u32 pc = s_blk.block | 0x80000000u;
  for (u32 steps = 0; steps < kBlockCap && !m->kind && !ls_trace_replay_done(); steps++) {
    if (steps && (pc & 0x1FFFFFFFu) == stop) break;
    int flow = 0;
    u32 w = 0;
    if (!ls_replay_step(&cpu, &pc, &flow, &w) || flow) break;
  }
  ls_replay_close(&save, cpu.gpr);
  s_div.blocks++;
  if (m->kind) {
    const u32 kind = m->kind == PSX_LS_MISMATCH_READ         ? kReadAddr
                     : m->kind == PSX_LS_MISMATCH_WRITE_ADDR ? kWriteAddr
                                                             : kWriteVal;
    record(kind, m->pc, m->address, m->actual, m->expected, m->index);
  } else if (ls_trace_replay_done()) {
    record(kTraceExhausted, pc, 0, ls_trace_index(), ls_trace_count(), ls_trace_index());
  }
}

void close_record() {
  psx_cyc_batch_flush();
  ls_set_mode(0, 0);
  s_blk.open = false;
}
}  // namespace

extern "C" void ls_block_reset(void) {
  s_blk = State{};
  s_div = Divergence{};
}

extern "C" int ls_block_is_open(void) {
  return s_blk.open;
}

extern "C" void ls_set_window(u32 frame_lo, u32 frame_hi) {
  s_blk.lo = frame_lo;
  s_blk.hi = frame_hi;
}

extern "C" void ls_set_record_only(int on) {
  s_blk.record_only = on != 0;
}

extern "C" void ls_at_leader(u32 block, const CPUState *ctx) {
  if (ls_func_at_leader(block, ctx)) return;
  if (s_blk.hi == 0 || s_div.found || !ctx || g_psx_cyc.ls_replay_active) return;
  if (!s_blk.open && ls_trace_busy()) return; /* an owner run holds the trace */
  const u32 frame = (u32)psx_machine_frame_count();
  if (frame < s_blk.lo || frame > s_blk.hi) {
    if (s_blk.open) close_record();
    return;
  }
  if (s_blk.open) {
    close_record();
    if (!ls_trace_unusable()) {
      if (s_blk.record_only)
        s_div.blocks++;
      else
        replay_and_compare(block);
    }
    if (s_div.found) return;
  }
  if (g_ls.dirty_observe || !ls_address_followed(block)) return;
  psx_cyc_batch_flush();
  s_blk.start = *ctx;
  s_blk.block = block;
  s_blk.frame = frame;
  ls_trace_clear();
  s_blk.open = true;
  ls_set_mode(1, 0);
}

extern "C" size_t ls_get_diverge_json(char *buf, size_t size) {
  if (!buf || size == 0) return 0;
  const Divergence &d = s_div;
  const int n =
      std::snprintf(buf, size,
                    "{\"found\":%d,\"kind\":\"%s\",\"frame\":%u,\"block\":\"0x%08X\",\"pc\":\"0x%08X\","
                    "\"addr\":\"0x%08X\",\"interp_expected\":\"0x%08X\",\"compiled_actual\":\"0x%08X\","
                    "\"reg\":%d,\"blocks_checked\":%llu,\"window\":[%u,%u],\"div_idx\":%d,\"trace\":[",
                    (int)d.found, kKindNames[d.kind < kKindCount ? d.kind : 0], d.frame, d.block, d.pc, d.addr,
                    d.interp, d.compiled, (int)d.reg, (unsigned long long)d.blocks, s_blk.lo, s_blk.hi, d.div_idx);
  if (n < 0) return 0;
  if ((size_t)n >= size) return size - 1;
  return ls_json_close(buf, size, (size_t)n, d.trace, d.records);
}

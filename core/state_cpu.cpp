/*
 * Describes one bound CPUState as two sections, a fixed one for the architectural words and a
 * versioned one for timing. Binding must come before either visit runs, as both reach the record
 * through s_cpu. Loading the timing section sets a flag, which the later resync uses to choose
 * between restored values and defaults.
 */
#include "core/state_cpu.h"

#include "core/psx_cyc_inline.h"
#include "core/psx_scheduler.h"
#include "core/state.h"

/* state: the bound record's words and timing fields, applied as saved (the
   GTE's mirrored registers included); derived: none. */
namespace {
CPUState *s_cpu;
bool s_timing_restored;

void visit_cpu(PsxStateVisitor *v) {
  psx_state_u32_array(v, s_cpu->gpr, 32);
  psx_state_u32(v, &s_cpu->pc);
  /* A load resumes the guest there. */
  if (v->ok && psx_state_reading(v)) {
    // In CHECK the field still holds the old pc, so the blob's value comes from psx_state_last.
    // 0x80010002 fails on its low two bits; an aligned pc must also be dispatchable.
    const u32 pc = (u32)psx_state_last(v);
    if ((pc & 3u) || !psx_is_dispatchable(pc)) psx_state_fail(v, "pc is no resume address");
  }
  psx_state_u32(v, &s_cpu->hi);
  psx_state_u32(v, &s_cpu->lo);
  psx_state_u32_array(v, s_cpu->cop0, 32);
  psx_state_u32_array(v, s_cpu->gte_data, 32);
  psx_state_u32_array(v, s_cpu->gte_ctrl, 32);
}

/* A register index is 0..32 (32: none). */
void reg_index(PsxStateVisitor *v, u8 *p, const char *name) {
  // Widened to u32 so that the limit sees the whole stored word: 288 would narrow to a valid 32,
  // but is refused here.
  u32 x = *p;
  psx_state_u32_below(v, &x, PSX_LD_NONE + 1, name);
  if (psx_state_loading(v)) *p = (u8)x;
}

void visit_timing(PsxStateVisitor *v) {
  psx_state_u64(v, &s_cpu->muldiv_ready);
  psx_state_u64(v, &s_cpu->gte_ready);
  psx_state_bytes(v, s_cpu->read_absorb, sizeof s_cpu->read_absorb);
  reg_index(v, &s_cpu->read_absorb_which, "read_absorb_which");
  reg_index(v, &s_cpu->read_fudge, "read_fudge");
  reg_index(v, &s_cpu->ld_which, "ld_which");
  psx_state_u32(v, &s_cpu->ld_absorb);
  if (psx_state_loading(v)) s_timing_restored = true;
}

const PsxStateSection kCpu = {PSX_STATE_ID_CPU, "cpu", 0, 0, visit_cpu, nullptr};
const PsxStateSection kTiming = {PSX_STATE_ID_CPU_TIMING, "cpu_timing", 1, 1, visit_timing, nullptr};
}  // namespace

static_assert(sizeof(((CPUState *)nullptr)->read_absorb) == PSX_LD_NONE + 1, "one shadow per register and none");

extern "C" void psx_state_cpu_register(CPUState *ctx) {
  s_cpu = ctx;
  psx_state_register(&kCpu);
  psx_state_register(&kTiming);
}

extern "C" CPUState *psx_state_cpu(void) {
  return s_cpu;
}

extern "C" void psx_state_cpu_resync_timing(CPUState *ctx) {
  // Read and cleared before the early return, so the next load without a timing section does not
  // inherit this answer.
  const bool restored = s_timing_restored;
  s_timing_restored = false;
  if (!ctx || restored) return;
  ctx->muldiv_ready = psx_cycle_count;
  ctx->gte_ready = psx_cycle_count;
  for (u8 &a : ctx->read_absorb) a = 0;
  ctx->read_absorb_which = 0;
  ctx->read_fudge = PSX_LD_NONE;
  ctx->ld_which = PSX_LD_NONE;
  ctx->ld_absorb = 0;
}

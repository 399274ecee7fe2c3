/*
 * Replaces the machine's state with a set of blobs, each paired with a registered section by
 * index. psx_state_load_here goes through psx_state_apply_here, which validates the whole set
 * before psx_state_apply_validated loads the first blob, and then enters the scheduler at the
 * restored pc. Resynchronisation follows the last load, because it works from restored values.
 */
#include "core/safe_point.h"

#include <cstdio>

#include "core/dirty_ram_dispatch.h"
#include "core/interpreter.h"
#include "core/interrupts.h"
#include "core/psx_cycles.h"
#include "core/psx_idle_exact.h"
#include "core/psx_idle_skip.h"
#include "core/psx_poll_skip.h"
#include "core/psx_scheduler.h"
#include "core/state.h"
#include "core/state_cpu.h"

/* state: none. */
namespace {
/* The machine can take a state of `count` sections now. */
bool can_apply(const PsxStateBlob *blobs, u32 count, PsxError *err) {
  if (!psx_hle_scheduler_enabled()) {
    psx_error_set(err, "state load refused: guest threads run on host fibers, whose stacks a state cannot hold");
    return false;
  }
  const u32 n = psx_state_section_count();
  // Blobs carry no id, so index alone pairs them; equal counts also keep psx_state_section_at(i)
  // from returning null in the loops below.
  if (!blobs || count != n) {
    psx_error_set(err, "state has %u sections, the machine registers %u", count, n);
    return false;
  }
  return true;
}
}  // namespace

extern "C" int psx_state_apply_here(CPUState *ctx, const PsxStateBlob *blobs, u32 count, PsxError *err) {
  if (!can_apply(blobs, count, err)) return 0;
  // A pass of its own: if blob 5 is refused, blobs 0 to 4 have not been loaded yet.
  for (u32 i = 0; i < count; i++)
    if (!psx_state_section_validate(psx_state_section_at(i), blobs[i].data, blobs[i].len, err)) return 0;
  return psx_state_apply_validated(ctx, blobs, count, err);
}

extern "C" int psx_state_apply_validated(CPUState *ctx, const PsxStateBlob *blobs, u32 count, PsxError *err) {
  if (!can_apply(blobs, count, err)) return 0;
  for (u32 i = 0; i < count; i++)
    if (!psx_state_section_load(psx_state_section_at(i), blobs[i].data, blobs[i].len, err)) return 0;
  psx_cycles_resync_after_restore();
  psx_idle_skip_resync();
  psx_poll_skip_forget();
  psx_idle_exact_forget();
  dirty_ram_ld_delay_discard();
  dirty_ram_irq_ambient_resync_after_restore();
  // Comes after the load loop, where a timing section sets the flag this call consumes.
  psx_state_cpu_resync_timing(ctx);
  interrupts_resync_after_restore();
  for (u32 i = 0; i < count; i++)
    if (void (*after)(void) = psx_state_section_at(i)->after_restore) after();
  return 1;
}

extern "C" int psx_state_load_here(CPUState *ctx, const PsxStateBlob *blobs, u32 count, PsxError *err) {
  if (!psx_state_apply_here(ctx, blobs, count, err)) return 0;
  psx_scheduler_resume_at(ctx->pc);
}

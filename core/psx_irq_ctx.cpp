/*
 * Keeps a ring of interrupt deliveries for later inspection. The entry call fills a fresh slot
 * from the interrupt registers, the cycle and frame counters, the DMA depth and the CPU record,
 * and returns its sequence number; the exit call takes that number back to find the slot and add
 * what the handler left. The CPU record is only read.
 */
#include "core/psx_irq_ctx.h"

#include <cstring>

#include "core/dma_context.h"
#include "core/frame_counter.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_cycles.h"
#include "core/psx_device_hooks.h"
#include "core/psx_generated.h"
#include "core/psx_irq_check.h"

namespace {
PsxIrqCtxLog s_log;
}

extern "C" {

const PsxIrqCtxLog *psx_irqctx_log(void) {
  return &s_log;
}

u64 psx_irqctx_enter(const CPUState *ctx, u32 sr, u32 resume_pc, u32 epc) {
  const u32 istat = interrupts_get_i_stat(), imask = interrupts_get_i_mask();
  u32 probe = 0;
  if (const u8 *ram = memory_get_ram_ptr()) std::memcpy(&probe, ram + (PSX_IRQCTX_PROBE_ADDR & g_psx_mem.ram_mask), 4);
  PsxIrqCtxRecord &r = s_log.ring[s_log.seq % PSX_IRQCTX_RING];
  // Wipes the exit fields of the delivery 4096 earlier, so one that has not reached its exit call
  // shows zeros there instead of old values.
  r = PsxIrqCtxRecord{};
  r.seq = s_log.seq;
  r.cycle = psx_get_cycle_count();
  r.frame = (u32)psx_machine_frame_count();
  r.istat = istat, r.imask = imask, r.sr = sr, r.probe = probe;
  r.cd_dma = g_psx_devices.dma_cdrom_transfer_active() ? 1u : 0u;
  r.vblank = istat & imask & 1u;
  r.dma_depth = g_dma_cur.exec_depth;
  r.resume_pc = resume_pc, r.epc = epc;
  r.sp = ctx->gpr[29];
  r.dirty_site = g_irq_resume.pump_site;
  return s_log.seq++;
}

void psx_irqctx_exit(u64 seq, const CPUState *ctx, u32 exit_pc, u32 reason, u32 same_thread, u32 restored,
                     const u32 *saved_gpr, u32 restarts) {
  PsxIrqCtxRecord &r = s_log.ring[seq % PSX_IRQCTX_RING];
  if (r.seq != seq) return;  // overwritten by the deliveries nested in it
  r.exit_pc = exit_pc, r.reason = reason, r.same_thr = same_thread, r.restored = restored;
  r.v0_exit = ctx->gpr[2], r.v0_saved = saved_gpr[2];
  r.v1_exit = ctx->gpr[3], r.v1_saved = saved_gpr[3];
  r.ra_exit = ctx->gpr[31], r.ra_saved = saved_gpr[31];
  r.restore_reentries = restarts;
}

}  // extern "C"

/*
 * Keeps the newest interpreter run and the newest control transfer in g_insn_log, each record
 * replacing the one before while its sequence number counts on. dirty_ram_log_run fills both from
 * the registers as the run left them. insn_freeze_arrival counts dispatches to one chosen address
 * and at the nth sets the frozen flag, after which dirty_ram_log_run leaves the instruction record
 * alone.
 */
#include "core/insn_log.h"

#include "core/frame_counter.h"
#include "core/interpreter.h"
#include "core/psx_tcb.h"

/* diagnostics: the instruction and flow logs, the freeze settings and
   snapshot (the function trace clears the frozen flag at a machine reset). */
extern "C" {
PsxInsnLog g_insn_log;

void dirty_ram_log_run(const CPUState *ctx, u32 target, u32 before_s0, u32 last_pc, int transferred) {
  const u32 *g = ctx->gpr;
  const u32 frame = (u32)psx_machine_frame_count();
  // Comes before the frozen test, so the flow log and its count go on while the instruction log
  // stands still.
  if (transferred)
    g_insn_log.flow_last =
        PsxFlowLogRecord{g_insn_log.flow_seq++, last_pc, ctx->pc, g[31], g[4], g[5], g[6], g[7], g[29], frame};
  if (g_insn_log.frozen) return;
  u32 insn = 0;
  psx_interp_fetch(last_pc, &insn);
  /* Read past the bus, so that logging leaves read traces untouched. */
  const u32 pcb = fetch_word(0x108), tcb = pcb ? fetch_word(pcb) : 0;
  g_insn_log.insn_last = PsxInsnLogRecord{.seq = g_insn_log.insn_seq++,
                                          .pc = last_pc,
                                          .insn = insn,
                                          .next_pc = ctx->pc,
                                          .target = target,
                                          .before_s0 = before_s0,
                                          .after_s0 = g[16],
                                          .sp = g[29],
                                          .ra = g[31],
                                          .v0 = g[2],
                                          .v1 = g[3],
                                          .a0 = g[4],
                                          .a1 = g[5],
                                          .a2 = g[6],
                                          .a3 = g[7],
                                          .t0 = g[8],
                                          .t1 = g[9],
                                          .t2 = g[10],
                                          .at = g[1],
                                          .k0 = g[26],
                                          .k1 = g[27],
                                          .current_tcb = tcb,
                                          .task_ptr = pcb,
                                          .task_mode = tcb ? fetch_word(tcb + 4) : 0,
                                          .task_submode = tcb ? fetch_word(tcb) : 0,
                                          .frame = frame,
                                          .transferred = (u8)(transferred != 0)};
}

void insn_freeze_arrival(CPUState *ctx, u32 target) {
  // The target loses its segment bits, so 0x80010000 and 0xA0010000 both match a freeze_addr of
  // 0x00010000; a freeze_addr kept with segment bits would never match.
  if (!g_insn_log.freeze_addr || (target & 0x1FFFFFFFu) != g_insn_log.freeze_addr) return;
  // Tests for equality, so later arrivals do not overwrite the snapshot: with freeze_nth 3,
  // arrivals 1 and 2 return here, 3 freezes, and 4 returns again.
  if (++g_insn_log.freeze_count != g_insn_log.freeze_nth) return;
  g_insn_log.frozen = 1;
  PsxInsnFreezeSnapshot &s = g_insn_log.freeze_snapshot;
  s.valid = 1;
  s.pc = target;
  s.insn = fetch_word(target);
  s.tcb = psx_sched_current_tcb(ctx);
  for (int r = 0; r < 32; r++) s.gpr[r] = ctx->gpr[r];
}
}

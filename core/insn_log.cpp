#include "core/insn_log.h"

#include "core/frame_counter.h"
#include "core/interpreter.h"
#include "core/psx_scheduler.h"

/* diagnostics: the log, its freeze settings and snapshot (the function trace
   clears the frozen flag at a machine reset). */
extern "C" {
PsxInsnLogRecord g_dirty_ram_insn_log;
u64 g_dirty_ram_insn_log_seq;
int g_insn_log_frozen;
u32 g_insn_freeze_addr, g_insn_freeze_nth, g_insn_freeze_count, g_insn_freeze_on_target;
PsxInsnFreezeSnapshot g_insn_freeze_snapshot;

void dirty_ram_log_marker(u32 pc, u32 word, u8 marker) {
  if (g_insn_log_frozen) return;
  g_dirty_ram_insn_log = PsxInsnLogRecord{g_dirty_ram_insn_log_seq++, pc, word, (u32)psx_machine_frame_count(), marker};
}

void insn_freeze_arrival(CPUState *ctx, u32 target) {
  if (!g_insn_freeze_addr || (target & 0x1FFFFFFFu) != g_insn_freeze_addr) return;
  if (++g_insn_freeze_count != g_insn_freeze_nth) return;
  g_insn_log_frozen = 1;
  PsxInsnFreezeSnapshot &s = g_insn_freeze_snapshot;
  s.valid = 1;
  s.pc = target;
  s.insn = fetch_word(target);
  s.tcb = psx_sched_current_tcb(ctx);
  for (int r = 0; r < 32; r++) s.gpr[r] = ctx->gpr[r];
}
}

#include "core/interpreter.h"
#include "core/psx_generated.h"
#include "core/psx_lockstep_trace.h"

/* The interpreter runs of the two lockstep modes. */
extern "C" void ls_replay_open(PsxLsReplaySave *save) {
  save->unsupported_seen = g_interp.unsupported_seen;
  save->unsupported_pc = g_interp.unsupported_pc;
  save->unsupported_insn = g_interp.unsupported_insn;
  save->unsupported_reason = g_interp.unsupported_reason;
  save->last_store_pc = g_cpu_where.last_store_pc;
  save->current_func = g_cpu_where.func_addr;
  dirty_ram_ld_delay_save(&save->load_delay);
  dirty_ram_ld_delay_discard();
  g_interp.unsupported_seen = 0;
  ls_trace_rewind();
  ls_set_mode(2, 1);
}

extern "C" void ls_replay_close(const PsxLsReplaySave *save, u32 *gpr) {
  dirty_ram_ld_delay_flush(gpr);
  dirty_ram_ld_delay_restore(&save->load_delay);
  ls_set_mode(0, 0);
  g_interp.unsupported_seen = save->unsupported_seen;
  g_interp.unsupported_pc = save->unsupported_pc;
  g_interp.unsupported_insn = save->unsupported_insn;
  g_interp.unsupported_reason = save->unsupported_reason;
  g_cpu_where.last_store_pc = save->last_store_pc;
  g_cpu_where.func_addr = save->current_func;
}

extern "C" int ls_replay_step(CPUState *cpu, u32 *pc, int *flow, u32 *word) {
  u32 w = 0, next = *pc + 4;
  if (!psx_interp_fetch(*pc, &w)) return 0;
  ls_set_cur_pc(*pc);
  *flow = exec_one_fetched(cpu, *pc, w, &next);
  *word = w;
  *pc = *flow ? cpu->pc : next;
  return 1;
}

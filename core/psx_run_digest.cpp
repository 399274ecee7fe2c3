/*
 * Condenses the machine at the end of a run into checksums and register values, so that two runs
 * can be compared by their text. The formatter works on whatever CPU state it is given, while RAM,
 * scratchpad and cycle count come from the live machine. Printing is gated by a run option and
 * happens once, whichever of the two report functions comes first.
 */
#include "core/psx_run_digest.h"

#include <cstdio>
#include <cstdlib>

#include "core/interpreter.h"
#include "core/memory.h"
#include "core/psx_cycles.h"
#include "core/psx_idle_skip.h"
#include "core/psx_idle_skip_diag.h"
#include "core/psx_irq_check.h"
#include "core/psx_poll_skip.h"
#include "core/run_options.h"
#include "util/crc32.h"

/* host: whether the end-of-run digest was printed. */
namespace {
bool s_reported;

/* The load-stall and pipeline fields after the CPU section. */
u32 stall_digest(const CPUState *c) {
  // Fields are hashed one by one, so padding between them stays out; their order is part of the
  // result.
  u32 crc = 0xFFFFFFFFu;
  crc = crc32_update(crc, &c->muldiv_ready, sizeof c->muldiv_ready);
  crc = crc32_update(crc, &c->gte_ready, sizeof c->gte_ready);
  crc = crc32_update(crc, c->read_absorb, sizeof c->read_absorb);
  crc = crc32_update(crc, &c->read_absorb_which, 1);
  crc = crc32_update(crc, &c->read_fudge, 1);
  crc = crc32_update(crc, &c->ld_which, 1);
  crc = crc32_update(crc, &c->ld_absorb, sizeof c->ld_absorb);
  return ~crc;
}
}  // namespace

extern "C" size_t psx_run_digest_format(const CPUState *c, char *buf, size_t cap) {
  if (!buf || cap == 0) return 0;
  const u32 cpu = crc32_compute(c, PSX_CPU_SECTION_WORDS * 4);
  const u32 ram = crc32_compute(memory_get_ram_ptr(), memory_get_ram_bytes());
  const u32 scratch = crc32_compute(memory_get_scratchpad_ptr(), PSX_SCRATCH_SIZE);
  int n = std::snprintf(buf, cap,
                        "morvathen: run digest cycles=%llu cpu=%08X stall=%08X ram=%08X scratch=%08X\n"
                        "morvathen: run digest pc=%08X hi=%08X lo=%08X sr=%08X cause=%08X epc=%08X\n"
                        "morvathen: run digest gpr",
                        (unsigned long long)psx_get_cycle_count(), cpu, stall_digest(c), ram, scratch, c->pc, c->hi,
                        c->lo, c->cop0[PSX_COP0_SR], c->cop0[PSX_COP0_CAUSE], c->cop0[PSX_COP0_EPC]);
  // snprintf returns the length it wanted, so n can pass cap. The test stops the loop before cap -
  // n would wrap to a huge size.
  for (int r = 0; r < 32 && n > 0 && (size_t)n < cap; r++)
    n += std::snprintf(buf + n, cap - (size_t)n, " %08X", c->gpr[r]);
  if (n > 0 && (size_t)n < cap) n += std::snprintf(buf + n, cap - (size_t)n, "\n");
  // A cut text reports what is really in buf: cap 64 gives 63.
  return n < 0 ? 0 : ((size_t)n < cap ? (size_t)n : cap - 1);
}

extern "C" void psx_run_digest_report(const CPUState *c) {
  if (!c || s_reported || !psx_run_options()->run_digest) return;
  s_reported = true;
  char buf[1024];
  psx_run_digest_format(c, buf, sizeof buf);
  std::fputs(buf, stdout);
  std::printf("morvathen: interpreted %llu instructions\n", (unsigned long long)g_interp.insns_run);
  std::printf("morvathen: idle-loop skip: %llu skips, %llu cycles\n", (unsigned long long)g_idle_skip_diag.count,
              (unsigned long long)g_idle_skip_diag.cycles);
  std::printf("morvathen: poll-loop skip: %llu passes, %llu cycles\n", (unsigned long long)psx_poll_skip_diag()->passes,
              (unsigned long long)psx_poll_skip_diag()->cycles);
  std::fflush(stdout);
}

extern "C" void psx_run_digest_report_stopped(const CPUState *c) {
  if (!c) return;
  CPUState at = *c;
  // Works on a copy, so the caller's state keeps its own pc; a zero from the last interrupt check
  // leaves the copy's pc as it was.
  if (const u32 pc = psx_last_irq_check_pc()) at.pc = pc;
  psx_run_digest_report(&at);
}

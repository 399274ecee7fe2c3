// The post-load probe: per-VBlank diagnostics of the 300 VBlanks after a
// save-state or rewind load, with the guest addresses seen while it stalls
// (no GP0 command in a VBlank).
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "core/interrupts.h"
#include "core/psx_cycles.h"
#include "core/psx_debug_hooks.h"
#include "core/psx_generated.h"
#include "core/psx_irq_check.h"
#include "core/run_options.h"
#include "gpu/gpu.h"
#include "snapshots/post_load_probe_internal.h"
#include "snapshots/psx_state_notify.h"
#include "util/psx_log.h"

namespace {

constexpr int kProbeVblanks = 300;
constexpr u32 kPcTable = 8;

// Counts up to eight distinct addresses in the order first seen; only the first `used` entries are
// valid.
struct PcTable {
  u32 pc[kPcTable];
  u32 n[kPcTable];
  u32 used;
};

int s_post_load_probe_enabled = -1; /* -1 unread, 0 off, 1 on */
int s_post_load_probe_left;
int s_post_load_probe_i;
// Source of the running GP0 count. It may be null: the count then reads 0 and no VBlank is taken
// for a stall.
u64 (*s_gp0)(void);
// Readings of the previous VBlank, or of arming, so that each log line shows differences and not
// totals.
u64 s_base_gp0, s_base_cycles;
double s_base_ms;
PsxPlpCycleDiag s_base_plp;
u64 s_gp0_total;
int s_post_load_probe_in_stall;
int s_post_load_probe_stall_run;
PcTable s_stall_pc, s_live_pc;

double now_ms() {
  // The monotonic clock keeps changes of the system time out of the intervals.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec / 1e6;
}

u64 gp0_now() {
  return s_gp0 ? s_gp0() : 0;
}

void note_pc(PcTable &t, u32 pc) {
  for (u32 i = 0; i < t.used; i++)
    if (t.pc[i] == pc) {
      // The count stops at its maximum instead of wrapping to 0.
      if (t.n[i] != 0xFFFFFFFFu) t.n[i]++;
      return;
    }
  // Once the table is full, new addresses are dropped while known ones still count.
  if (t.used < kPcTable) {
    t.pc[t.used] = pc;
    t.n[t.used++] = 1;
  }
}

void log_table(const PcTable &t, const char *name, const char *tag) {
  if (!t.used) return;
  psx_log(PSX_LOG_INFO, "post_load_probe %s (%s):", name, tag);
  for (u32 i = 0; i < t.used; i++) psx_log(PSX_LOG_INFO, " 0x%08X×%u", t.pc[i], t.n[i]);
  psx_log(PSX_LOG_INFO, "\n");
}

void clear_stall() {
  s_post_load_probe_in_stall = 0;
  s_post_load_probe_stall_run = 0;
  s_stall_pc = PcTable{};
  s_live_pc = PcTable{};
}

}  // namespace

// Arming again during a run starts the 300 VBlanks afresh. The option is read on the first call
// and kept until post_load_probe_reset.
void post_load_probe_arm(u64 (*gp0)(void)) {
  if (s_post_load_probe_enabled < 0) s_post_load_probe_enabled = psx_run_options()->post_load_probe ? 1 : 0;
  if (!s_post_load_probe_enabled) {
    s_post_load_probe_left = 0;
    psx_plp_cycle_diag_set(0);
    return;
  }
  s_gp0 = gp0;
  s_base_gp0 = gp0_now();
  s_base_cycles = psx_get_cycle_count();
  s_base_ms = now_ms();
  s_gp0_total = 0;
  psx_plp_cycle_diag_set(1);
  s_base_plp = PsxPlpCycleDiag{};
  s_post_load_probe_left = kProbeVblanks;
  s_post_load_probe_i = 0;
  clear_stall();
  psx_log(PSX_LOG_INFO,
          "savestate: post_load_probe armed (300 vblanks; PSX_POST_LOAD_PROBE=1; live_pc/ci/adv diag on)\n");
}

extern "C" {

int post_load_probe_left(void) {
  return s_post_load_probe_left;
}

void post_load_probe_reset(void) {
  // Back to unread, so the next arming looks at the run options again.
  s_post_load_probe_enabled = -1;
  s_post_load_probe_left = 0;
  psx_plp_cycle_diag_set(0);
}

void post_load_probe_on_vblank(int turbo, int reached) {
  if (s_post_load_probe_left <= 0) return;
  s_post_load_probe_left--;
  // Counts from 1 while the remainder falls, so the two add up to 300 throughout a run.
  const int index = ++s_post_load_probe_i;
  const u64 gp0 = gp0_now(), cycles = psx_get_cycle_count();
  const double ms = now_ms();
  const u64 d_gp0 = gp0 - s_base_gp0, d_cycles = cycles - s_base_cycles;
  const double d_ms = ms - s_base_ms;
  s_base_gp0 = gp0;
  s_base_cycles = cycles;
  s_base_ms = ms;
  s_gp0_total += d_gp0;
  PsxPlpCycleDiag plp{};
  psx_plp_cycle_diag_get(&plp);
  const u64 d_adv = plp.adv_calls - s_base_plp.adv_calls, d_sum = plp.adv_sum - s_base_plp.adv_sum,
            d_svc = plp.svc_calls - s_base_plp.svc_calls;
  // A maximum cannot be split by subtraction, so it is fetched apart from the counters compared
  // with s_base_plp.
  const u32 max_chunk = psx_plp_cycle_diag_take_max_chunk();
  s_base_plp = plp;

  const CPUState *cpu = debug_cpu_ptr;
  // Without a CPU pointer both read 0, and a live address of 0 is not noted.
  const u32 live = cpu ? cpu->pc : 0, ra = cpu ? cpu->gpr[31] : 0;
  const u32 irq_pc = psx_last_irq_check_pc(), resume = psx_compiled_irq_resume_pc();
  const u32 func = g_cpu_where.func_addr;
  GpuDisplayInfo d{};
  gpu_get_display_info(&d);

  const bool stalled = s_gp0 && d_gp0 == 0;
  // Logs VBlanks 1 to 32, then 45, 60 and so on up to 300; stalled ones are added below.
  bool log = index <= 32 || index % 15 == 0 || s_post_load_probe_left == 0;
  if (stalled) {
    s_post_load_probe_stall_run++;
    s_post_load_probe_in_stall = 1;
    // Falls back to the resume address when no check address is known. Together with func this can
    // note two addresses a VBlank, so the counts may exceed the stall's length.
    if (const u32 at = irq_pc ? irq_pc : resume) note_pc(s_stall_pc, at);
    if (func) note_pc(s_stall_pc, func);
    if (live) note_pc(s_live_pc, live);
    log = true;
  } else if (s_post_load_probe_in_stall) {
    // The first VBlank with GP0 commands again: reports the stall's length and addresses, then
    // clears them so that the next stall starts from nothing.
    psx_log(PSX_LOG_INFO,
            "post_load_probe STALL_END at #%d after %d vblanks (irq_pc=0x%08X resume=0x%08X func=0x%08X "
            "live=0x%08X ra=0x%08X)\n",
            index, s_post_load_probe_stall_run, irq_pc, resume, func, live, ra);
    log_table(s_stall_pc, "stall_pcs", "end");
    log_table(s_live_pc, "live_pcs", "end");
    clear_stall();
  }
  if (log)
    psx_log(PSX_LOG_INFO,
            "post_load_probe #%d: live=0x%08X ra=0x%08X irq_pc=0x%08X resume=0x%08X func=0x%08X turbo=%d "
            "reached=%d fb=%ux%u@(%u,%u) dis=%d d24=%d gp0=%llu istat=0x%X imask=0x%X cyc=%llu host_ms=%.2f "
            "adv(n=%llu sum=%llu max=%u svc=%llu)\n",
            index, live, ra, irq_pc, resume, func, turbo, reached, d.width, d.height, d.display_x, d.display_y,
            (int)d.disabled, (int)d.depth24, (unsigned long long)d_gp0, interrupts_get_i_stat(),
            interrupts_get_i_mask(), (unsigned long long)d_cycles, d_ms, (unsigned long long)d_adv,
            (unsigned long long)d_sum, max_chunk, (unsigned long long)d_svc);
  if (s_post_load_probe_left == 0) {
    // A stall that lasts to the end never reaches STALL_END, so its addresses are logged here.
    if (s_post_load_probe_in_stall) {
      log_table(s_stall_pc, "stall_pcs", "done-still-stalled");
      log_table(s_live_pc, "live_pcs", "done-still-stalled");
    }
    // Arming switched the cycle diagnostics on; they go off again with the last VBlank.
    psx_plp_cycle_diag_set(0);
    psx_log(PSX_LOG_INFO, "post_load_probe DONE: n=%d gp0_tot=%llu\n", index, (unsigned long long)s_gp0_total);
  }
}

}  // extern "C"

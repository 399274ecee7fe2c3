// The CD-ROM bisect of a match: window, arm and the per-tick drive line.
#include "netplay/psx_netplay_cd_bisect.h"

#include <cstdio>

#include "core/run_options.h"
#include "devices/mdec.h"
#include "devices/mdec_diag.h"
#include "gpu/gpu.h"
#include "machine/machine_inspect.h"
#include "media/cdrom_diag.h"
#include "netplay/netplay_machine_digest.h"
#include "netplay/psx_netplay_state.h"
#include "util/psx_log.h"

namespace {

// Filled once by np_cd_bisect_init, after which only the arm and the logging marks change. The
// window lo..hi includes both ends, while armed_until is the first tick past the arm.
struct CdBisect {
  bool init, on;
  uint32_t lo, hi, span;
  uint32_t armed_until;  // 0: not armed
  uint32_t last_logged;
  // Tick 0 is a valid tick, so last_logged alone could not tell "nothing logged yet" from "tick 0
  // logged".
  bool logged_any;
} s;

// With armed_until at 0 the second test fails for every tick, which leaves the window alone to
// decide.
bool in_reach(uint32_t sim) {
  return (sim >= s.lo && sim <= s.hi) || sim < s.armed_until;
}

}  // namespace

extern "C" {

void np_cd_bisect_init(void) {
  if (s.init) return;
  // Set before the switch is looked at, so a disabled bisect is also read once. The other entry
  // points call this first, so none of them depends on an earlier init.
  s.init = true;
  const PsxRunOptions *o = psx_run_options();
  s.on = o->rb_cd_bisect != 0;
  s.lo = uint32_t(o->rb_cd_bisect_lo);
  s.hi = uint32_t(o->rb_cd_bisect_hi);
  s.span = uint32_t(o->rb_cd_bisect_arm);
  if (!s.on) return;
  psx_log(PSX_LOG_WARN,
          "morvathen: rb CD bisect ON sim=%u..%u +arm=%u after media flush_resume (per-tick crumbs + cd-cmd "
          "ISSUE/QUEUE/DONE; diff peer lines by cyc, ignore resim=1)\n",
          s.lo, s.hi, s.span);
  std::fflush(stderr);
}

void psx_netplay_cd_bisect_arm(uint32_t sim, uint32_t span) {
  np_cd_bisect_init();
  if (!s.on) return;
  // The span comes from the caller, else the configured one, else 48: sim 1000 with both at 0
  // gives 1048, so 1047 is the last armed tick. The sum is 64 bits wide so that it cannot wrap.
  const uint64_t until = uint64_t(sim) + (span ? span : s.span ? s.span : 48);
  // Near the top of the range the end is clamped: 0xFFFFFFF0 + 48 would wrap to 0x20 and the arm
  // would already be over. A new arm replaces the previous one, even if it ends sooner.
  s.armed_until = until > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(until);
  psx_log(PSX_LOG_INFO, "morvathen: rb CD bisect arm sim=%u..%u (media flush_resume)\n", sim, s.armed_until - 1);
  std::fflush(stderr);
}

int np_cd_bisect_active(void) {
  np_cd_bisect_init();
  if (!s.on) return 0;
  if (g_np.started && g_np.session) return in_reach(vosk_session_sim_tick(g_np.session)) ? 1 : 0;
  // Without a running session there is no tick to test, so crumbs are on if the window starts at 0
  // or an arm was ever made.
  return s.lo == 0 || s.armed_until ? 1 : 0;
}

void np_cd_bisect_tick(uint32_t sim) {
  np_cd_bisect_init();
  // Only the latest tick is remembered: calls for 10, 10, 11, 10 give lines for 10, 11 and 10
  // again.
  if (!s.on || !g_np.cpu || !in_reach(sim) || (s.logged_any && sim == s.last_logged)) return;
  s.logged_any = true;
  s.last_logged = sim;
  CdromDebugSnapshot cd;
  cdrom_debug_snapshot(&cd);
  NetplayMachineDigest d;
  netplay_machine_digest(g_np.cpu, &d);
  MdecDebugState m;
  mdec_debug_get_state(&m);
  psx_log(PSX_LOG_INFO,
          "morvathen: rb cd-bisect sim=%u cyc=%llu csv=%u pc=%08x i_stat=%08x clk=%08x cd=%08x rd=%d reading=%d "
          "present_d=%d pend=%d/%d pend_cmd=%02x div=%d lba=%d rMSF=%02d:%02d:%02d mode=%02x irq_f=%02x "
          "irq_e=%02x sec_av=%d sec_pos=%d mdec_age=%llu mdec_busy=%u in=%u out=%u/%u depth24=%d xa=%d "
          "fmv_pend=%d\n",
          sim, (unsigned long long)psx_machine_cycle_count(), psx_machine_cycles_since_vblank(), g_np.cpu->pc, cd.i_stat,
          d.core.clk, d.cd, cd.read_delay, cd.reading, cd.irq_delay, cd.pending_active, cd.pending_delay, cd.pending,
          cd.disc_speed_divisor, cd.last_sector_lba, cd.read_minute, cd.read_second, cd.read_sector, cd.mode,
          cd.irq_flag, cd.irq_enable, cd.data_available, cd.read_pos, (unsigned long long)mdec_color_age_cycles(),
          m.busy, m.input_count, m.output_pos, m.output_size, gpu_display_is_depth24(), int(cdrom_xa_stream_active()),
          cdrom_fmv_stream_pending());
  std::fflush(stderr);
}

}  // extern "C"

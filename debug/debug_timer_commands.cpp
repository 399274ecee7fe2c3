// Root counters, the interrupt controller, VBlank delivery and video timing,
// and the execution core's idle skip, lockstep shadows, vsync-query shortcut
// and dispatch tail.
#include <string>

#include "core/fntrace.h"
#include "core/interrupts.h"
#include "core/interrupts_diag.h"
#include "core/psx_debug_hooks.h"
#include "core/psx_idle_skip.h"
#include "core/psx_idle_skip_diag.h"
#include "core/psx_irq_check_diag.h"
#include "core/psx_lockstep.h"
#include "core/psx_video_timing.h"
#include "core/psx_vsync_query.h"
#include "core/timers.h"
#include "debug/debug_handlers.h"
#include "debug/debug_match_guard.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_text.h"
#include "devices/dma.h"
#include "devices/sio.h"
#include "gpu/gpu.h"
#include "media/cdrom.h"

namespace {

// Shared body of both lockstep commands. The settings are applied before the report is fetched, so
// one request can change them and read the result. -1 stands for an absent key and leaves that
// setting alone; a record_only of 0 is passed on.
void lockstep_reply(int id, const char *line, const char *key, void (*record_only)(int), void (*window)(u32, u32),
                    size_t (*json)(char *, size_t), size_t cap) {
  const int lo = debug_json_get_int(line, "lo", -1), hi = debug_json_get_int(line, "hi", -1),
            only = debug_json_get_int(line, "record_only", -1);
  if (only >= 0) record_only(only);
  // The window changes only when both ends are given; a request with just lo or just hi leaves it
  // as it was.
  if (lo >= 0 && hi >= 0) window((u32)lo, (u32)hi);
  // The string serves as the report's buffer and is then cut to the length returned. A length of 0
  // leaves it empty, and the reply carries null, since a key without a value would not be valid
  // JSON.
  std::string text(cap, '\0');
  const size_t n = json(text.data(), cap);
  text.resize(n);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"%s\":%s}", id, key, text.empty() ? "null" : text.c_str());
}

}  // namespace

void cmd_timers_state(int id, const char *) {
  u16 count[3], target[3];
  u32 mode[3], toggle[3], frac[3];
  // The arguments go in as count, mode, target, toggle, frac, which is not the order of the
  // declarations above; arrays of the same type swapped here would still compile.
  timers_get_snapshot(count, mode, target, toggle, frac);
  std::string r;
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"timers\":[", id);
  for (int n = 0; n < 3; n++)
    debug_text_appendf(r, "%s{\"ch\":%d,\"counter\":%u,\"mode\":\"0x%04X\",\"target\":%u,\"irq_line\":%d,\"frac\":%u}",
                       n ? "," : "", n, count[n], mode[n] & 0xFFFFu, target[n], (int)toggle[n], frac[n]);
  r += "]}";
  debug_server_send_line(r.c_str());
}

void cmd_cycles_to_next_event(int id, const char *) {
  // Read once so that the printed mask is the very one the four device figures were computed
  // against.
  const u32 mask = interrupts_get_i_mask();
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\",\"cycles_to_next_event\":%u,"
                        "\"timers\":%u,\"cdrom\":%u,\"dma\":%u,\"sio\":%u}",
                        id, interrupts_get_i_stat(), mask, cycles_to_next_event(), timers_cycles_to_irq(mask),
                        cdrom_cycles_to_irq(mask), dma_cycles_to_irq(mask), sio_cycles_to_irq(mask));
}

void cmd_irq_state(int id, const char *) {
  const u32 stat = interrupts_get_i_stat(), mask = interrupts_get_i_mask();
  // cop0[12] is the status register. Without a CPU pointer it reads as 0, so IEc, IM2 and BEV are
  // then 0 as well. The three are bits 0, 10 and 22: an sr of 0x00400401 gives 1 for each of them.
  const u32 sr = debug_cpu_ptr ? debug_cpu_ptr->cop0[12] : 0;
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\",\"pending\":\"0x%08X\","
                        "\"cop0_sr\":\"0x%08X\",\"IEc\":%u,\"IM2\":%u,\"BEV\":%u,\"dpcr\":\"0x%08X\",\"dicr\":\"0x%08X\"}",
                        id, stat, mask, stat & mask, sr, sr & 1u, (sr >> 10) & 1u, (sr >> 22) & 1u, dma_get_dpcr(),
                        dma_get_dicr());
}

void cmd_vblank_rate(int id, const char *) {
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"cycle_paced_raise\":%llu,\"delivered\":%llu,\"pollhack_raise\":%llu,"
      "\"doff_min\":%d,\"doff_max\":%d,\"doff_cnt\":%u,\"video_standard\":\"%s\",\"vblank_cycles\":%u,"
      "\"hblank_cycles\":%u,\"lines_per_frame\":%u,\"video_standard_changes\":%u}",
      id, (unsigned long long)g_interrupts_diag.vblank_raises, (unsigned long long)g_irq_check_diag.vblank_deliver,
      (unsigned long long)g_pollhack_vblank_count, (int)g_doff_min_last, (int)g_doff_max_last, g_doff_cnt_last,
      psx_video_timing_is_pal() ? "PAL" : "NTSC", g_psx_video_timing.vblank_cycles, g_psx_video_timing.hblank_cycles,
      g_psx_video_timing.lines_per_frame, psx_video_timing_generation());
}

void cmd_idle_skip(int id, const char *line) {
  const int on = debug_json_get_switch(line, "enable");
  // Only a real change goes through the match guard. A request without enable, or one repeating
  // the current state, falls through to the status reply even where a change would be refused.
  if (on >= 0 && on != psx_idle_skip_is_enabled()) {
    if (debug_refuse_in_match(id, "idle_skip")) return;
    psx_idle_skip_set_enabled(on);
  }
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"enabled\":%d,\"skips\":%llu,\"cycles_skipped\":%llu,"
      "\"last_pc\":\"0x%08X\",\"last_quantum\":%u}",
      id, psx_idle_skip_is_enabled(), (unsigned long long)g_idle_skip_diag.count,
      (unsigned long long)g_idle_skip_diag.cycles, g_idle_skip_diag.last_pc, g_idle_skip_diag.last_quantum);
}

void cmd_lockstep(int id, const char *line) {
  lockstep_reply(id, line, "lockstep", ls_set_record_only, ls_set_window, ls_get_diverge_json, 4096);
}

void cmd_lockstep_func(int id, const char *line) {
  lockstep_reply(id, line, "lockstep_func", ls_func_set_record_only, ls_func_set_window, ls_get_func_json, 8192);
}

// With no switch given this is a plain query of the statistics.
void cmd_vsync_query_hle(int id, const char *line) {
  const int on = debug_json_get_switch(line, "enable"), horizon = debug_json_get_switch(line, "horizon"),
            extra = debug_json_get_switch(line, "extra");
  // The guard runs before the first setter, so a refused request leaves all three switches
  // untouched. Unlike in cmd_idle_skip, a switch that repeats its present value is refused too.
  if ((on >= 0 || horizon >= 0 || extra >= 0) && debug_refuse_in_match(id, "vsync_query_hle")) return;
  if (on >= 0) psx_vsync_query_hle_set_enabled(on);
  if (horizon >= 0) psx_vsync_query_hle_set_horizon_enabled(horizon);
  if (extra >= 0) psx_vsync_query_hle_set_extra_horizon_enabled(extra);
  char stats[512];
  psx_vsync_query_hle_stats_json(stats, sizeof stats);
  // The statistics text is placed straight after a comma inside the object, so it has to be a list
  // of members without braces of its own.
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,%s}", id, stats);
}

// Lists the newest dispatch-tail records, oldest first. With 10 written and the default count of
// 64, n is 10 and the sequences run from 0 to 9.
void cmd_disp_ring(int id, const char *line) {
  const int count = debug_json_get_clamped(line, "count", 64, 1, (int)PSX_DISP_TAIL_RING);
  const u64 total = g_fntrace.disp_tail_seq;
  const u64 n = total < (u64)count ? total : (u64)count;
  std::string r;
  // An entry stays under 130 characters even when both 64-bit numbers take 20 digits; the extra
  // 256 bytes cover the head and the closing brackets.
  if (!debug_text_reserve(r, (size_t)n * 130 + 256)) return debug_reply_error(id, "oom");
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"entries\":[", id, (unsigned long long)total);
  for (u64 i = 0; i < n; i++) {
    // count is clamped to the ring's size, so seq is at least total minus that size and its slot
    // has not been reused by a later record.
    const u64 seq = total - n + i;
    const PsxDispTailRecord &e = g_fntrace.disp_tail[seq % PSX_DISP_TAIL_RING];
    debug_text_appendf(r, "%s{\"seq\":%llu,\"cycle\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\"}",
                       i ? "," : "", (unsigned long long)seq, (unsigned long long)e.cycle, e.target, e.ra, e.sp);
  }
  r += "]}";
  debug_server_send_line(r.c_str());
}

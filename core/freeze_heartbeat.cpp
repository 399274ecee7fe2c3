/*
 * Writes one JSON dump of the machine's state when a run ends fatally, and separately decides when
 * an observed freeze deserves a dump. The fatal path builds a file name, opens the file among the
 * reports and lets write_dump print the counters, trace rings, CPU registers and memory around the
 * return address. The policy functions keep their state in the caller's struct: observe asks for a
 * dump by returning 1, and record_result must then be told how it went.
 */
#include "core/freeze_heartbeat.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/crash_trace.h"
#include "core/device_services.h"
#include "core/dirty_ram_dispatch.h"
#include "core/frame_counter.h"
#include "core/interpreter.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_cycles.h"
#include "core/psx_debug_hooks.h"
#include "core/psx_generated.h"
#include "core/psx_irq_check.h"
#include "core/psx_irq_check_diag.h"
#include "core/report_file.h"

/* host: the freeze watchdog's backend name, sequence and flags. */
namespace {
char s_backend[32] = "psx-runtime";
u32 s_seq;
// Set by the first fatal dump and never cleared, so each process tries once, even if the file
// could not be written.
std::atomic<int> s_done{0};
std::atomic<int> s_busy{0};
int s_paused;
FreezePresentGuardReader s_present_guard;

void hex(std::FILE *f, const u8 *b, u32 n) {
  for (u32 i = 0; i < n; i++) std::fprintf(f, "%02x", b[i]);
}

// len may be at most 64, the size of the buffer. Address 0 stands for none: the entry is still
// written, with length 0 and empty hex. The length printed is what was read, not what was asked
// for.
void peek(std::FILE *f, const char *key, u32 addr, u32 len, bool last) {
  u8 b[64];
  const u32 got = addr ? crash_trace_peek(addr, len, b) : 0;
  std::fprintf(f, "\"%s\":{\"addr\":\"0x%08X\",\"len\":%u,\"hex\":\"", key, addr, got);
  hex(f, b, got);
  std::fprintf(f, "\"}%s", last ? "" : ",");
}

void write_dump(std::FILE *f, const char *reason) {
  (void)reason;
  const CPUState *c = debug_cpu_ptr;
  u64 checks = 0, entries = 0, reentry = 0, cooldown = 0;
  u32 dispatches = 0, in_exc = 0, irq_pending = 0, countdown = 0, card = 0;
  u16 stat = 0, ctrl = 0;
  psx_get_freeze_diag(&checks, &dispatches, &in_exc, &cooldown, &entries, &reentry);
  g_psx_devices.sio_get_freeze_diag(&irq_pending, &countdown, &stat, &ctrl, &card);
  std::fprintf(f, "{\"backend\":\"%s\",\"wall_clock_epoch\":%lld,\"frame_count\":%llu,\"psx_cycle_count\":%llu,",
               s_backend, (long long)time(nullptr), (unsigned long long)psx_machine_frame_count(),
               (unsigned long long)psx_get_cycle_count());
  std::fprintf(f, "\"current_func\":\"0x%08X\",\"last_store_pc\":\"0x%08X\",\"total_checks\":%llu,",
               g_cpu_where.func_addr, g_cpu_where.last_store_pc, (unsigned long long)checks);
  std::fprintf(
      f, "\"dispatch_count\":%u,\"in_exception\":%u,\"exception_entries\":%llu,\"exception_reentry_blocks\":%llu,",
      dispatches, in_exc, (unsigned long long)entries, (unsigned long long)reentry);
  std::fprintf(f, "\"sio_stat\":\"0x%04X\",\"sio_ctrl\":\"0x%04X\",\"sio_card_active\":%u,", stat, ctrl, card);
  std::fprintf(f, "\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\",\"mc_max_state\":%u,\"tx_writes\":%u,",
               interrupts_get_i_stat(), interrupts_get_i_mask(), g_psx_devices.sio_get_mc_max_state(),
               g_psx_devices.sio_get_tx_writes());
  std::fprintf(
      f,
      "\"dirty_ram_blocks\":%llu,\"dirty_ram_insns\":%llu,\"dirty_pump_max_gap_insns\":%llu,\"dirty_pump_count\":%llu,",
      (unsigned long long)g_dirty_dispatch_diag.blocks_run, (unsigned long long)g_interp.insns_run,
      (unsigned long long)g_dirty_dispatch_diag.pump_max_gap_insns,
      (unsigned long long)g_dirty_dispatch_diag.pump_count);
  u64 stall_ms = 0, dropped = 0;
  psx_debug_tcp_counters(&stall_ms, &dropped);
  std::fprintf(f, "\"tcp_send_stall_ms\":%llu,\"tcp_clients_dropped\":%llu,", (unsigned long long)stall_ms,
               (unsigned long long)dropped);
  std::fprintf(f, "\"bail_first\":%llu,\"bail_resolved\":%llu,\"bail_flattened\":%llu,\"bail_anomaly\":%llu,",
               (unsigned long long)g_psx_dispatch.bail_first, (unsigned long long)g_psx_dispatch.bail_resolved,
               (unsigned long long)g_psx_dispatch.bail_flattened, (unsigned long long)g_psx_dispatch.bail_anomaly);
  u32 slow_presents = 0, vsync_disabled = 0;
  if (s_present_guard) s_present_guard(&slow_presents, &vsync_disabled);
  std::fprintf(f, "\"present_slow_count\":%u,\"present_vsync_disabled\":%u,\"wedge_kind\":%d,\"wedge_kind_name\":\"%s\",",
               slow_presents, vsync_disabled, PSX_WEDGE_FATAL, freeze_wedge_kind_name(PSX_WEDGE_FATAL));
  /* The trace rings, each as the debug side writes it, with the record
     limit of each. */
  static const struct {
    const char *key, *cap_key;
    unsigned max_records;
  } rings[PSX_FREEZE_RINGS] = {
      {"wtrace_all", "wtrace_all", 262144}, {"wtrace", "wtrace", 65536},
      {"frame_history", "frames", 3600},    {"sio_pc_trace", "sio_pc", 65536},
      {"thread_trace", "thread", 65536},    {"restore_trace", "restore", 65536},
      {"fn_entry", "fn_entry", 65536},      {"dirty_block", "dirty_block", 262144},
  };
  std::fprintf(f, "\"caps\":{");
  for (u32 i = 0; i < PSX_FREEZE_RINGS; i++)
    std::fprintf(f, "%s\"%s\":%u", i ? "," : "", rings[i].cap_key, rings[i].max_records);
  std::fprintf(f, "},\"heartbeat_ring\":[],");
  for (u32 i = 0; i < PSX_FREEZE_RINGS; i++) {
    std::fprintf(f, "\"%s\":", rings[i].key);
    // The debug side is told the ring by its index in the table, so the table's order matters. It
    // must write one whole JSON value, as the key and the comma are written here.
    psx_debug_freeze_dump(i, f, rings[i].max_records);
    std::fputc(',', f);
  }
  std::fprintf(f, "\"main_stack\":[],");
  const u32 sr = c ? c->cop0[PSX_COP0_SR] : 0;
  std::fprintf(f,
               "\"cpu\":{\"pc\":\"0x%08X\",\"hi\":\"0x%08X\",\"lo\":\"0x%08X\",\"sr\":\"0x%08X\",\"cause\":\"0x%08X\","
               "\"epc\":\"0x%08X\",\"iec\":%u,\"im2\":%u,\"gpr\":[",
               c ? c->pc : 0, c ? c->hi : 0, c ? c->lo : 0, sr, c ? c->cop0[PSX_COP0_CAUSE] : 0,
               c ? c->cop0[PSX_COP0_EPC] : 0, sr & 1u, (sr >> 10) & 1u);
  for (int i = 0; i < 32; i++) std::fprintf(f, "%s\"0x%08X\"", i ? "," : "", c ? c->gpr[i] : 0);
  std::fprintf(f, "]},\"scratchpad\":\"");
  hex(f, memory_get_scratchpad_ptr(), PSX_SCRATCH_SIZE);
  std::fprintf(f, "\",\"ram_peeks\":{");
  const u32 ra = c ? c->gpr[31] & ~3u : 0, s0 = c ? c->gpr[16] & ~3u : 0;
  // Shows 32 bytes before the return address and 32 from it on. Below 32 the window starts at ra
  // itself, because the unsigned subtraction would wrap. s0 gets 16 bytes before and 32 from it
  // on.
  peek(f, "ra", ra < 32 ? ra : ra - 32, 64, false);
  peek(f, "s0", s0 < 16 ? s0 : s0 - 16, 48, false);
  u32 jt = 0;
  u8 w[4];
  // A MIPS call returns past its delay slot, so the jump sits 8 bytes before ra. Opcodes 2 and 3
  // are J and JAL, whose 26-bit field is a word address: 0x0C004000 at 0x80010100 gives
  // 0x80010000. After a call through a register jt stays 0 and the entry is empty.
  if (ra >= 8 && crash_trace_peek(ra - 8, 4, w) == 4) {
    u32 word;
    std::memcpy(&word, w, 4);
    if ((word >> 26) == 2 || (word >> 26) == 3) jt = ((word & 0x3FFFFFFu) << 2) | ((ra - 8) & 0xF0000000u);
  }
  peek(f, "jal_target", jt, jt ? 64 : 0, false);
  peek(f, "overlay_80165000", 0x80165000u, 64, true);
  std::fprintf(f, "}}\n");
}
}  // namespace

extern "C" const char *freeze_wedge_kind_name(u32 kind) {
  switch (kind) {
    case PSX_WEDGE_HARD:
      return "hard_freeze";
    case PSX_WEDGE_REENTRY:
      return "reentry_storm";
    case PSX_WEDGE_SLOW:
      return "slow_frames";
    case PSX_WEDGE_FATAL:
      return "fatal";
    case PSX_WEDGE_SPIN:
      return "spin_freeze";
    default:
      return "unknown";
  }
}

extern "C" void freeze_heartbeat_start(const char *name) {
  if (!name || !*name) return;
  std::snprintf(s_backend, sizeof s_backend, "%s", name);
}

extern "C" void freeze_heartbeat_set_paused(int paused) {
  s_paused = paused;
}

extern "C" void freeze_heartbeat_set_present_guard(FreezePresentGuardReader read) {
  s_present_guard = read;
}

// Only letters, digits, _ and - are kept, so a backend name cannot bring in a path separator.
// Backend "a b/c", time 100 and seq 2 give psx_freeze_dump_a_b_c_100_2.json. Returns 0 when the
// name does not fit the buffer.
extern "C" int freeze_dump_format_path(char *buf, size_t size, const char *backend, s64 now, u32 seq) {
  if (!buf || !backend || size == 0) return 0;
  char safe[32];
  size_t n = 0;
  for (const char *p = backend; *p && n < sizeof safe - 1; p++) {
    const char c = *p;
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    safe[n++] = ok ? c : '_';
  }
  safe[n] = 0;
  const int w = std::snprintf(buf, size, "psx_freeze_dump_%s_%lld_%u.json", safe, (long long)now, seq);
  return w > 0 && (size_t)w < size;
}

extern "C" void freeze_heartbeat_fatal_dump(const char *reason) {
  if (s_done.exchange(1)) return;
  if (s_busy.exchange(1)) return;
  char name[160], path[4096];
  if (freeze_dump_format_path(name, sizeof name, s_backend, (s64)time(nullptr), s_seq++) &&
      std::snprintf(path, sizeof path, "%s", psx_report_path(name)) < (int)sizeof path) {
    /* beside the run's other reports */
    if (std::FILE *f = std::fopen(path, "wb")) {
      // setvbuf must come before any output, and the buffer must last until fclose; static storage
      // also keeps 64 KiB off the stack.
      static char iobuf[64 * 1024];
      std::setvbuf(f, iobuf, _IOFBF, sizeof iobuf);
      write_dump(f, reason);
      // The error flag is read before fclose ends the stream; fclose can fail too, on its last
      // flush. Either way the partial file is removed.
      const bool bad = std::ferror(f) != 0;
      if (std::fclose(f) != 0 || bad) std::remove(path);
    }
  }
  s_busy.store(0);
}

// An episode starts at the first bad kind and ends after 20 observations of kind 0 in a row.
// Within it, only a step up to kind 1 asks again: with no dump done yet, 3, 3, 1, 1 returns 1, 0,
// 1, 0. A suppressed observation changes nothing, not even the quiet count.
extern "C" int freeze_dump_policy_observe(FreezeDumpPolicy *p, u32 kind, int suppressed) {
  if (!p || suppressed) return 0;
  if (kind == 0) {
    if (p->armed && ++p->quiet >= 20) {
      p->quiet = 0;
      p->current_kind = 0;
      p->armed = 0;
    }
    return 0;
  }
  if (kind != 1 && kind != 2 && kind != 3 && kind != 5) return 0;
  p->quiet = 0;
  // Kind 1 has its own done flag and the other kinds share one, so once a dump of either sort is
  // done, later requests of that sort are only counted.
  auto ask = [&](u32 k) {
    const bool done = k == 1 ? p->hard_done : p->soft_done;
    if (done) {
      p->suppressed++;
      return 0;
    }
    p->pending_kind = k;
    return 1;
  };
  if (!p->armed) {
    p->armed = 1;
    p->current_kind = kind;
    return ask(kind);
  }
  if (kind == 1 && p->current_kind != 1) {
    p->current_kind = 1;
    return ask(1);
  }
  return 0;
}

extern "C" void freeze_dump_policy_record_result(FreezeDumpPolicy *p, int ok) {
  if (!p || !p->pending_kind) return;
  const bool hard = p->pending_kind == 1;
  if (ok) {
    if (hard)
      p->hard_done = 1;
    else
      p->soft_done = 1;
    p->dumps_written++;
  } else {
    p->dump_failures++;
    u32 &fails = hard ? p->hard_failures : p->soft_failures;
    // The third failure sets the done flag, which ends the attempts for that sort.
    if (++fails >= 3) {
      if (hard)
        p->hard_done = 1;
      else
        p->soft_done = 1;
    }
    // Ends the episode, so the next bad observation may ask again at once; otherwise a lasting
    // freeze of the same kind would not be retried.
    p->quiet = 0;
    p->current_kind = 0;
    p->armed = 0;
  }
  p->pending_kind = 0;
}

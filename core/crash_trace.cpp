/*
 * Gathers guest and host state into one JSON run report and sees that a report is written when the
 * run halts, faults or exits. A fatal halt, a fatal signal and the exit handler each call
 * psx_crash_trace_dump, which formats into one static buffer under a busy latch; the soft signals
 * get there by calling exit. s_fatal_reason tells the exit handler that a fatal report exists
 * already, and s_exiting tells the signal handler that it is too late for one. The signal and exit
 * paths work only after psx_crash_trace_install_handlers has run.
 */
#include "core/crash_trace.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/crash_report_out.h"
#include "core/device_services.h"
#include "core/frame_counter.h"
#include "core/freeze_heartbeat.h"
#include "core/memory.h"
#include "core/psx_generated.h"
#include "core/psx_run_digest.h"
#include "core/report_file.h"
#include "util/psx_log.h"

/* host: the crash report buffers, the halt latch, the fatal reason and the
   signal stack. */
namespace {
// Null until a fatal stop; afterwards it points at s_reason_copy, so the caller's text need not
// outlive the call.
const char *s_fatal_reason;
constexpr size_t kReportCap = 8u << 20;
char s_report[kReportCap];
char s_reason_copy[1024];
const char *s_exit_origin = "unknown";
// These two latches differ: s_report_busy is released after each report, while s_in_fatal stays
// set, because a fatal signal ends the process.
std::atomic<int> s_report_busy{0};
std::atomic<int> s_in_fatal{0};
volatile sig_atomic_t s_fatal_sig;
/* Set once the exit handler has written its report: from then on static
   destructors free the rings the reports read. */
volatile sig_atomic_t s_exiting;
constexpr unsigned kFatalReportSeconds = 10;
bool s_halted;
volatile sig_atomic_t s_quit_requested;
alignas(16) char s_alt_stack[64 * 1024];
u32 s_overlay_peek = 0x80165000u;

using Out = CrashReportOut;

/* UTC time without the C library's locale and allocation paths. */
void utc_stamp(char out[64]) {
  // Turns a day count into a calendar date with integer arithmetic, using years that start in
  // March so that the leap day falls last. For t = 0, z is 719468, era 4, yoe 369, doy 306 and mp
  // 10, giving day 1, month 1 and, after the January/February correction, year 1970.
  long long t = (long long)time(nullptr);
  long long days = t / 86400, rem = t % 86400;
  long long z = days + 719468, era = z / 146097, doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400, doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  long long d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) y++;
  std::snprintf(out, 64, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", y, m, d, rem / 3600, rem / 60 % 60, rem % 60);
}

// Appends two digits per byte, high half first: 0x3C becomes "3c". Writing pairs through raw
// avoids the 4096-byte limit of one add call.
void hex_bytes(Out &o, const u8 *b, u32 n) {
  static const char digits[] = "0123456789abcdef";
  for (u32 i = 0; i < n; i++) {
    char two[2] = {digits[b[i] >> 4], digits[b[i] & 15]};
    o.raw(two, 2);
  }
}

// len must not exceed the 1024 bytes of the local buffer. The printed len is the number of bytes
// obtained, so an unmapped address gives 0 and an empty hex string.
void peek(Out &o, const char *key, u32 addr, u32 len, bool last) {
  u8 bytes[1024];
  const u32 got = crash_trace_peek(addr, len, bytes);
  o.add("    \"%s\": {\"addr\": \"0x%08X\", \"len\": %u, \"hex\": \"", key, addr, got);
  hex_bytes(o, bytes, got);
  o.add("\"}%s\n", last ? "" : ",");
}

// Finds the function the guest last called by decoding the jump that set ra. The return address
// lies after the delay slot, so the jump is 8 bytes before it. With the word 0x0C004000 at
// 0x80010000, op is 3 and the target is 0x10000 joined to the top four address bits, 0x80010000.
// Register jumps and unreadable addresses give 0.
u32 jal_target(u32 ra) {
  const u32 at = (ra & ~3u) - 8;
  u8 b[4];
  if ((ra & ~3u) < 8 || crash_trace_peek(at, 4, b) != 4) return 0;
  u32 w;
  std::memcpy(&w, b, 4);
  const u32 op = w >> 26;
  if (op != 2 && op != 3) return 0;
  return ((w & 0x3FFFFFFu) << 2) | (at & 0xF0000000u);
}

void cpu_object(Out &o, const CPUState *c) {
  if (!c) {
    o.add("  \"cpu\": null,\n");
    return;
  }
  const u32 sr = c->cop0[PSX_COP0_SR];
  o.add(
      "  \"cpu\": {\"pc\": \"0x%08X\", \"hi\": \"0x%08X\", \"lo\": \"0x%08X\", \"sr\": \"0x%08X\", \"cause\": "
      "\"0x%08X\", \"epc\": \"0x%08X\", \"iec\": %u, \"im2\": %u, \"gpr\": [",
      c->pc, c->hi, c->lo, sr, c->cop0[PSX_COP0_CAUSE], c->cop0[PSX_COP0_EPC], sr & 1u, (sr >> 10) & 1u);
  for (int i = 0; i < 32; i++) o.add("%s\"0x%08X\"", i ? ", " : "", c->gpr[i]);
  o.add("]},\n");
}

void soft_exit(int sig) {
  const char *origin = sig == SIGINT ? "signal_sigint" : sig == SIGTERM ? "signal_sigterm" : "signal_soft";
  // Set before exit because the report written by the exit handler prints it.
  s_exit_origin = origin;
  /* An interrupted run is no success unless an orderly quit was asked for. */
  std::exit(s_quit_requested ? 0 : 128 + sig);
}

/* The default action for the fatal signals, and the signal unblocked, so
   that raising it ends the process. */
void fatal_default(int sig) {
  signal(SIGSEGV, SIG_DFL);
  signal(SIGABRT, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

/* Reports that do not finish in time (a lock held by the interrupted code)
   give way to the signal that asked for them. */
void fatal_watchdog(int) {
  const int sig = s_fatal_sig;
  fatal_default(sig);
  raise(sig);
  _exit(128 + sig);
}

void fatal_signal(int sig) {
  /* A second fault in here, or a signal once the exit handlers free the
     rings, ends the process at once with the default action. */
  signal(SIGSEGV, SIG_DFL);
  signal(SIGABRT, SIG_DFL);
  if (s_exiting || s_in_fatal.exchange(1)) {
    fatal_default(sig);
    raise(sig);
    _exit(128 + sig);
  }
  s_fatal_sig = sig;
  // Armed before the first report step, so that the time limit covers both dumps below.
  signal(SIGALRM, fatal_watchdog);
  alarm(kFatalReportSeconds);
  char reason[32];
  std::snprintf(reason, sizeof reason, "signal_%d", sig);
  psx_crash_trace_dump(reason);
  // A reason left by an earlier fatal halt is kept; the signal name is used only where there was
  // none.
  if (!s_fatal_reason) {
    std::snprintf(s_reason_copy, sizeof s_reason_copy, "%s", reason);
    s_fatal_reason = s_reason_copy;
  }
  freeze_heartbeat_fatal_dump(reason);
  // The signal being handled is blocked while its handler runs. Without the unblocking in
  // fatal_default, raise would leave it pending and _exit would end the process with an ordinary
  // exit status instead.
  fatal_default(sig);
  raise(sig);
  _exit(128 + sig);
}

void at_exit() {
  // After a fatal stop the report on disk describes the failure, and an "atexit" report would go
  // to the same file name.
  if (!s_fatal_reason) psx_crash_trace_dump("atexit");
  s_exiting = 1;
}
}  // namespace

extern "C" size_t crash_trace_json_escape(char *out, size_t cap, const char *in, int blank_controls) {
  size_t n = 0;
  if (cap == 0) return 0;
  for (; in && *in; in++) {
    unsigned char c = (unsigned char)*in;
    if (c < 0x20) {
      if (!blank_controls) continue;
      c = ' ';
    }
    const size_t need = (c == '"' || c == '\\') ? 2 : 1;
    // One byte stays reserved for the terminator, and an escape goes in whole or not at all. With
    // cap 4 and the input ab", the quote needs two bytes where one is left, so the result is ab.
    if (n + need > cap - 1) break;
    if (need == 2) out[n++] = '\\';
    out[n++] = (char)c;
  }
  out[n] = 0;
  return n;
}

extern "C" u32 crash_trace_peek(u32 address, u32 len, u8 *out) {
  // Dropping the top three bits makes the cached and uncached views of an address equal.
  const u32 p = address & 0x1FFFFFFFu;
  if (p >= 0x1F800000u && p <= 0x1F8003FFu) {
    // Clipped at the end of the scratchpad: 64 bytes asked for at 0x1F8003F0 yield 16.
    const u32 n = len < 0x1F800400u - p ? len : 0x1F800400u - p;
    std::memcpy(out, memory_get_scratchpad_ptr() + (p - 0x1F800000u), n);
    return n;
  }
  if ((address & 0x1F800000u) == 0) {
    // ram_mask folds mirrors onto the real RAM, and the length is then cut at its end rather than
    // wrapped to the start.
    const u32 off = p & g_psx_mem.ram_mask, size = memory_get_ram_bytes();
    const u32 n = off >= size ? 0 : (len < size - off ? len : size - off);
    std::memcpy(out, memory_get_ram_ptr() + off, n);
    return n;
  }
  return 0;
}

extern "C" size_t crash_trace_format_report(char *buf, size_t cap, const char *reason) {
  Out o{buf, cap, 0};
  // Needs cap to be at least 1; the terminator keeps buf a valid string even if no field fits.
  buf[0] = 0;
  char esc[384], acr[640], stamp[64];
  crash_trace_json_escape(esc, sizeof esc, reason, 0);
  const char *degraded = psx_overlay_degraded_reason();
  crash_trace_json_escape(acr, sizeof acr, degraded ? degraded : "", 1);
  utc_stamp(stamp);
  const CPUState *c = debug_cpu_ptr;
  o.add("{\n  \"reason\": \"%s\",\n", esc[0] ? esc : "(unknown)");
  char origin[128];
  crash_trace_json_escape(origin, sizeof origin, s_exit_origin, 0);
  o.add("  \"exit_origin\": \"%s\",\n", origin);
  o.add("  \"autocompile_degraded\": %d,\n  \"autocompile_degraded_reason\": \"%s\",\n", degraded ? 1 : 0, acr);
  o.add("  \"build\": \"morvathen %s %s\",\n  \"timestamp\": \"%s\",\n", __DATE__, __TIME__, stamp);
  o.add("  \"frame\": %llu,\n  \"dispatch_depth\": %d,\n", (unsigned long long)psx_machine_frame_count(),
        g_psx_dispatch.depth);
  o.add("  \"last_func_addr\": \"0x%08X\",\n  \"last_store_pc\": \"0x%08X\",\n", g_cpu_where.func_addr,
        g_cpu_where.last_store_pc);
  crash_report_interp_unsupported(o);
  cpu_object(o, c);
  // Without a CPU record both registers count as 0, so the peeks below still produce their fields.
  const u32 ra = c ? c->gpr[31] : 0, s0 = c ? c->gpr[16] : 0;
  const u32 ra_a = ra & ~3u, s0_a = s0 & ~3u;
  o.add("  \"ram_peeks\": {\n");
  // Shows eight words before the return address and eight from it on: ra 0x80012348 gives
  // 0x80012328 to 0x80012367. The test keeps a small address from wrapping below zero.
  peek(o, "ra", ra_a < 32 ? ra_a : ra_a - 32, 64, false);
  peek(o, "s0", s0_a < 16 ? s0_a : s0_a - 16, 48, false);
  const u32 jt = jal_target(ra);
  if (jt)
    peek(o, "jal_target", jt, 64, false);
  else
    o.add("    \"jal_target\": {\"addr\": \"0x00000000\", \"len\": 0, \"hex\": \"\"},\n");
  peek(o, "overlay_80165000", s_overlay_peek, 64, false);
  peek(o, "scratchpad", 0x1F800000u, 1024, true);
  o.add("  },\n");
  crash_report_overlay_loader(o);
  o.add("  \"recursion_func\": \"0x00000000\",\n  \"recent_fn\": {\"total\": 0, \"count\": 0, \"addrs\": []},\n");
  crash_report_sections(o);
  crash_report_tails(o);
  o.add("}\n");
  return o.len;
}

extern "C" void psx_crash_trace_dump(const char *reason) {
  /* A signal arriving while a report is written does not start a second one. */
  if (s_report_busy.exchange(1)) return;
  const size_t n = crash_trace_format_report(s_report, kReportCap, reason ? reason : "");
  psx_report_write("psx_last_run_report.json", s_report, n);
  s_report_busy.store(0);
}

extern "C" void crash_trace_write_note(const char *text) {
  char line[2048];
  size_t n = std::strlen(text);
  // Leaves room for the newline, so at most 2046 bytes of text are kept. The line needs no
  // terminator because its length is passed along.
  if (n > sizeof line - 2) n = sizeof line - 2;
  std::memcpy(line, text, n);
  line[n++] = '\n';
  psx_report_write("psx_crash.txt", line, n);
}

extern "C" void trap_crash(const char *text) {
  crash_trace_write_note(text);
  psx_fatal_halt(text);
}

// Keeps the pointer, not a copy: the text must stay valid until the last report is written.
extern "C" void psx_crash_trace_set_exit_origin(const char *text) {
  if (text) s_exit_origin = text;
}

extern "C" void psx_crash_trace_request_quit(void) {
  s_quit_requested = 1;
}

extern "C" void psx_crash_trace_install_handlers(void) {
  // A fault caused by an exhausted stack can be handled only on a separate one. sigaltstack
  // applies to the calling thread alone.
  stack_t ss{};
  ss.ss_sp = s_alt_stack;
  ss.ss_size = sizeof s_alt_stack;
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_flags = SA_ONSTACK;
  // An empty mask lets SIGALRM interrupt a fatal handler, which the watchdog depends on.
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = fatal_signal;
  sigaction(SIGSEGV, &sa, nullptr);
  sigaction(SIGABRT, &sa, nullptr);
  sa.sa_handler = soft_exit;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGUSR1, &sa, nullptr);
  std::atexit(at_exit);
}

extern "C" void psx_fatal_halt(const char *reason) {
  // A second halt, for instance from inside the poll loop below, skips the reports and keeps the
  // first reason.
  if (!s_halted) {
    s_halted = true;
    if (!reason) reason = "(fatal)";
    std::snprintf(s_reason_copy, sizeof s_reason_copy, "%s", reason);
    s_fatal_reason = s_reason_copy;
    psx_crash_trace_dump(s_reason_copy);
    freeze_heartbeat_fatal_dump(s_reason_copy);
    psx_run_digest_report(debug_cpu_ptr);
  }
  // With no debug server listening nobody could query the halted run, so the process exits with
  // status 1.
  int listening = 0, port = 0;
  psx_debug_status(&listening, &port, nullptr);
  if (!listening) {
    std::fflush(stdout);
    psx_log(PSX_LOG_ERROR, "FATAL: %s \xE2\x80\x94 emulation halted; run report %s\n", s_fatal_reason,
            psx_report_path("psx_last_run_report.json"));
    std::exit(1);
  }
  psx_log(PSX_LOG_ERROR,
          "FATAL: %s \xE2\x80\x94 emulation halted; TCP debug server stays live on port %d for post-mortem ring "
          "queries.\n",
          s_fatal_reason, port);
  // Keeps serving the debug server, sleeping a millisecond between polls; this loop is why the
  // function does not return.
  for (;;) {
    psx_debug_poll();
    usleep(1000);
  }
}

extern "C" const char *psx_fatal_reason(void) {
  return s_fatal_reason;
}

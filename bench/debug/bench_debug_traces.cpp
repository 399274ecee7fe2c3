// bench_debug_traces: the demo machine with the debug server's traces armed
// through the command table, each phase replaying the same 120 frames from
// one raw state image, the best of nine runs; the phases with the server
// started take turns, so a busy spell of the machine falls on all of them.
//  1. Server started, nothing armed, against the server off: <= 0.005 of a
//     16.7 ms frame.
//  2. Each trace armed alone, against the idle server: <= 0.05 of a frame.
//  3. Every trace armed once and disarmed again, against the idle server:
//     <= 0.001 of a frame.
//  4. A second process with the display ring on (PSX_DISPLAY_RING, latched
//     at the first recorded frame): the ring's cost; every recorder armed at
//     once against the sum of the traces' targets; the resident memory then
//     (VmRSS, VmHWM) <= 1 GiB, and that memory plus the armed rings' whole
//     sizes (every page filled) <= 1 GiB.
// Costs are the emulation thread's CPU time: a busy machine's waits stay out,
// but its shared caches and cores still move a figure by 0.003 to 0.01 of a
// frame, more than the 0.001 target of 3 (read it with the load beside it).
// Nothing reports thread switches, context restores or function entries to
// the server, so the thread and call-focus views have nothing to arm.
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/snapshots/demo_machine.h"
#include "bench_common.h"
#include "core/memory.h"
#include "core/safe_point.h"
#include "debug/debug_commands.h"
#include "debug/debug_frame_record.h"
#include "debug/debug_mmio_trace.h"
#include "debug/debug_reply.h"
#include "debug/debug_server.h"
#include "debug/debug_write_trace.h"
#include "machine/machine.h"
#include "snapshots/savestate.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 59.94;
constexpr u64 kWarmFrames = 90;
constexpr int kFrames = 120, kRuns = 9;

struct Command {
  const char *cmd, *keys;
};

struct Trace {
  const char *name;
  Command arm, disarm;
};

const Trace kTraces[] = {
    {"write_watched", {"wtrace_arm", "\"lo\":\"0x00000000\",\"hi\":\"0x00200000\""}, {"wtrace_disarm_all", ""}},
    {"write_all", {"wtrace_all_reset", "\"arm\":1"}, {"wtrace_all_reset", "\"arm\":0"}},
    /* The default read ranges: the CD-ROM's and the interrupt controller's. */
    {"read_mmio", {"rtrace_clear", "\"arm\":1"}, {"rtrace_clear", "\"arm\":0"}},
    {"write_mmio", {"mmio_clear", "\"arm\":1"}, {"mmio_clear", "\"arm\":0"}},
    {"call_fntrace", {"fntrace_arm", "\"target\":\"0x80000080\""}, {"fntrace_arm_clear", ""}},
    {"call_return",
     {"callret_watch", "\"lo\":\"0x80000000\",\"hi\":\"0x80200000\""},
     {"callret_watch", "\"disarm\":1"}},
    {"pc_probe", {"pc_probe_arm", "\"pcs\":\"0x80000080\""}, {"pc_probe_clear", ""}},
    {"cycle_watch", {"cyc_watch", "\"pc\":\"0x80000080\",\"n\":64"}, {"cyc_watch_clear", ""}},
    {"watchpoint", {"watch", "\"addr\":\"0x80010000\""}, {"unwatch", "\"addr\":\"0x80010000\""}},
    {"parity", {"parity_ctl", "\"arm\":1"}, {"parity_ctl", "\"arm\":0"}},
    {"device", {"devtrace_ctl", "\"arm\":1"}, {"devtrace_ctl", "\"arm\":0"}},
    {"read_record", {"record_frame", "\"frame\":-1"}, {"record_frame", "\"frame\":-1"}},
};
constexpr int kTraceCount = (int)(sizeof kTraces / sizeof kTraces[0]);

/* A phase: the server's state and the traces armed while its frames run. */
struct Phase {
  bool server;
  int trace; /* index into kTraces, -1 none, kTraceCount all */
  double best = 1e9;
};

struct Bench {
  std::vector<Phase> phases;
  std::vector<size_t> order; /* the phase of each run */
  size_t step = 0;
  int frames = -1;
  double t0 = 0;
  u8 *image = nullptr;
  size_t image_len = 0;
  bool failed = false, server_on = false;
  double rss_mib = 0, hwm_mib = 0, reserved_mib = 0;
  u64 stores = 0, device_writes = 0; /* recorded in the last all-armed run */
};
Bench s_bench;

/* Runs one command as the server's emulation-thread side does, adding the
   ring bytes its reply names to *mib; false with its reply printed unless
   the reply says "ok":true. */
bool run_command(const Command &c, double *mib) {
  const std::string line = std::string("{\"id\":1,\"cmd\":\"") + c.cmd + "\"" + (c.keys[0] ? "," : "") + c.keys + "}";
  debug_reply_begin();
  debug_command_run(c.cmd, 1, line.c_str());
  const std::string reply(debug_reply_text(), debug_reply_length());
  debug_reply_end();
  const size_t bytes = reply.find("\"bytes\":");
  if (bytes != std::string::npos) *mib += std::strtod(reply.c_str() + bytes + 8, nullptr) / 1048576.0;
  if (reply.find("\"ok\":true") != std::string::npos) return true;
  std::fprintf(stderr, "bench_debug_traces: %s refused: %s\n", line.c_str(), reply.c_str());
  return false;
}

/* The rings whose arming reply names no size: the frame history and
   fingerprints, the watched-write ring and the device-register read ring. */
double unreported_ring_mib() {
  const double bytes = (double)DEBUG_HISTORY_FRAMES * sizeof(DebugFrameRecord) +
                       (double)DEBUG_FINGERPRINT_RING * sizeof(DebugFingerprint) +
                       (double)DEBUG_WTRACE_RING * sizeof(DebugWriteRecord) +
                       (double)DEBUG_MMIO_RING * sizeof(DebugMmioRecord);
  return bytes / 1048576.0;
}

bool arm(int trace, bool on) {
  bool ok = true;
  double mib = 0;
  for (int i = 0; i < kTraceCount; i++)
    if (trace == i || trace == kTraceCount) ok = run_command(on ? kTraces[i].arm : kTraces[i].disarm, &mib) && ok;
  if (on && trace == kTraceCount) s_bench.reserved_mib = mib + unreported_ring_mib();
  return ok;
}

bool start_server() {
  if (s_bench.server_on) return true;
  s_bench.server_on = debug_server_init(20000 + (int)(getpid() % 20000), 0) != 0;
  if (!s_bench.server_on) std::fprintf(stderr, "bench_debug_traces: the debug server did not start\n");
  return s_bench.server_on;
}

/* CPU time of the emulation thread: the traces' work, without the waits a
   busy machine adds to wall time. */
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* VmRSS and VmHWM of this process in MiB. */
void read_status(double *rss, double *hwm) {
  FILE *f = std::fopen("/proc/self/status", "r");
  if (!f) return;
  char line[256];
  long kib = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) *rss = (double)kib / 1024.0;
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) *hwm = (double)kib / 1024.0;
  }
  std::fclose(f);
}

void stop(bool failed) {
  s_bench.failed = s_bench.failed || failed;
  psx_machine_stop();
}

/* At a safe point: the state image put back and the phase's traces armed. */
void begin_run(CPUState *ctx, void *) {
  Bench &b = s_bench;
  const Phase &p = b.phases[b.order[b.step]];
  PsxError why{};
  if (!boot_state_apply_buffer(b.image, b.image_len, memory_get_bios_checksum(), 0, ctx, &why)) {
    std::fprintf(stderr, "bench_debug_traces: image refused: %s\n", why.text);
    return stop(true);
  }
  if (p.server && !start_server()) return stop(true);
  if (p.trace >= 0 && !arm(p.trace, true)) return stop(true);
  b.frames = 0;
  b.t0 = thread_seconds();
}

/* At a safe point after the warm-up frames: the image every run starts from. */
void take_image(CPUState *ctx, void *) {
  if (!boot_state_save_buffer_raw(ctx, memory_get_bios_checksum(), 0, &s_bench.image, &s_bench.image_len)) {
    std::fprintf(stderr, "bench_debug_traces: no state image\n");
    return stop(true);
  }
  begin_run(ctx, nullptr);
}

void end_run() {
  Bench &b = s_bench;
  Phase &p = b.phases[b.order[b.step]];
  const double per_frame = (thread_seconds() - b.t0) / kFrames;
  p.best = per_frame < p.best ? per_frame : p.best;
  b.frames = -1;
  if (p.trace == kTraceCount) {
    read_status(&b.rss_mib, &b.hwm_mib);
    b.stores = debug_wtrace_all_total();
    b.device_writes = debug_mmio_total(DEBUG_MMIO_WRITES);
  }
  if (p.trace >= 0 && !arm(p.trace, false)) return stop(true);
  if (++b.step == b.order.size()) return stop(false);
  psx_state_request(begin_run, nullptr);
}

void on_frame(void *) {
  Bench &b = s_bench;
  if (b.server_on) debug_server_record_frame(psx_machine_frame_count());
  if (!b.image) {
    if (psx_machine_frame_count() == kWarmFrames) psx_state_request(take_image, nullptr);
    return;
  }
  if (b.frames >= 0 && ++b.frames == kFrames) end_run();
}

double cost(const Phase &p, const Phase &base) {
  return (p.best - base.best) / kFrameSeconds;
}

void report_plain() {
  const std::vector<Phase> &p = s_bench.phases;
  char what[200];
  std::snprintf(what, sizeof what, "of a frame, server started and idle on the demo, %.3f ms a frame off",
                p[0].best * 1e3);
  bench::report("debug_demo_idle", cost(p[1], p[0]), what, "max", 0.005);
  for (int i = 0; i < kTraceCount; i++) {
    const std::string name = std::string("debug_trace_") + kTraces[i].name;
    std::snprintf(what, sizeof what, "of a frame armed (%s), %.3f ms a frame", kTraces[i].arm.cmd, p[2 + i].best * 1e3);
    bench::report(name.c_str(), cost(p[2 + i], p[1]), what, "max", 0.05);
  }
  std::snprintf(what, sizeof what, "of a frame, every trace armed once then disarmed, against the idle server");
  bench::report("debug_traces_unarmed", cost(p.back(), p[1]), what, "max", 0.001);
}

void report_display_ring() {
  const std::vector<Phase> &p = s_bench.phases;
  char what[200];
  std::snprintf(what, sizeof what, "of a frame, server started with the display ring, against the server off");
  bench::report("debug_display_ring", cost(p[1], p[0]), what, "max", 0.05);
  std::snprintf(what, sizeof what,
                "of a frame, every recorder and trace armed, against the server off; %llu stores and %llu device "
                "writes recorded in %d frames",
                (unsigned long long)s_bench.stores, (unsigned long long)s_bench.device_writes, kFrames);
  bench::report("debug_all_armed", cost(p[2], p[0]), what, "max", 0.05 * (kTraceCount + 1));
  std::snprintf(what, sizeof what, "GiB VmRSS with every recorder armed (VmHWM %.1f MiB)", s_bench.hwm_mib);
  bench::report("debug_all_armed_resident", s_bench.rss_mib / 1024.0, what, "max", 1.0);
  // Were every ring written full: at most what the process holds plus every
  // armed ring's whole size (the display ring is full already).
  std::snprintf(what, sizeof what, "GiB VmRSS plus the %.1f MiB the armed rings reserve", s_bench.reserved_mib);
  bench::report("debug_all_armed_full", (s_bench.rss_mib + s_bench.reserved_mib) / 1024.0, what, "max", 1.0);
}

int run_demo(int argc, char **argv, bool display_ring) {
  Bench &b = s_bench;
  b.phases.push_back(Phase{false, -1});
  b.phases.push_back(Phase{true, -1});
  if (display_ring) {
    b.phases.push_back(Phase{true, kTraceCount});
  } else {
    for (int i = 0; i < kTraceCount; i++) b.phases.push_back(Phase{true, i});
    b.phases.push_back(Phase{true, -1});
  }
  for (int r = 0; r < kRuns; r++) b.order.push_back(0);
  for (int r = 0; r < kRuns; r++)
    for (size_t i = 1; i < b.phases.size(); i++) b.order.push_back(i);
  if (display_ring) setenv("PSX_DISPLAY_RING", "1", 1);
  debug_hooks_install();
  if (!bench::start_demo_machine(argc, argv, "bench_debug_traces", on_frame)) return 2;
  psx_machine_run();
  if (b.server_on) debug_server_shutdown();
  psx_machine_shutdown();
  std::free(b.image);
  if (b.failed || b.step != b.order.size()) {
    std::fprintf(stderr, "bench_debug_traces: the demo machine stopped before every phase ran\n");
    return 1;
  }
  if (display_ring)
    report_display_ring();
  else
    report_plain();
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string dir = (std::filesystem::temp_directory_path() / "morv_bench_traces").string();
  setenv("XDG_STATE_HOME", dir.c_str(), 1);
  std::fflush(stdout);
  // The display ring is latched once a process, so it runs in a child first.
  const pid_t child = fork();
  if (child == 0) _exit(run_demo(argc, argv, true));
  int status = 1;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_debug_traces: the display-ring run failed\n");
    return 1;
  }
  const int rc = run_demo(argc, argv, false);
  std::filesystem::remove_all(dir);
  return rc;
}

/*
 * Keeps running totals of guest and pacer ticks in one global state and reports them as
 * differences between two snapshots: once for the benchmark window, repeatedly for the cadence
 * log. For each frame the caller reports the VBlank, then its pacing waits, then the end of host
 * work. A wait reported after that end would count as guest work as well. runtime_perf_vblank does
 * not look at the on/off switch itself, so that test, through runtime_perf_enabled, is the
 * caller's part.
 */
#include "frontend/runtime_perf.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "config/host_options.h"
#include "core/dirty_ram_dispatch.h"
#include "util/host_clock.h"
#include "devices/audio_trace.h"
#include "machine/machine_inspect.h"
#include "frontend/audio_output.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "overlays/overlay_loader.h"
#include "util/psx_log.h"

namespace {

// One end of a cadence interval: the snapshot plus the audio and GL counters that the benchmark
// line does not use.
struct Baseline {
  RuntimePerfSnapshot snap;
  uint64_t underruns, overflows, spu_frames;
  GlUploadDiag gl;
};

// Zero means "not yet" for host_work_end and the flags. The frequency starts at 1 so that ms() can
// never divide by zero, even before the configuration.
struct RuntimePerf {
  bool initialised, enabled;
  uint32_t interval_ms = 5000;
  uint64_t frequency = 1;
  uint64_t host_work_end;
  uint64_t guest_ticks, pacer_ticks;
  bool bench_set, bench_started, bench_done;
  uint64_t bench_start, bench_end;
  RuntimePerfSnapshot bench_snap;
  bool have_baseline;
  Baseline baseline;
} g_runtime_perf;

// strtoull alone would accept leading spaces and signs, so the first character must be a digit.
// "12" passes; "-1", " 12" and "12ms" fail, and so does a number too large for the type. On a late
// failure *out has already been written, so callers pass a local.
bool whole_decimal(const char *text, unsigned long long *out) {
  if (!text || *text < '0' || *text > '9') return false;
  char *end = nullptr;
  errno = 0;
  *out = std::strtoull(text, &end, 10);
  return errno == 0 && end && *end == '\0';
}

// Counter ticks to milliseconds: 5,000,000 ticks at 10,000,000 per second give 500.
double ms(uint64_t ticks) {
  return double(ticks) * 1000.0 / double(g_runtime_perf.frequency);
}

// Prints b minus a for the running totals; only the last dispatch delta is b's own value. The
// fields that runtime_perf_snapshot does not fill, such as the autocapture and provider times,
// come out as 0.
void bench_line(const RuntimePerfSnapshot &a, const RuntimePerfSnapshot &b) {
  std::printf(
      "[BENCH] window=%llu:%llu frames=%llu wall_ms=%.3f guest_work_ms=%.3f pacer_ms=%.3f autocapture_main_ms=%.3f "
      "provider_poll_ms=%.3f dirty_insns=+%llu dirty_dispatches=+%llu overlay_native=+%llu overlay_interp=+%llu "
      "overlay_loads=+%u overlay_invalidations=+%u overlay_unregistered=+%u overlay_stale=+%llu "
      "overlay_revalidations=+%u capture_triggers=+%u capture_overlays=+%d capture_last_dispatch_delta=%llu\n",
      (unsigned long long)a.frame, (unsigned long long)b.frame, (unsigned long long)(b.frame - a.frame),
      ms(b.counter - a.counter), ms(b.guest_ticks - a.guest_ticks), ms(b.pacer_ticks - a.pacer_ticks),
      ms(b.autocapture_ticks - a.autocapture_ticks), ms(b.provider_ticks - a.provider_ticks),
      (unsigned long long)(b.dirty_insns - a.dirty_insns), (unsigned long long)(b.dirty_dispatches - a.dirty_dispatches),
      (unsigned long long)(b.overlay_native - a.overlay_native), (unsigned long long)(b.overlay_interp - a.overlay_interp),
      b.overlay_loads - a.overlay_loads, b.overlay_invalidations - a.overlay_invalidations,
      b.overlay_unregistered - a.overlay_unregistered, (unsigned long long)(b.overlay_stale - a.overlay_stale),
      b.overlay_revalidations - a.overlay_revalidations, b.capture_triggers - a.capture_triggers,
      int(b.capture_overlays - a.capture_overlays), (unsigned long long)b.capture_last_dispatch_delta);
  std::fflush(stdout);
}

// Reads the counters together, so that the rates worked out from two baselines cover nearly the
// same stretch of time.
Baseline take_baseline(uint64_t now, uint64_t frame) {
  Baseline b{};
  b.snap = runtime_perf_snapshot(now, frame);
  psx_audio_out_stats(nullptr, nullptr, &b.underruns, &b.overflows, nullptr, nullptr, nullptr);
  AudioTraceStats st{};
  audio_trace_get_stats(&st);
  b.spu_frames = st.frames[0];
  gl_renderer_runtime_diag(&b.gl);
  return b;
}

/* The cadence log: rates over the time since the baseline, then the new
   values become the baseline. This build has no overlay load timing or
   capture: those read 0. */
void cadence_tick(uint64_t now, uint64_t frame) {
  RuntimePerf &p = g_runtime_perf;
  // The first call has nothing to compare with: it records the starting values and logs nothing.
  if (!p.have_baseline) {
    p.baseline = take_baseline(now, frame);
    p.have_baseline = true;
    return;
  }
  const RuntimePerfSnapshot &a = p.baseline.snap;
  // The first test keeps the unsigned subtraction from wrapping if the counter is behind the
  // baseline. The second also keeps secs well above zero for the divisions below, as the interval
  // is at least 250 ms.
  if (now < a.counter || ms(now - a.counter) < double(p.interval_ms)) return;
  const Baseline nb = take_baseline(now, frame);
  const RuntimePerfSnapshot &b = nb.snap;
  const double secs = double(b.counter - a.counter) / double(p.frequency);
  double fill = 0, correction = 0;
  // The fill and the correction are momentary values, not totals, so they are printed as read and
  // kept out of the baseline.
  psx_audio_out_stats(&fill, nullptr, nullptr, nullptr, &correction, nullptr, nullptr);
  const double zero = 0.0;
  const GlUploadDiag &g0 = p.baseline.gl, &g1 = nb.gl;
  // Growth per second between two totals. For the nanosecond totals a further division by 1e6
  // gives ms per second: 20,000,000 ns over 5 s is 4,000,000 ns/s, printed as 4.0.
  const auto per_s = [secs](unsigned long long from, unsigned long long to) { return double(to - from) / secs; };
  std::printf(
      "morvathen: runtime cadence: guest=%.2f Hz, spu=%.1f Hz, audio_fill=%.1f ms, underruns=+%llu, overflows=+%llu, "
      "corr=%+.5f; GL upload=%.1f calls/s %.1f rect/s %.2f Mpix/s, cpu=%.1f tex=%.1f draw=%.1f ms/s; work guest=%.1f "
      "pacer=%.1f autocapture=%.1f provider_poll=%.1f ms/s, dirty=%.0f insn/s %.0f dispatch/s; overlay native=+%llu "
      "interp=+%llu hot_native_owner=0x%08X/activations>=+%llu shadow=+%llu div=+%llu first_div=0x%08X loads=+%u "
      "revalidations=+%u load_wall=%.1f ms max=%.1f last=%.1f ms; capture triggers=+%u overlays=+%d "
      "last_dispatch_delta=%llu\n",
      double(b.frame - a.frame) / secs, double(nb.spu_frames - p.baseline.spu_frames) / secs, fill,
      (unsigned long long)(nb.underruns - p.baseline.underruns),
      (unsigned long long)(nb.overflows - p.baseline.overflows), correction, per_s(g0.flushes, g1.flushes),
      per_s(g0.rects, g1.rects), per_s(g0.pixels, g1.pixels) / 1e6, per_s(g0.convert_ns, g1.convert_ns) / 1e6,
      per_s(g0.upload_ns, g1.upload_ns) / 1e6, per_s(g0.flush_ns, g1.flush_ns) / 1e6,
      ms(b.guest_ticks - a.guest_ticks) / secs, ms(b.pacer_ticks - a.pacer_ticks) / secs,
      ms(b.autocapture_ticks - a.autocapture_ticks) / secs, ms(b.provider_ticks - a.provider_ticks) / secs,
      double(b.dirty_insns - a.dirty_insns) / secs, double(b.dirty_dispatches - a.dirty_dispatches) / secs,
      (unsigned long long)(b.overlay_native - a.overlay_native), (unsigned long long)(b.overlay_interp - a.overlay_interp),
      b.hot_native_owner, (unsigned long long)b.hot_native_activations,
      (unsigned long long)(b.shadow_comparisons - a.shadow_comparisons),
      (unsigned long long)(b.shadow_divergences - a.shadow_divergences), b.first_divergence,
      b.overlay_loads - a.overlay_loads, b.overlay_revalidations - a.overlay_revalidations, zero, zero, zero,
      b.capture_triggers - a.capture_triggers, int(b.capture_overlays - a.capture_overlays),
      (unsigned long long)b.capture_last_dispatch_delta);
  std::fflush(stdout);
  // The next interval runs from this log and not from a fixed schedule, so a late VBlank delays
  // the following lines instead of bunching them.
  p.baseline = nb;
}

}  // namespace

extern "C" {

// "100" gives 250 and "900000" gives 600000. Bad text leaves *ms_out alone, which lets
// runtime_perf_configure keep its default.
int runtime_perf_parse_interval(const char *text, uint32_t *ms_out) {
  unsigned long long v = 0;
  if (!whole_decimal(text, &v)) return 0;
  *ms_out = uint32_t(v < 250 ? 250 : v > 600000 ? 600000 : v);
  return 1;
}

// Splits at the first colon, so "60:660" gives 60 and 660. ":660", "60:", "0:60" and "60:60" are
// refused, and a second colon fails in whole_decimal. Both outputs are written only on success.
int runtime_perf_parse_bench_window(const char *text, uint64_t *start, uint64_t *end) {
  if (!text) return 0;
  const char *colon = text;
  while (*colon && *colon != ':') colon++;
  if (*colon != ':' || colon == text) return 0;
  char head[32];
  const size_t n = size_t(colon - text);
  // The start is copied out because whole_decimal needs the text to end after the digits; head has
  // room for 31 characters and the terminator.
  if (n >= sizeof head) return 0;
  for (size_t i = 0; i < n; i++) head[i] = text[i];
  head[n] = '\0';
  unsigned long long s = 0, e = 0;
  if (!whole_decimal(head, &s) || !whole_decimal(colon + 1, &e) || s < 1 || e <= s) return 0;
  *start = s;
  *end = e;
  return 1;
}

void runtime_perf_configure(int on, const char *interval, const char *bench, uint64_t frequency) {
  RuntimePerf &p = g_runtime_perf;
  if (p.initialised) return;
  // Set before the switch is tested, so that "off" is remembered too and the host options are not
  // read again.
  p.initialised = true;
  if (!on) return;
  p.enabled = true;
  p.frequency = frequency ? frequency : 1;
  // A refused value leaves the 5000 ms default in place.
  if (interval && !runtime_perf_parse_interval(interval, &p.interval_ms))
    psx_log(PSX_LOG_ERROR, "morvathen: ignoring invalid PSX_RUNTIME_PERF_DIAG_MS='%s'\n", interval);
  if (bench) {
    p.bench_set = runtime_perf_parse_bench_window(bench, &p.bench_start, &p.bench_end) != 0;
    if (!p.bench_set)
      psx_log(PSX_LOG_ERROR,
              "morvathen: ignoring invalid PSX_BENCH_WINDOW='%s' (expected start:end, start >= 1, end > start)\n",
              bench);
  }
  std::printf("morvathen: runtime perf diagnostics enabled: interval=%u ms", p.interval_ms);
  if (p.bench_set) std::printf(", bench=%llu:%llu", (unsigned long long)p.bench_start, (unsigned long long)p.bench_end);
  std::printf("\n");
  std::fflush(stdout);
}

int runtime_perf_enabled(void) {
  if (!g_runtime_perf.initialised) {
    const PsxHostOptions *o = psx_host_options();
    runtime_perf_configure(o->runtime_perf_diag, o->runtime_perf_diag_ms_given ? o->runtime_perf_diag_ms : nullptr,
                           o->bench_window_given ? o->bench_window : nullptr, psx_host_perf_frequency());
  }
  return g_runtime_perf.enabled;
}

void runtime_perf_vblank(uint64_t now, uint64_t frame) {
  RuntimePerf &p = g_runtime_perf;
  // Guest work is the time since the last reported host-work end, and is added before the
  // snapshots below so that they include it. host_work_end is not cleared here: without a new one
  // after each VBlank, the next span would be counted from the old end again.
  if (p.host_work_end && now >= p.host_work_end) p.guest_ticks += now - p.host_work_end;
  if (p.bench_set && !p.bench_done) {
    // The window opens and closes on exact frame numbers. With 60:660 the line covers the 600
    // frames between those two VBlanks; if frame 60 is never reported, no line is printed.
    // bench_done keeps it to one line per configuration.
    if (frame == p.bench_start) {
      p.bench_snap = runtime_perf_snapshot(now, frame);
      p.bench_started = true;
    } else if (p.bench_started && frame == p.bench_end) {
      bench_line(p.bench_snap, runtime_perf_snapshot(now, frame));
      p.bench_done = true;
    }
  }
  cadence_tick(now, frame);
}

void runtime_perf_add_pacer(uint64_t ticks) {
  g_runtime_perf.pacer_ticks += ticks;
}

void runtime_perf_host_work_end(uint64_t now) {
  g_runtime_perf.host_work_end = now;
}

RuntimePerfSnapshot runtime_perf_snapshot(uint64_t now, uint64_t frame) {
  // Fields that have no source below stay 0.
  RuntimePerfSnapshot s{};
  s.counter = now;
  s.frame = frame;
  s.guest_ticks = g_runtime_perf.guest_ticks;
  s.pacer_ticks = g_runtime_perf.pacer_ticks;
  s.dirty_insns = psx_machine_interpreted_insns();
  s.dirty_dispatches = g_dirty_dispatch_diag.blocks_run;
  PsxOverlayLoaderStatus o{};
  psx_overlay_loader_status(&o);
  s.overlay_loads = uint32_t(o.loads);
  s.overlay_invalidations = uint32_t(o.invalidations);
  s.overlay_native = o.disp_native;
  s.overlay_interp = o.disp_interp;
  s.overlay_stale = o.stale_blocked;
  s.overlay_revalidations = uint32_t(o.revalidations);
  u32 hot = 0;
  u64 calls = 0;
  // The cadence log prints the owner and its activations as taken here, without subtracting the
  // baseline's.
  overlay_loader_take_hot_native(&hot, &calls);
  s.hot_native_owner = hot;
  s.hot_native_activations = calls;
  return s;
}

void runtime_perf_reset(void) {
  // Also restores the default interval and frequency and forgets the baseline, so the next
  // runtime_perf_enabled reads the host options afresh.
  g_runtime_perf = RuntimePerf{};
}

}  // extern "C"

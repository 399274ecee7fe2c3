// OpenGL backend: planning render passes and presenting their pictures.
// A plan places passes at the present instants of the next guest interval
// that the measured pass cost and the presenter's idle time leave room for;
// a generation of pictures built by the passes is promoted when the next
// guest picture matches it and is then shown, picture against picture, at
// the blended present times; promoted generations may be dumped as PNGs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gpu/gpu_dump.h"
#include "gpu/renderers/gpu_gl_renderer_internal.h"
#include "util/psx_log.h"

namespace {

// Blended presents later than this much past the plan period count as late.
constexpr double kLateAfter = 1.015625;

// Two generations alternate: pgen_cur indexes the one being shown, and the other is the one passes
// write to.
GlPassGeneration &building() {
  return g_gl.pgen[1 - g_gl.pgen_cur];
}

GlPassGeneration &presented() {
  return g_gl.pgen[g_gl.pgen_cur];
}

// A negative value means the host option has not been read yet; after that the cached value is
// used.
int budget_percent() {
  GlState &s = g_gl;
  if (s.pass_budget_pct < 0) s.pass_budget_pct = psx_host_options()->render_pass_budget;
  return s.pass_budget_pct;
}

// Pictures a generation of the blending capture may hold beyond picture 0
// (0: not even one), two generations within 256 MiB.
u32 phase_limit() {
  // At 2560x1920 a picture for both generations takes 39321600 bytes, so 6 fit in each; one is
  // picture 0, which leaves 5 phases.
  const GlState &s = g_gl;
  const long long bytes = 2ll * s.interp_w * s.interp_h * 4;
  if (bytes <= 0) return (u32)RENDER_PASS_MAX_PHASES;
  const long long g = 268435456ll / bytes;
  if (g < 2) return 0;
  return g < 18 ? (u32)(g - 1) : (u32)RENDER_PASS_MAX_PHASES;
}

// Pass costs hold only for the picture size they were measured at, so callers ignore or discard
// them when this is false.
bool cost_size_matches() {
  const GlState &s = g_gl;
  return s.interp_w == s.pass_cost_w && s.interp_h == s.pass_cost_h;
}

void dump(const GlPassGeneration &g) {
  GlState &s = g_gl;
  std::vector<u32> px((size_t)g.img_w * g.img_h);
  if (!s.pass_fbo) gl.GenFramebuffers(1, &s.pass_fbo);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, s.pass_fbo);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  for (int i = 0; i < g.count; ++i) {
    gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.tex[i], 0);
    gl.ReadPixels(0, 0, g.img_w, g.img_h, GL_BGRA, GL_UNSIGNED_BYTE, px.data());
    for (u32 &p : px) p |= 0xFF000000u;
    char path[512];
    PsxError err;
    std::snprintf(path, sizeof path, "%s/pass_gen_%06llu_%02d.png", s.pdump_dir.c_str(), s.pdump_serial, i);
    if (!gpu_dump_argb_png(path, px.data(), g.img_w, g.img_h, g.img_w * 4, &err))
      psx_log(PSX_LOG_ERROR, "morvathen: render pass dump: %s\n", err.text);
  }
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  // Serial and remaining count advance once per generation, even when a file failed to write, so a
  // bad directory cannot keep the dump armed.
  ++s.pdump_serial;
  --s.pdump_left;
}

}  // namespace

// Decides whether the generation just built belongs to the captured guest picture, by origin, size
// and path. A match only raises pgen_promote; the switch waits for gl_pass_on_interval, which
// knows the start time. A mismatch drops the generation.
void gl_pass_on_capture() {
  GlState &s = g_gl;
  GlPassGeneration &g = building();
  if (!g.valid || g.promoted) return;
  if (g.x == s.interp_origin_x && g.y == s.interp_origin_y && g.img_w == s.interp_w && g.img_h == s.interp_h &&
      s.interp_path == 0) {
    g.promoted = true;
    s.pgen_promote = true;
    return;
  }
  ++s.pgen_unmatched;
  g.valid = false;
}

void gl_pass_on_interval(double start, double length) {
  GlState &s = g_gl;
  ++s.intervals_since_plan;
  if (!s.pgen_promote) return;
  s.pgen_promote = false;
  s.pgen_cur = 1 - s.pgen_cur;
  GlPassGeneration &g = presented();
  g.base = start;
  // The pictures span all the guest intervals they were built for: with period 2 and a length of
  // 1000 ticks, a present 500 ticks after start is at q 0.25.
  g.duration = g.period * length;
  ++s.pgen_promotions;
  if (s.pdump_left > 0) dump(g);
}

// Shows the two pictures around time t, blended by f. False means nothing was presented and the
// caller still has that present to fill.
bool gl_pass_gen_present(double t) {
  GlState &s = g_gl;
  GlPassGeneration &g = presented();
  if (!g.valid || !g.promoted || g.duration <= 0 || s.interp_path != 0 || g.img_w != s.interp_w ||
      g.img_h != s.interp_h)
    return false;
  const double q = (t - g.base) / g.duration;
  u32 a = 0, b = 0;
  float f = 0.0f;
  if (!render_pass_gen_select(g.phase, (u32)g.count, &a, &b, &f, q)) {
    ++s.pgen_expired;
    // Once no pair can be selected for t the generation is finished, so later presents return at
    // the first test.
    g.valid = false;
    return false;
  }
  gl_interp_present_textures(g.tex[a], g.tex[b], false, f);
  ++s.pgen_presents;
  if (a != b) ++s.pgen_blends;
  if (q > kLateAfter) ++s.pgen_late;
  return true;
}

// Only the flags are cleared; the textures stay allocated for the next generation of the same
// size.
void gl_pass_gens_reset() {
  GlState &s = g_gl;
  for (GlPassGeneration &g : s.pgen) g.valid = g.promoted = false;
  s.pgen_promote = false;
}

extern "C" {

u32 gl_renderer_pass_plan(int period, int offset, u32 *phases, u32 capacity, u32 *candidates) {
  GlState &s = g_gl;
  if (candidates) *candidates = 0;
  // Totals are taken and cleared before any early return, so each call starts a new measuring
  // window even when it plans nothing.
  s.idle_last = s.idle_accum, s.pass_ticks_last = s.pass_ticks_accum, s.present_last = s.present_accum;
  s.idle_accum = s.pass_ticks_accum = s.present_accum = 0;
  const int intervals = s.intervals_since_plan;
  s.intervals_since_plan = 0;
  const FrameInterpolationSchedule &sched = s.interp_schedule;
  // The availability check also rules out a source rate of zero or below, which the divisions
  // further down rely on. Without a new interval since the last plan there is nothing measured to
  // plan from.
  if (gl_renderer_pass_unavailable() != 0 || intervals < 1 || !phases || capacity == 0 || period < 1 ||
      period > 8 || offset < 0 || offset > 8 || sched.output_period <= 0 || sched.source_end <= 0)
    return 0;
  const double F = (double)gl_clock_rate();
  const u32 limit = phase_limit();
  if (limit == 0) return 0;
  RenderPassPlanInput in{};
  in.anchor = sched.next_present;
  in.interval = sched.output_period;
  // F / interp_source_hz is one guest interval in ticks. With 20000 ticks per interval, offset 1
  // and period 2, the plan starts 20000 ticks after source_end and covers 40000.
  in.start = sched.source_end + offset * F / s.interp_source_hz;
  in.length = period * F / s.interp_source_hz;
  in.cost = cost_size_matches() ? render_pass_cost_estimate(&s.pass_cost) : 0.0;
  // Idle time counts the time spent presenting, less twice the average present cost as a reserve,
  // and never drops below zero.
  const double idle = std::max(0.0, s.idle_last + s.present_last - 2.0 * s.present_cost_ema);
  in.budget = render_pass_budget(idle, s.pass_ticks_last, in.length, budget_percent() / 100.0);
  in.max = std::min(limit, capacity);
  u32 found = 0;
  u32 n = render_pass_plan_phases(&in, phases, &found);
  if (candidates) *candidates = found;
  // When the cost record asks for a new measurement, the plan is made again at cost zero, so an
  // old high estimate does not keep ruling passes out. The candidate count stays that of the first
  // plan.
  if (found > 0 && cost_size_matches() && render_pass_cost_note_plan(&s.pass_cost)) {
    ++s.pass_cost_rewarms;
    in.cost = 0.0;
    n = render_pass_plan_phases(&in, phases, nullptr);
  }
  return n;
}

// Shows the presents that fall due while the guest is still at work, up to one guest interval past
// source_end.
void gl_renderer_pass_service_presents(void) {
  GlState &s = g_gl;
  if (s.pass_active || gl_renderer_pass_unavailable() != 0) return;
  const double limit = s.interp_schedule.source_end + (double)gl_clock_rate() / s.interp_source_hz;
  u64 t = 0;
  while (frame_interpolation_schedule_due(&s.interp_schedule, gl_clock_ticks(), &t, limit)) {
    if (!gl_pass_gen_present((double)t)) break;
    // Consumed only after it was shown; when the generation cannot serve it, the present stays due
    // in the schedule.
    frame_interpolation_schedule_consume(&s.interp_schedule);
    ++s.pgen_early;
  }
}

void gl_renderer_pass_note_cost(double ticks) {
  GlState &s = g_gl;
  if (!cost_size_matches()) {
    s.pass_cost = RenderPassCost{};
    s.pass_cost_w = s.interp_w, s.pass_cost_h = s.interp_h;
  }
  // The flag tells the cost record whether anything was allocated since gl_renderer_pass_begin, as
  // such a pass also paid for making textures.
  render_pass_cost_add(&s.pass_cost, s.pass_allocs != s.pass_allocs_begin, ticks);
  // This sum becomes pass_ticks_last at the next plan and feeds its budget.
  if (ticks > 0) s.pass_ticks_accum += ticks;
}

unsigned long long gl_renderer_pass_diag(GlPassDiag *out) {
  const GlState &s = g_gl;
  const double F = (double)gl_clock_rate();
  // Ticks to microseconds: 5000 ticks on a 10 MHz clock give 500.
  const unsigned long long cost_us = (unsigned long long)(render_pass_cost_estimate(&s.pass_cost) * 1e6 / F);
  if (out) {
    const GlPassGeneration &g = s.pgen[s.pgen_cur];
    *out = GlPassDiag{s.pgen_promotions, s.pgen_presents, s.pgen_blends, s.pgen_expired,
                      s.pgen_unmatched,  s.pgen_early,    cost_us,       g.valid && g.promoted ? (u32)g.count : 0u,
                      s.pgen_late,       s.pass_cost_rewarms};
  }
  return cost_us;
}

void gl_renderer_pass_dump_arm(const char *dir, int count) {
  GlState &s = g_gl;
  const size_t n = dir ? std::strlen(dir) : 0;
  // The 399 limit leaves room in dump's 512-byte path for the file name. A null or empty directory
  // or a count below one disarms the dump.
  if (n == 0 || n > 399 || count <= 0) {
    s.pdump_left = 0;
    return;
  }
  s.pdump_dir.assign(dir, n);
  s.pdump_left = count;
}

// Costs given to gl_renderer_pass_note_cost must be in these ticks, since plans compare them with
// schedule times on the same clock.
unsigned long long gl_renderer_perf_ticks(void) {
  return gl_clock_ticks();
}

unsigned long long gl_renderer_perf_frequency(void) {
  return gl_clock_rate();
}

}  // extern "C"

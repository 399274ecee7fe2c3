// OpenGL backend: temporal frame blending. A VRAM present hands its picture
// to a ring of captures (GPU copies, nothing is read back); the blended
// pictures of the last two captures are then presented at the target rate
// on the host's clock across one guest frame, sleeping between them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/run_options.h"
#include "gpu/renderers/gpu_gl_renderer_internal.h"

namespace {

// Sleeps whole milliseconds while at least 2 remain, then polls the clock.
// The time waited counts as idle for the pass planner.
void wait_until(unsigned long long t) {
  // Idle time is booked once, up front, and only when t lies ahead: the tick counts are unsigned,
  // so subtracting a later `from` would wrap to a huge value.
  const GlHostContext &h = g_gl.host;
  const unsigned long long from = gl_clock_ticks();
  if (t > from) g_gl.idle_accum += (double)(t - from);
  for (;;) {
    const unsigned long long n = gl_clock_ticks();
    if (n >= t) return;
    const double ms = (double)(t - n) * 1000.0 / (double)gl_clock_rate();
    if (ms < 2.0) continue;
    // Rounding down and taking one more off leaves 1 to 2 ms for the polling, which absorbs a
    // sleep that overruns a little: with 5.7 ms to go it asks for 4. At least 2 ms remain here, so
    // the request is at least 1.
    const unsigned whole = (unsigned)ms - 1;
    if (h.sleep_ms)
      h.sleep_ms(h.user, whole);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(whole));
  }
}

// The three capture textures at the capture size; nothing is held after.
void reallocate(int w, int h) {
  // The names are made once and kept; a new size only respecifies the storage, which discards the
  // old pictures. No filter is set here because each present sets it on the textures it binds.
  GlState &s = g_gl;
  if (!s.interp_tex[0]) gl.GenTextures(3, s.interp_tex);
  if (!s.interp_fbo) gl.GenFramebuffers(1, &s.interp_fbo);
  for (GLuint t : s.interp_tex) {
    gl.BindTexture(GL_TEXTURE_2D, t);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  gl.BindTexture(GL_TEXTURE_2D, 0);
  // With nothing held, the next capture starts again at slot 0 and cannot be paired with a picture
  // of the old size.
  s.interp_valid = 0;
  s.interp_cur = s.interp_prev = 0;
}

// The rectangle of the surface showing it into the oldest slot; it becomes
// the newest.
void capture(const GlSurfaceView &v, int x, int y, int w, int h) {
  GlState &s = g_gl;
  const int S = v.scale;
  // From empty, the slots written are 0, 1, 0, 1 and so on: the first capture takes 0, the second
  // 1 - 0 = 1, and from then on the previous picture is the one overwritten while the current one
  // becomes the previous.
  const int slot = s.interp_valid == 0 ? 0 : s.interp_valid == 1 ? 1 - s.interp_cur : s.interp_prev;
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, v.fbo);
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, s.interp_fbo);
  gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.interp_tex[slot], 0);
  // A blit is clipped by the scissor of the draw side, so a drawing area left over from the guest
  // would cut the capture.
  gl.Disable(GL_SCISSOR_TEST);
  // Only x is made relative to the view, since a view starts at column x0 but at row 0. With x =
  // 320, x0 = 256 and a scale of 4, the source starts at column 256. Both sides have the same
  // size, so pixels are copied one to one.
  gl.BlitFramebuffer((x - v.x0) * S, y * S, (x - v.x0 + w) * S, (y + h) * S, 0, 0, w * S, h * S, GL_COLOR_BUFFER_BIT,
                     GL_NEAREST);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  // The old current slot has to be saved before it is replaced in the next statement.
  if (s.interp_valid > 0) s.interp_prev = s.interp_cur;
  s.interp_cur = slot;
  s.interp_valid = std::min(s.interp_valid + 1, 2);
  ++s.interp_captures;
}

// Until a second capture exists, both inputs are the same texture, so no stale slot gets shown.
void present_pair(float alpha) {
  const GlState &s = g_gl;
  gl_interp_present_textures(s.interp_tex[s.interp_valid == 2 ? s.interp_prev : s.interp_cur],
                             s.interp_tex[s.interp_cur], s.interp_blend_mode != 0, alpha);
}

// Every 5 seconds with the diagnostics on: captures and blended presents a second.
void cadence_line() {
  GlState &s = g_gl;
  if (!s.interp_diag) return;
  const unsigned long long now = gl_clock_ticks(), rate = gl_clock_rate();
  // A zero start means no baseline yet, and a clock that went backwards would wrap the unsigned
  // difference; both cases start a new measurement instead of printing one.
  if (!s.interp_diag_ticks || now < s.interp_diag_ticks) {
    s.interp_diag_ticks = now;
    s.interp_diag_captures = s.interp_captures;
    s.interp_diag_swaps = s.interp_swaps;
    return;
  }
  if (now - s.interp_diag_ticks < 5 * rate) return;
  // The time really elapsed is used, not a flat 5 seconds, as the check runs only once per source
  // interval: 303 captures in 5.05 s print as 60.00.
  const double secs = (double)(now - s.interp_diag_ticks) / (double)rate;
  std::printf("morvathen: GL temporal-blend cadence: %.2f captures/s, %.2f presents/s (single context)\n",
              (double)(s.interp_captures - s.interp_diag_captures) / secs,
              (double)(s.interp_swaps - s.interp_diag_swaps) / secs);
  std::fflush(stdout);
  s.interp_diag_ticks = now;
  s.interp_diag_captures = s.interp_captures;
  s.interp_diag_swaps = s.interp_swaps;
}

// The presents due within the guest frame just captured, then the wait to
// its end.
void present_source_interval() {
  GlState &s = g_gl;
  const FrameBeginResult r =
      frame_interpolation_schedule_begin_phase(&s.interp_schedule, gl_clock_ticks(), gl_clock_rate(), s.interp_source_hz,
                                               s.interp_target_hz, s.interp_phase_lo, s.interp_phase_hi);
  if (!r.ok) return;
  // The pass planner learns of the interval before the loop, because the loop asks it for a
  // picture at each present time.
  gl_pass_on_interval(s.interp_schedule.segment_start, s.interp_schedule.segment_end - s.interp_schedule.segment_start);
  u64 t = 0;
  float blend = 0.0f;
  while (frame_interpolation_schedule_next(&s.interp_schedule, gl_clock_ticks(), &t, &blend)) {
    wait_until(t);
    // Pictures from render passes take precedence; the captured pair is the fallback. Hold mode
    // replaces the schedule's varying factor with a constant 1.
    if (!gl_pass_gen_present((double)t)) present_pair(s.interp_hold ? 1.0f : blend);
  }
  // Waiting out the rest makes one call last one source interval, which is how blending paces the
  // caller.
  wait_until(frame_interpolation_schedule_end(&s.interp_schedule));
  cadence_line();
}

}  // namespace

// The host's clock counts only when it supplies both the counter and a non-zero rate; otherwise
// this is the steady clock in nanoseconds. gl_clock_rate tests the same condition, and the two
// must stay in step or ticks and rate would be in different units.
unsigned long long gl_clock_ticks() {
  const GlHostContext &h = g_gl.host;
  if (h.ticks && h.ticks_per_second) return h.ticks(h.user);
  return (unsigned long long)std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

unsigned long long gl_clock_rate() {
  const GlHostContext &h = g_gl.host;
  return h.ticks && h.ticks_per_second ? h.ticks_per_second : 1000000000ull;
}

// Leaves without drawing or counting a swap when the window has no size to give. The box, filter
// and scanline height come from the last capture's state, so textures passed in from elsewhere are
// shown with that capture's geometry.
void gl_interp_present_textures(GLuint prev, GLuint curr, bool adaptive, float alpha) {
  GlState &s = g_gl;
  int W, H;
  if (!gl_window_size(&W, &H)) return;
  const unsigned long long from = gl_clock_ticks();
  const GlBox b = gl_present_box(W, H, s.interp_force_4_3 != 0);
  gl_present_backdrop(W, H, b);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  // The box is measured from the top of the window but GL counts from the bottom: with H = 1080,
  // b.y = 0 and b.h = 960 the viewport starts at 120.
  gl.Viewport(b.x, H - b.y - b.h, b.w, b.h);
  const GLint filter = s.interp_linear ? GL_LINEAR : GL_NEAREST;
  const GLuint pictures[2] = {prev, curr};
  // Counting down leaves unit 0 active; the unbinding after the draw ends on unit 0 as well.
  for (int unit = 1; unit >= 0; --unit) {
    gl.ActiveTexture(GL_TEXTURE0 + unit);
    gl.BindTexture(GL_TEXTURE_2D, pictures[unit]);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  }
  gl.UseProgram(s.interp.id);
  gl.Uniform1i(s.in_u_prev, 0);
  gl.Uniform1i(s.in_u_curr, 1);
  gl.Uniform1f(s.in_u_alpha, alpha);
  gl.Uniform1i(s.in_u_blend_mode, adaptive ? 1 : 0);
  gl.Uniform1f(s.in_u_gamma, s.gamma);
  gl.Uniform4f(s.in_u_uv_rect, 0.0f, 0.0f, 1.0f, 1.0f);
  gl_present_scanlines(s.in_u_scanline, s.in_u_scanline_strength, s.in_u_scanline_lines, s.in_u_scanline_scale,
                       s.interp_src_h, s.interp_src_h, b.h);
  gl.BindVertexArray(s.vao[2]);
  gl_draw_arrays(GL_TRIANGLES, 0, 3);
  gl.ActiveTexture(GL_TEXTURE1);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl_reset_draw_state();
  gl_present_record(4, 0, 0, s.interp_w, s.interp_h, b);
  gl_present_swap();
  ++s.interp_swaps;
  // The swap is inside the measured span, so any time it blocks counts as present cost.
  const double cost = (double)(gl_clock_ticks() - from);
  s.present_accum += cost;
  s.present_cost_ema = render_pass_ema(s.present_cost_ema, cost);
}

bool gl_interp_active() {
  const GlState &s = g_gl;
  return s.raster_ok && s.interp_enabled && !s.interp_suspended;
}

// False leaves the present to the caller. True means the call has also run the whole source
// interval, sleeps included, for a duplicate just as for a new picture.
bool gl_interp_present(const GlSurfaceView &v, int path, int x, int y, int w, int h, bool linear, bool force_4_3, bool drawn) {
  GlState &s = g_gl;
  if (!gl_interp_active()) return false;
  const int S = v.scale, cw = w * S, ch = h * S;
  // The origin is left out on purpose of this test: a game flipping between two frame buffers
  // moves it on each flip, and counting that as a change would drop the history each time.
  const bool changed =
      cw != s.interp_w || ch != s.interp_h || s.interp_path != path || s.interp_force_4_3 != force_4_3;
  bool fresh = true;
  if (s.interp_source) {
    // When following flips, a call is a new guest frame if the format changed, nothing is held,
    // something was drawn or the display origin moved. Otherwise the held pair is kept and only
    // the phase range moves on.
    fresh = changed || s.interp_valid == 0 || drawn ||
            frame_flip_is_new_frame(0, 0, 0, x, y, s.interp_origin_x, s.interp_origin_y);
    // The tracker has to see duplicates too, since it measures how many vblanks a guest frame
    // lasts and sets the part of the blend this interval covers.
    frame_flip_tracker_vblank(&s.interp_flip, fresh ? 1 : 0, &s.interp_phase_lo, &s.interp_phase_hi);
  } else {
    s.interp_phase_lo = 0.0;
    s.interp_phase_hi = 1.0;
  }
  if (fresh) {
    // Storage must have the new size before the blit; this also empties the history, so the
    // capture becomes the only picture.
    if (changed) reallocate(cw, ch);
    capture(v, x, y, w, h);
    s.interp_w = s.interp_src_w = cw;
    s.interp_h = s.interp_src_h = ch;
    s.interp_path = path;
    s.interp_force_4_3 = force_4_3;
    s.interp_linear = linear;
    s.interp_origin_x = x;
    s.interp_origin_y = y;
    // Called after the fields above are stored, as it takes no arguments and can only find the new
    // capture in the shared state.
    gl_pass_on_capture();
  } else {
    ++s.interp_duplicates;
  }
  present_source_interval();
  return true;
}

// Zero sizes and path -1 match no real picture, so the next present counts as changed and
// reallocates. The textures and the running totals are kept.
void gl_interp_reset_history() {
  GlState &s = g_gl;
  s.interp_valid = 0;
  s.interp_w = s.interp_h = s.interp_src_w = s.interp_src_h = 0;
  s.interp_path = -1;
  frame_interpolation_schedule_reset(&s.interp_schedule);
  frame_flip_tracker_reset(&s.interp_flip);
  s.interp_origin_x = s.interp_origin_y = -1;
  s.interp_phase_lo = 0.0;
  s.interp_phase_hi = 1.0;
  gl_pass_gens_reset();
}

// Needs the context current. Clearing the names lets reallocate create new ones later, and makes a
// second release harmless.
void gl_interp_release() {
  GlState &s = g_gl;
  if (s.interp_tex[0]) gl.DeleteTextures(3, s.interp_tex);
  if (s.interp_fbo) gl.DeleteFramebuffers(1, &s.interp_fbo);
  for (GLuint &t : s.interp_tex) t = 0;
  s.interp_fbo = 0;
  gl_interp_reset_history();
}

extern "C" {

int gl_renderer_set_interpolation(int enabled, int type, double host_hz, double target_hz, double source_hz) {
  GlState &s = g_gl;
  // The present rate is the target, or the host's rate when no target is given, raised to the
  // source rate if below it: source 60 with target 50 gives 60. A source outside 1 to 1000 Hz, or
  // a present rate above 1000, turns blending off, which the return value reports.
  double T = target_hz > 0 ? target_hz : host_hz;
  bool ok;
  if (source_hz > T) {
    T = source_hz;
    ok = source_hz >= 1 && source_hz <= 1000;
  } else {
    ok = source_hz >= 1 && source_hz <= 1000 && T <= 1000;
  }
  const int on = enabled && ok ? 1 : 0;
  const double target = on ? T : 0.0, source = on ? source_hz : 0.0;
  // Repeating the same settings keeps the history, so a redundant call causes no visible restart.
  if (on != s.interp_enabled || source != s.interp_source_hz || target != s.interp_target_hz) gl_interp_reset_history();
  s.interp_enabled = on;
  s.interp_diag = psx_run_options()->gl_interp_diag;
  s.interp_diag_ticks = 0;
  s.interp_host_hz = host_hz;
  s.interp_target_hz = target;
  s.interp_source_hz = source;
  // Set before the message below, which reads the resulting mode.
  gl_renderer_set_interpolation_blend(type);
  if (on)
    std::printf(
        "morvathen: GL temporal frame blending enabled: %.1f presents/s from %.3f guest frames/s on the render thread "
        "(%s; no motion vectors)\n",
        target, source,
        s.interp_hold         ? "hold, in-between frames from render passes"
        : s.interp_blend_mode ? "change-adaptive blend"
                              : "linear blend");
  else
    std::printf("morvathen: GL temporal frame blending disabled (host %.1f Hz)\n", host_hz);
  return on;
}

void gl_renderer_set_interpolation_blend(int type) {
  // 1 selects the adaptive blend, 2 hold, and any other value the linear blend, so the two flags
  // are not set together. The history stays valid because only the mixing changes.
  g_gl.interp_blend_mode = type == 1 ? 1 : 0;
  g_gl.interp_hold = type == 2 ? 1 : 0;
}

void gl_renderer_set_interpolation_suspended(int suspended) {
  const int v = suspended ? 1 : 0;
  // Pictures from before a suspension must not be blended with those after it, so the history is
  // dropped on either change.
  if (v != g_gl.interp_suspended) gl_interp_reset_history();
  g_gl.interp_suspended = v;
}

void gl_renderer_set_interpolation_source(int flips) {
  const int v = flips == 1 ? 1 : 0;
  if (v != g_gl.interp_source) gl_interp_reset_history();
  g_gl.interp_source = v;
  if (v && g_gl.interp_enabled)
    std::printf("morvathen: GL temporal blending follows guest frame flips (flip-aware source)\n");
}

int gl_renderer_interpolation_owns_cadence(void) {
  return gl_interp_active() ? 1 : 0;
}

void gl_renderer_interpolation_diag(GlInterpDiag *out) {
  const GlState &s = g_gl;
  if (!out) return;
  *out = GlInterpDiag{s.interp_enabled,   s.interp_suspended, s.interp_valid,
                      s.interp_host_hz,   s.interp_target_hz, s.interp_swaps};
}

void gl_renderer_interpolation_source_diag(int *flip_source, unsigned *flip_period, unsigned long long *captures,
                                           unsigned long long *duplicates) {
  const GlState &s = g_gl;
  // Each output is optional; a null pointer skips it.
  if (flip_source) *flip_source = s.interp_source;
  if (flip_period) *flip_period = s.interp_flip.vblanks_per_frame;
  if (captures) *captures = s.interp_captures;
  if (duplicates) *duplicates = s.interp_duplicates;
}

}  // extern "C"

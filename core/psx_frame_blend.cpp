/*
 * Places output presents on a steady time grid inside each source frame's interval and gives each
 * a blend factor. A begin call chains the new interval to the previous one; the caller then either
 * draws presents with next, or polls due and calls consume after each one it uses. Separately, the
 * flip tracker measures how many VBlanks a game frame lasts and turns each VBlank into a phase
 * range within that frame. All state is in the caller's structs.
 */
#include "core/psx_frame_blend.h"

#include <cmath>

namespace {
double clamp01(double v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}
u64 round_ticks(double t) {
  return t <= 0 ? 0 : (u64)std::llround(t);
}
}  // namespace

extern "C" void frame_interpolation_schedule_reset(FrameInterpolationSchedule *s) {
  if (s) *s = FrameInterpolationSchedule{};
}

extern "C" FrameBeginResult frame_interpolation_schedule_begin_phase(FrameInterpolationSchedule *s, u64 now, u64 tps,
                                                                     double source_hz, double output_hz,
                                                                     double phase_from, double phase_to) {
  FrameBeginResult r{0, 0};
  if (!s) return r;
  if (tps == 0 || !std::isfinite(source_hz) || !std::isfinite(output_hz) || source_hz < 1 || source_hz > output_hz ||
      source_hz > 1000 || output_hz > 1000) {
    // The reset zeroes output_period, so next and due answer 0 until a begin succeeds.
    frame_interpolation_schedule_reset(s);
    return r;
  }
  const double source_period = (double)tps / source_hz, output_period = (double)tps / output_hz;
  if (source_period < 1 || output_period < 1) {
    frame_interpolation_schedule_reset(s);
    return r;
  }
  const double t = (double)now;
  double start, end;
  // Restarts at now when there is no earlier interval, or it ends over one source period ahead or
  // four behind. With a period of 100 and source_end 1000, chaining holds for now from 900 to
  // 1400.
  if (s->source_end <= 0 || s->source_end > t + source_period || t > s->source_end + 4 * source_period) {
    start = t;
    end = t + source_period;
    s->next_present = t + output_period;
  } else {
    start = s->source_end;
    end = s->source_end + source_period;
  }
  s->source_end = end;
  s->segment_start = start;
  s->segment_end = end;
  s->output_period = output_period;
  s->phase_from = clamp01(phase_from);
  // An end phase of 0 or less, or below the start, holds the blend at phase_from.
  double to = phase_to > 0 ? phase_to : s->phase_from;
  if (to < s->phase_from) to = s->phase_from;
  s->phase_to = clamp01(to);
  double first = s->next_present + output_period;
  if (t >= first) {
    // Skips missed slots without leaving the grid: next_present 100, period 10 and now 135 give
    // 130, so first becomes 140.
    s->next_present += std::floor((t - s->next_present) / output_period) * output_period;
    first = s->next_present + output_period;
  }
  r.ok = 1;
  r.first_present = first;
  return r;
}

extern "C" FrameBeginResult frame_interpolation_schedule_begin(FrameInterpolationSchedule *s, u64 now, u64 tps,
                                                               double source_hz, double output_hz) {
  return frame_interpolation_schedule_begin_phase(s, now, tps, source_hz, output_hz, 0.0, 1.0);
}

extern "C" int frame_interpolation_schedule_next(FrameInterpolationSchedule *s, u64 now, u64 *present_time,
                                                 float *blend) {
  // The half tick absorbs rounding from repeated additions, so a slot on the segment's end still
  // counts.
  if (!s || s->output_period <= 0 || s->next_present > s->segment_end + 0.5) return 0;
  double t = s->next_present;
  s->next_present += s->output_period;
  // The slot is already advanced, so clamping a late present does not shift later ones. The
  // segment end wins over now, and the blend follows the clamped time: halfway through phases 0.5
  // to 1 gives 0.75.
  if (t < (double)now) t = (double)now;
  if (t > s->segment_end) t = s->segment_end;
  const double span = s->segment_end - s->segment_start;
  const double pos = span > 0 ? clamp01((t - s->segment_start) / span) : 1.0;
  if (present_time) *present_time = round_ticks(t);
  if (blend) *blend = (float)(s->phase_from + (s->phase_to - s->phase_from) * pos);
  return 1;
}

extern "C" int frame_interpolation_schedule_due(FrameInterpolationSchedule *s, u64 now, u64 *present_time,
                                                double limit) {
  if (!s || s->output_period <= 0 || s->next_present <= 0) return 0;
  const double t = (double)now;
  // Drops all but the latest slot reached by both now and limit. That slot stays due until consume
  // moves past it.
  while (s->next_present + s->output_period <= t && s->next_present + s->output_period <= limit)
    s->next_present += s->output_period;
  if (s->next_present <= t && s->next_present <= limit) {
    if (present_time) *present_time = round_ticks(s->next_present);
    return 1;
  }
  return 0;
}

extern "C" void frame_interpolation_schedule_consume(FrameInterpolationSchedule *s) {
  if (s && s->output_period > 0) s->next_present += s->output_period;
}

extern "C" u64 frame_interpolation_schedule_end(const FrameInterpolationSchedule *s) {
  return s ? round_ticks(s->segment_end) : 0;
}

extern "C" void frame_flip_tracker_reset(FrameFlipTracker *t) {
  if (t) *t = FrameFlipTracker{0, 1, 0};
}

extern "C" int frame_flip_is_new_frame(int a, int b, int c, int x, int y, int prev_x, int prev_y) {
  return (a || b || c || x != prev_x || y != prev_y) ? 1 : 0;
}

extern "C" u32 frame_flip_tracker_vblank(FrameFlipTracker *t, int new_frame, double *phase_lo, double *phase_hi) {
  if (!t) {
    if (phase_lo) *phase_lo = 0;
    if (phase_hi) *phase_hi = 1;
    return 0;
  }
  if (t->vblanks_per_frame == 0) t->vblanks_per_frame = 1;
  u32 k;
  if (new_frame) {
    // The first flip has no earlier flip to measure from, so the length stays as it was.
    if (t->flips_seen > 0) {
      const u32 v = t->vblanks_since_flip == 0 ? 1 : t->vblanks_since_flip;
      t->vblanks_per_frame = v > 4 ? 4 : v;
    }
    t->vblanks_since_flip = 0;
    if (t->flips_seen != 0xFFFFFFFFu) t->flips_seen++;
    k = 0;
  } else {
    k = t->vblanks_since_flip;
  }
  const double per = (double)t->vblanks_per_frame;
  if (phase_lo) *phase_lo = clamp01(k / per);
  if (phase_hi) *phase_hi = clamp01((k + 1) / per);
  // With a flip every second VBlank, k runs 0, 1 and the next flip measures 2; the phases are then
  // 0 to 0.5 and 0.5 to 1.
  if (k < 0xFFFF) t->vblanks_since_flip = k + 1;
  return k;
}

/*
 * Resamples 16-bit PCM from a ring of float frames with a bank of windowed-sinc rows, while a
 * control loop bends the reading speed to hold the fill near its target. rab_init sizes the ring
 * and designs the bank; rab_push converts frames and advances write_pos; rab_pull runs steer once,
 * then makes its output frames with dot at the fractional read_pos. Both positions keep counting
 * up and are reduced modulo the capacity only to index the ring, so their difference is the fill.
 * rab_init must succeed before a push or pull.
 */
#include "frontend/audio_drift_ring.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

double clampd(double v, double lo, double hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

/* Blackman-windowed sinc rows, each normalised to unity gain at DC. */
void design_bank(float *bank, int taps, int phases, int half_taps, double cutoff) {
  // Row p serves a point p / phases past a frame i. x is the distance from that point to the frame
  // under tap j, so tap half_taps - 1 lies on frame i itself: with 32 taps, 15 frames come before
  // it and 16 after.
  for (int p = 0; p < phases; ++p) {
    float *row = bank + (size_t)p * (size_t)taps;
    double sum = 0.0;
    for (int j = 0; j < taps; ++j) {
      const double x = (double)(j + 1 - half_taps) - (double)p / phases;
      const double u = x / half_taps;
      const double window = (u > -1.0 && u < 1.0)
                                ? 0.42 - 0.5 * std::cos(kPi * (u + 1.0)) + 0.08 * std::cos(2.0 * kPi * (u + 1.0))
                                : 0.0;
      const double y = x * cutoff;
      const double sinc = std::fabs(y) < 1e-9 ? cutoff : std::sin(kPi * y) / (kPi * y) * cutoff;
      row[j] = (float)(sinc * window);
      sum += row[j];
    }
    if (sum > 1e-12) {
      const float scale = (float)(1.0 / sum);
      for (int j = 0; j < taps; ++j) row[j] *= scale;
    }
  }
}

int16_t to_pcm(float value, double gain) {
  double v = (double)value * gain * 32768.0;
  if (v > 32767.0) v = 32767.0;
  if (v < -32768.0) v = -32768.0;
  return (int16_t)std::nearbyint(v);
}

/* The filter row over the ring's frames from slot `start` on (wrapping at
   the capacity), per channel, in single precision. */
void dot(const Rab *r, const float *row, uint64_t start, float *value) {
  const int ch = r->config.channels, taps = r->config.taps;
  const uint64_t cap = (uint64_t)r->capacity;
  // start must be below the capacity. With 100 slots, start 90 and 32 taps, 10 frames come from
  // slots 90 to 99 and 22 from slot 0 on.
  const int first_run = start + (uint64_t)taps <= cap ? taps : (int)(cap - start);
  float acc[2] = {0.0f, 0.0f};
  const float *src = r->ring + start * (uint64_t)ch;
  if (ch == 2) {
    for (int t = 0; t < first_run; ++t) {
      acc[0] += row[t] * src[2 * t];
      acc[1] += row[t] * src[2 * t + 1];
    }
    for (int t = first_run; t < taps; ++t) {
      acc[0] += row[t] * r->ring[2 * (t - first_run)];
      acc[1] += row[t] * r->ring[2 * (t - first_run) + 1];
    }
  } else {
    for (int t = 0; t < first_run; ++t) acc[0] += row[t] * src[t];
    for (int t = first_run; t < taps; ++t) acc[0] += row[t] * r->ring[t - first_run];
  }
  value[0] = acc[0];
  if (ch == 2) value[1] = acc[1];
}

/* Runs the rate controller once for a request of `count` output frames. */
void steer(Rab *r, int count) {
  const RabConfig &c = r->config;
  const double fill_ms = rab_fill_ms(r);
  r->fill_ms = fill_ms;
  // started is a latch: after a starvation playback resumes as soon as the filter has its frames,
  // without waiting for the target again.
  if (!r->started && fill_ms >= c.target_ms) r->started = 1;
  const double dt_ms = clampd(count * 1000.0 / c.out_rate, 0.1, 100.0);
  const double dt_s = dt_ms / 1000.0;
  const bool on_target = fill_ms > c.target_ms - c.deadband_ms && fill_ms < c.target_ms + c.deadband_ms;
  const double e = on_target ? 0.0 : (fill_ms - c.target_ms) / c.target_ms;
  // One-pole low-pass whose weight follows the request: 1,024 frames at 48 kHz are 21.3 ms, which
  // with a 75 ms filter gives 0.22.
  r->filtered_error += dt_ms / (c.filter_ms + dt_ms) * (e - r->filtered_error);
  const double u = c.kp * r->filtered_error + r->integrator;
  const double desired = clampd(u, -c.max_adjust, c.max_adjust);
  const bool inside = u >= -c.max_adjust && u <= c.max_adjust;
  // The integrator moves only while the output is within its limit or the error pulls it back, so
  // it does not wind up during saturation.
  if (inside || (u > c.max_adjust && r->filtered_error < 0) || (u < -c.max_adjust && r->filtered_error > 0))
    r->integrator = clampd(r->integrator + c.ki * dt_s * r->filtered_error, -c.max_adjust, c.max_adjust);
  const double max_step = c.slew_pct_per_s / 100.0 * dt_s;
  // At 0.75 % per second, a 21.3 ms request moves the correction by at most 0.00016, so the pitch
  // does not jump.
  r->correction += clampd(desired - r->correction, -max_step, max_step);
  r->correction_seen = r->correction;
  r->step = c.in_rate / c.out_rate * (1.0 + r->correction);
}

}  // namespace

extern "C" {

void rab_config_defaults(RabConfig *c) {
  c->channels = 2;
  c->in_rate = 48000.0;
  c->out_rate = 48000.0;
  c->taps = 32;
  c->phases = 32;
  c->target_ms = 180.0;
  c->max_ms = 280.0;
  // A steady fill error of 25 % reaches max_adjust (0.25 * 0.02 = 0.005): with the 180 ms target,
  // that is 45 ms off either way.
  c->kp = 0.02;
  c->ki = 0.0;
  c->max_adjust = 0.005;
  c->filter_ms = 75.0;
  c->slew_pct_per_s = 0.75;
  c->deadband_ms = 1.0;
}

int rab_init(Rab *r, const RabConfig *c) {
  if (!r || !c) return 1;
  if (c->channels != 1 && c->channels != 2) return 2;
  if (c->taps < 4 || c->taps % 2 != 0) return 3;
  if (c->phases < 16) return 4;
  if (!(c->in_rate > 0.0) || !(c->out_rate > 0.0)) return 5;
  std::memset(r, 0, sizeof *r);
  r->config = *c;
  r->half_taps = c->taps / 2;
  // When the output rate is the lower one, the cutoff drops with it to keep aliases down: 48000 to
  // 44100 gives 0.845 of the input's Nyquist frequency.
  const double cutoff = c->in_rate > c->out_rate ? c->out_rate / c->in_rate * 0.92 : 0.92;
  r->bank = static_cast<float *>(std::malloc(sizeof(float) * (size_t)c->phases * (size_t)c->taps));
  if (!r->bank) return 6;
  design_bank(r->bank, c->taps, c->phases, r->half_taps, cutoff);
  r->capacity = (int64_t)(std::max(c->target_ms + 40.0, c->max_ms) * c->in_rate / 1000.0) + c->taps + 2;
  r->ring = static_cast<float *>(std::calloc((size_t)r->capacity * (size_t)c->channels, sizeof(float)));
  if (!r->ring) {
    std::free(r->bank);
    r->bank = nullptr;
    return 7;
  }
  // The first interpolation point has half_taps - 1 frames before it, so the filter's first tap
  // falls on frame 0 and not below it.
  r->read_pos = r->half_taps - 1;
  r->step = c->in_rate / c->out_rate;
  return 0;
}

void rab_free(Rab *r) {
  if (!r) return;
  std::free(r->bank);
  std::free(r->ring);
  r->bank = nullptr;
  r->ring = nullptr;
}

void rab_push(Rab *r, const int16_t *frames, int count) {
  if (count <= 0) return;
  const int ch = r->config.channels;
  const uint64_t cap = (uint64_t)r->capacity;
  double fill = (double)r->write_pos - r->read_pos;
  for (int n = 0; n < count; ++n) {
    // A full ring gives up its oldest unread frame; read_pos moves by a whole frame, which keeps
    // its fractional part.
    if (fill >= (double)(r->capacity - 1)) {
      r->read_pos += 1.0;
      r->overflow_frames++;
      fill -= 1.0;
    }
    float *slot = r->ring + (size_t)((r->write_pos + (uint64_t)n) % cap) * (size_t)ch;
    for (int c = 0; c < ch; ++c) slot[c] = (float)frames[n * ch + c] * (1.0f / 32768.0f);
    fill += 1.0;
  }
  r->write_pos += (uint64_t)count;
  r->frames_pushed += (uint64_t)count;
}

void rab_pull(Rab *r, int16_t *out, int count) {
  if (count <= 0) return;
  steer(r, count);
  const RabConfig &c = r->config;
  const int ch = c.channels, taps = c.taps, half = r->half_taps;
  const double ramp = 1.0 / (c.out_rate * 0.003);
  const int64_t cap = r->capacity;
  for (int n = 0; n < count; ++n) {
    float value[2] = {r->last_left, r->last_right};
    double target = 0.0;
    if (r->started) {
      const int64_t i = (int64_t)std::floor(r->read_pos);
      // The last tap reads frame i + half, which must have been pushed. While starved, read_pos
      // stands still, so no input is skipped.
      const bool starved = (int64_t)r->write_pos <= i + half;
      if (starved) {
        r->underrun_frames++;
      } else if (i - half >= -1) {
        int phase = (int)((r->read_pos - (double)i) * c.phases);
        if (phase > c.phases - 1) phase = c.phases - 1;
        const float *row = r->bank + (size_t)phase * (size_t)taps;
        dot(r, row, (uint64_t)(i - half + 1) % (uint64_t)cap, value);
        r->last_left = value[0];
        r->last_right = value[1];
        r->read_pos += r->step;
        target = 1.0;
      }
    }
    if (r->gain < target) r->gain = std::min(r->gain + ramp, target);
    else if (r->gain > target) r->gain = std::max(r->gain - ramp, target);
    for (int k = 0; k < ch; ++k) out[n * ch + k] = to_pcm(value[k], r->gain);
  }
  r->frames_pulled += (uint64_t)count;
}

double rab_fill_ms(const Rab *r) {
  const double fill = (double)r->write_pos - r->read_pos;
  return fill > 0.0 ? fill * 1000.0 / r->config.in_rate : 0.0;
}

void rab_get_stats(const Rab *r, RabStats *s) {
  s->frames_pushed = r->frames_pushed;
  s->frames_pulled = r->frames_pulled;
  s->underrun_frames = r->underrun_frames;
  s->overflow_frames = r->overflow_frames;
  s->fill_ms = r->fill_ms;
  s->correction = r->correction_seen;
}

}  // extern "C"

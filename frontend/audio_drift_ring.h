/* The audio output ring between the emulation thread (producer, 16-bit PCM
   at the SPU's rate) and the host device's pull callback (consumer, at the
   device rate). A polyphase resampler whose ratio a small control loop trims
   keeps the buffered audio near a target latency; starvation fades the held
   sample out over 3 ms and playback fades back in. The module takes no lock:
   every push and pull runs under the one lock of the caller's audio stream.
   Neither push nor pull allocates. */
#ifndef MORV_FRONTEND_AUDIO_DRIFT_RING_H
#define MORV_FRONTEND_AUDIO_DRIFT_RING_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RabConfig {
  int32_t channels;      /* 1 or 2 */
  double in_rate;        /* producer frames per second */
  double out_rate;       /* consumer frames per second */
  int32_t taps;          /* filter length per phase; even, at least 4 */
  int32_t phases;        /* fractional positions of the filter bank; at least 16 */
  double target_ms;      /* fill steered towards, and needed before output starts */
  double max_ms;         /* lower bound of the capacity */
  double kp;             /* proportional gain */
  double ki;             /* integral gain (per second) */
  double max_adjust;     /* largest relative rate correction */
  double filter_ms;      /* time constant of the fill error's low-pass */
  double slew_pct_per_s; /* fastest change of the correction */
  double deadband_ms;    /* half-width of the band counted as on target */
} RabConfig;

typedef struct Rab {
  RabConfig config;
  int32_t half_taps;
  float *bank; /* phases x taps */
  float *ring; /* channels x capacity, interleaved, in [-1, 1) */
  int64_t capacity;
  uint64_t write_pos; /* frames ever pushed */
  double read_pos;    /* interpolation point in the same numbering */
  double step;
  double filtered_error;
  double correction;
  double integrator;
  double gain;
  int32_t started;
  float last_left, last_right;
  uint64_t frames_pushed, frames_pulled, underrun_frames, overflow_frames;
  double fill_ms;
  double correction_seen;
} Rab;

typedef struct RabStats {
  uint64_t frames_pushed, frames_pulled, underrun_frames, overflow_frames;
  double fill_ms;
  double correction;
} RabStats;

void rab_config_defaults(RabConfig *config);
/* 0, or: 1 a null argument, 2 bad channels, 3 bad taps, 4 bad phases, 5 a
   rate not positive (the record untouched); 6 the filter bank or 7 the ring
   not allocated (the record holds the configuration and no storage). */
int rab_init(Rab *rab, const RabConfig *config);
void rab_free(Rab *rab);
void rab_push(Rab *rab, const int16_t *frames, int count);
/* Always writes exactly `count` frames. */
void rab_pull(Rab *rab, int16_t *out, int count);
double rab_fill_ms(const Rab *rab);
void rab_get_stats(const Rab *rab, RabStats *stats);

#ifdef __cplusplus
}
#endif

#endif

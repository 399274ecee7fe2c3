/* Bookkeeping for temporal frame blending in the presenters: when to present
   an interpolated image and with which blend factor, and how many VBlanks a
   game frame lasts. Times are host performance-counter ticks. */
#ifndef MORV_CORE_PSX_FRAME_BLEND_H
#define MORV_CORE_PSX_FRAME_BLEND_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FrameInterpolationSchedule {
  double source_end;    /* end of the current source (game) frame interval */
  double next_present;  /* time of the next output present */
  double segment_start; /* interval being interpolated */
  double segment_end;
  double output_period; /* ticks per output present, 0 = inactive */
  double phase_from;    /* blend factor at segment_start (0..1) */
  double phase_to;      /* blend factor at segment_end (0..1) */
} FrameInterpolationSchedule;

typedef struct FrameBeginResult {
  int ok;
  double first_present;
} FrameBeginResult;

typedef struct FrameFlipTracker {
  u32 vblanks_since_flip;
  u32 vblanks_per_frame; /* 1..4 */
  u32 flips_seen;
} FrameFlipTracker;

void frame_interpolation_schedule_reset(FrameInterpolationSchedule *s);
FrameBeginResult frame_interpolation_schedule_begin_phase(FrameInterpolationSchedule *s, u64 now, u64 ticks_per_second,
                                                          double source_hz, double output_hz, double phase_from,
                                                          double phase_to);
FrameBeginResult frame_interpolation_schedule_begin(FrameInterpolationSchedule *s, u64 now, u64 ticks_per_second,
                                                    double source_hz, double output_hz);
int frame_interpolation_schedule_next(FrameInterpolationSchedule *s, u64 now, u64 *present_time, float *blend);
int frame_interpolation_schedule_due(FrameInterpolationSchedule *s, u64 now, u64 *present_time, double limit);
void frame_interpolation_schedule_consume(FrameInterpolationSchedule *s);
u64 frame_interpolation_schedule_end(const FrameInterpolationSchedule *s);

void frame_flip_tracker_reset(FrameFlipTracker *t);
int frame_flip_is_new_frame(int a, int b, int c, int x, int y, int prev_x, int prev_y);
u32 frame_flip_tracker_vblank(FrameFlipTracker *t, int new_frame, double *phase_lo, double *phase_hi);

#ifdef __cplusplus
}
#endif

#endif

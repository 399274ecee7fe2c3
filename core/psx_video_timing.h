/* Video timing of the guest standard (frame length, lines, line length in CPU
   cycles), the host's monotonic clock and sleeps, and the frame pacer. */
#ifndef MORV_CORE_PSX_VIDEO_TIMING_H
#define MORV_CORE_PSX_VIDEO_TIMING_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_NTSC_VBLANK_CYCLES 564480u
#define PSX_PAL_VBLANK_CYCLES 677376u
#define PSX_NTSC_LINES 263u
#define PSX_PAL_LINES 314u
#define PSX_NTSC_HBLANK_CYCLES 2146u
#define PSX_PAL_HBLANK_CYCLES 2157u

/* The guest standard's lengths in CPU cycles (frame, line) and lines, kept
   by psx_video_timing_set_pal. */
typedef struct PsxVideoTiming {
  u32 vblank_cycles;
  u32 lines_per_frame;
  u32 hblank_cycles;
  int pal;
  u32 generation;
} PsxVideoTiming;
extern PsxVideoTiming g_psx_video_timing;

/* 1 when the standard changed (constants rewritten, generation bumped). */
int psx_video_timing_set_pal(int pal);
int psx_video_timing_is_pal(void);
u32 psx_video_timing_generation(void);

u64 psx_host_mono_ms(void);
void psx_host_sleep_ms(u32 ms);
void psx_host_sleep_micros(u32 us);

/* Performance counter used by the pacer (nanoseconds of the monotonic clock). */
u64 psx_host_perf_counter(void);
u64 psx_host_perf_frequency(void);

/* Waits for the next present of a fixed cadence; *deadline 0 = not started. */
void frame_pacer_wait(u64 *deadline, double period_ms);
u32 frame_pacing_sleep_ms(u64 now, u64 deadline, u64 ticks_per_second, u64 max_ticks);

#ifdef __cplusplus
}
#endif

#endif

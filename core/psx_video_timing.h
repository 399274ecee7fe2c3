/* Video timing of the guest standard (frame length, lines, line length in CPU
   cycles); the host's clock and the frame pacer come with it. */
#ifndef MORV_CORE_PSX_VIDEO_TIMING_H
#define MORV_CORE_PSX_VIDEO_TIMING_H

#include "core/cpu_state.h"
#include "util/host_clock.h"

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

#ifdef __cplusplus
}
#endif

#endif

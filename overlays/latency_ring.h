/* The latency ring: per-frame timestamps of the presentation path (input,
   paced, swap begin, swap end) for the last 4,096 frames, and statistics
   over them. */
#ifndef MORV_OVERLAYS_LATENCY_RING_H
#define MORV_OVERLAYS_LATENCY_RING_H

#include <stddef.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LATENCY_RING_FRAMES 4096u

/* Starts the next frame; its input timestamp. */
u64 latency_ring_frame_begin(void);
/* Stage 1 paced, 2 swap begin, 3 swap end; other values are ignored. */
void latency_ring_mark(int stage);
void latency_ring_restamp_input(void);
void latency_ring_set_backend(const char *name);
void latency_ring_set_present_mode(int mode);
size_t latency_ring_summary_json(char *buf, size_t size, int window);
size_t latency_ring_dump_json(char *buf, size_t size, int count);
/* Back to no frames (tests). */
void latency_ring_reset(void);
/* The clock the ring stamps with, and its ticks per second (tests). */
void latency_ring_set_clock(u64 (*now)(void), u64 frequency);

#ifdef __cplusplus
}
#endif

#endif

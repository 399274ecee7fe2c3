/* The host's monotonic clock and sleeps, and the frame pacer over them. */
#ifndef MORV_UTIL_HOST_CLOCK_H
#define MORV_UTIL_HOST_CLOCK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

uint64_t psx_host_mono_ms(void);
void psx_host_sleep_ms(uint32_t ms);
void psx_host_sleep_micros(uint32_t us);

/* Performance counter used by the pacer (nanoseconds of the monotonic clock). */
uint64_t psx_host_perf_counter(void);
uint64_t psx_host_perf_frequency(void);

/* Waits for the next present of a fixed cadence; *deadline 0 = not started. */
void frame_pacer_wait(uint64_t *deadline, double period_ms);
uint32_t frame_pacing_sleep_ms(uint64_t now, uint64_t deadline, uint64_t ticks_per_second, uint64_t max_ticks);

#ifdef __cplusplus
}
#endif

#endif

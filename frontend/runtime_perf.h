/* Runtime performance accounting (PSX_RUNTIME_PERF_DIAG): wall time split
   into guest work (from the end of one VBlank's host work to the next VBlank)
   and pacing waits, a cadence log every PSX_RUNTIME_PERF_DIAG_MS, and one
   benchmark line over the PSX_BENCH_WINDOW frame range. Switched off it costs
   one flag test per VBlank. Main thread only. */
#ifndef MORV_FRONTEND_RUNTIME_PERF_H
#define MORV_FRONTEND_RUNTIME_PERF_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RuntimePerfSnapshot {
  uint64_t counter, frame;
  uint64_t guest_ticks, pacer_ticks, autocapture_ticks, provider_ticks;
  uint64_t dirty_insns, dirty_dispatches;
  uint32_t overlay_loads, overlay_invalidations, overlay_unregistered;
  uint64_t overlay_native, overlay_interp, overlay_stale;
  uint32_t overlay_revalidations;
  uint32_t hot_native_owner;
  uint64_t hot_native_activations;
  uint64_t shadow_comparisons, shadow_divergences;
  uint32_t first_divergence;
  uint32_t capture_triggers;
  uint64_t capture_last_dispatch_delta;
  uint32_t capture_overlays;
} RuntimePerfSnapshot;

/* A PSX_RUNTIME_PERF_DIAG_MS value: a whole decimal integer, clamped to
   250..600000, into *ms; 0 (and *ms untouched) for anything else. */
int runtime_perf_parse_interval(const char *text, uint32_t *ms);
/* A PSX_BENCH_WINDOW value "start:end" with start >= 1 and end > start. */
int runtime_perf_parse_bench_window(const char *text, uint64_t *start, uint64_t *end);
/* Switches the accounting on (`on`) with the interval and window variables'
   values (NULL: unset) and the counter frequency (0 counts as 1); logs the
   start-up line when on. Later calls do nothing until runtime_perf_reset. */
void runtime_perf_configure(int on, const char *interval, const char *bench, uint64_t frequency);
/* 1 while the accounting is on; the first call takes the host options. */
int runtime_perf_enabled(void);
/* One VBlank at counter value `now`: guest work since the last host-work
   end, the benchmark window and the cadence log. */
void runtime_perf_vblank(uint64_t now, uint64_t frame);
/* Ticks spent in a pacing wait. */
void runtime_perf_add_pacer(uint64_t ticks);
/* The VBlank's host work ended at `now`. */
void runtime_perf_host_work_end(uint64_t now);
RuntimePerfSnapshot runtime_perf_snapshot(uint64_t now, uint64_t frame);
/* Off and unread again (tests). */
void runtime_perf_reset(void);

#ifdef __cplusplus
}
#endif

#endif

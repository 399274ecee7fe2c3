/* The overlay capture store: RAM windows holding code the interpreter ran,
   written as capture files (format version 3) for the outside compile tool,
   with a history directory that keeps every distinct capture, an optional
   addendum of one JSON line per commit, and the automatic capture that takes
   snapshots while the game runs. File work happens on writer threads. */
#ifndef MORV_OVERLAYS_OVERLAY_CAPTURE_H
#define MORV_OVERLAYS_OVERLAY_CAPTURE_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The latest capture file; null or empty means "overlay_captures.json".
   0 when the path is refused (over 767 bytes). */
int overlay_capture_set_path(const char *path);
const char *overlay_capture_path(void);
void overlay_capture_set_enabled(int flag);
void overlay_capture_configure_history(int enabled, const char *persist_dir, const char *game_id);
/* "<dir>/overlay_captures.json" ("." when dir is null). */
void overlay_capture_init(const char *dir);
void overlay_capture_set_out_dir(const char *dir);

/* CD-ROM DMA into RAM: before (outgoing code is preserved) and after. */
void overlay_capture_before_dma(u32 addr, u32 len);
void overlay_capture_on_dma(u32 addr, u32 len, const u8 *data);
/* A snapshot of the live state committed as "shutdown-or-manual". */
void overlay_capture_write_json(void);
/* Shut-down: settles the automatic capture job and drains the preserve
   writer, then writes the last snapshot. */
void overlay_capture_wait_pending(void);
int overlay_capture_count(void);
u32 overlay_capture_get_region_crc(u32 addr, u32 size);
/* 1 once a DMA arrived after the game started. */
int overlay_capture_active(void);
/* Back to the unconfigured state (tests): writer stopped, log freed. */
void overlay_capture_reset(void);

/* Automatic capture, ticked once per presented frame. */
void overlay_autocapture_set_enabled(int flag);
void overlay_autocapture_tick(void);
/* The tick at a given host frame and monotonic millisecond. */
void overlay_autocapture_tick_at(u64 frame, u64 now_ms);
void overlay_autocapture_shutdown(void);
void overlay_autocapture_reset(void);
void overlay_autocapture_get_status(u32 *enabled, u32 *triggers, u64 *last_dispatch_delta);
u64 overlay_autocapture_last_insns_delta(void);
void overlay_autocapture_get_futility(u32 *backoff, u32 *futile);
const char *overlay_autocapture_gate_name(void);
u64 overlay_autocapture_ms_since_sample(void);
void overlay_autocapture_get_gates(u32 *store_active, u32 *write_state, s32 *job_present, s32 *job_write_attempts,
                                   s32 *provider_pending, s32 *provider_attempts);

#ifdef __cplusplus
}
#endif

#endif

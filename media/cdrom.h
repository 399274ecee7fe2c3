/* CD-ROM controller: the four byte-wide ports at 0x1F801800-0x1F801803 with
   their index register, parameter and response FIFOs, interrupt types 1-5 on
   interrupt line 2, the command set with first and second responses, the lid
   cycle, the data read engine with its eight-slot sector ring (data port and
   DMA channel 3), XA-ADPCM and CD-DA audio into the SPU's CD input, the
   snapshot blob, the multi-disc roster, warm routes, the post-load boost and
   the diagnostic rings.

   Timing is in CPU cycles (33,868,800 per second). The device scheduler asks
   cdrom_cycles_to_irq and then calls cdrom_advance; the memory bus calls
   cdrom_read / cdrom_write for every port access. One controller per
   process; everything runs on the emulation thread. */
#ifndef MORV_MEDIA_CDROM_H
#define MORV_MEDIA_CDROM_H

#include <stddef.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CDROM_SNAPSHOT_BYTES 4923u
#define CDROM_RING_SLOTS 8
#define CDROM_SLOT_BYTES 2340
#define CDROM_TRACE_RING 65536u
#define CDROM_COMMAND_HISTORY_RING 8192u
#define CDROM_SECTOR_HISTORY_RING 8192u
#define CDROM_TIMING_RING 4096u
#define CDROM_BURST_RING 128u
#define CDROM_ROSTER_MAX 8
#define CDROM_ROSTER_PATH_BYTES 1024
#define CDROM_WARM_ROUTES_MAX 16
#define CDROM_WARM_ROUTE_LBAS 64

/* ---- controller (registers, commands, lid) ---- */

/* Reset; with a path, the mounted image is replaced by that one (no disc when
   it does not mount, with a log line naming the file). */
void cdrom_init(const char *path);
/* Closes the mounted image. */
void cdrom_shutdown(void);
u32 cdrom_read(u32 address);
void cdrom_write(u32 address, u32 value);
void cdrom_advance(u32 cycles);
void cdrom_tick(void);
/* Cycles until the controller needs service; 0xFFFFFFFF = none (or bit 2 of
   the mask clear). */
u32 cdrom_cycles_to_irq(u32 irq_mask);
/* A disc is mounted and the lid is closed. */
int cdrom_has_disc(void);

/* ---- data read engine ---- */

void cdrom_set_speed(s32 divisor);
void cdrom_set_game_speed(s32 divisor);
void cdrom_notify_game_started(void);
void cdrom_set_instant_rate(s32 sectors_per_frame);
s32 cdrom_get_instant_rate(void);
int cdrom_dma_ready(void);
u32 cdrom_dma_read(void);
u32 cdrom_dma_sector_word_count(void);
s32 cdrom_get_setloc_lba(void);
s32 cdrom_get_delivered_lba(void);
u64 cdrom_get_dataready_fires(void);
/* Sectors inside the disc that the image could not deliver (delivered to the
   guest as zeros; each LBA is logged once). */
u64 cdrom_get_unreadable_sectors(void);

/* ---- audio ---- */

s32 cdrom_xa_stream_active(void);

/* ---- state (machine-state section 11, version 1) ---- */

u32 cdrom_snapshot_bytes(void);
/* Writes cdrom_snapshot_bytes() bytes. */
void cdrom_snapshot_write(u8 *buffer);
/* 1 when the blob can be loaded; else 0 with the reason in `err` (when
   given). */
int cdrom_snapshot_validate(const u8 *buffer, size_t length, char *err, size_t err_cap);
/* Restores a blob: it is decoded and checked whole first, so a refused blob
   (wrong length, FIFO levels, counts or speed settings out of range) leaves
   the controller untouched. 1 on success, 0 (with a log line) otherwise. */
int cdrom_snapshot_read(const u8 *buffer, size_t length);

/* ---- disc roster ---- */

void cdrom_disc_roster_set(const char *const *paths, s32 count, s32 selected);
s32 cdrom_disc_roster_count(void);
const char *cdrom_disc_roster_path(s32 n);
s32 cdrom_disc_selected(void);
/* Opens the lid, mounts roster disc n (1-based) and lets the lid close two
   seconds later. 0 when n is not in the roster or the image does not mount
   (the drive is then empty). */
int cdrom_disc_select(s32 n);
s32 cdrom_mounted_sector_count(void);
s32 cdrom_mounted_track_count(void);
void debug_force_cd_reinsert(void);

/* ---- warm routes, post-load boost, load predicates ---- */

void cdrom_register_warm_route(s32 arm_lba, const s32 *lbas, s32 count, s32 rate);
void cdrom_warm_route_set_enabled(s32 enabled);
void cdrom_warm_route_stats_json(char *buffer, s32 size);
void cdrom_accelerate_after_savestate(void);
void cdrom_savestate_boost_vblank(void);
int cdrom_savestate_cd_wait_active(void);
s32 cdrom_savestate_boost_vblanks_remaining(void);
void cdrom_resync_deadlines_after_restore(void);
int cdrom_load_in_progress(void);
int cdrom_data_read_active(void);
int cdrom_fmv_stream_pending(void);

/* ---- diagnostics ---- */

typedef struct CdromTraceEntry {
  u64 seq;
  u32 addr, val, func, pc, frame, i_stat;
  u8 kind, w, index, stat, irq_enable, irq_flag, param, resp_read, resp_count, sector_avail, request, mode, pending_cmd,
      pending, reading, read_cmd;
  s32 sector_pos, sector_size;
  u32 pending_delay;
  s32 read_delay;
} CdromTraceEntry;

typedef struct CdromCommandHistoryEntry {
  u64 seq, cycle;
  u32 frame, func, pc, i_stat;
  u8 kind, cmd, param_count, params[16];
  u8 stat, request, irq_enable, irq_flag, mode;
  u8 seek_min, seek_sec, seek_sect, read_min, read_sec, read_sect;
  u8 read_cmd, reading, pending_cmd, pending, queued_cmd, queued, response_count, response[16];
} CdromCommandHistoryEntry;

typedef struct CdromSectorHistoryEntry {
  u64 seq;
  s32 lba, size;
  u32 frame;
  u8 mode, have_raw, raw_mode, xa_file, xa_channel, xa_submode, xa_coding, data_delivered, xa_audio_delivered,
      skip_reason;
  u16 bytes_len;
  u8 bytes[128];
} CdromSectorHistoryEntry;

enum {
  CDROM_TIMING_DATA = 0x01,
  CDROM_TIMING_DMA_REFILL = 0x02,
  CDROM_TIMING_PENDED = 0x04,
  CDROM_TIMING_LOST = 0x08,
  CDROM_TIMING_ARMED = 0x10,
  CDROM_TIMING_EXPOSED = 0x20,
};

typedef struct CdromTimingRecord {
  u64 seq, due, buffer, irq_arm, intc;
  u32 frame;
  s32 lba;
  u8 flags;
} CdromTimingRecord;

typedef struct CdromReadBurst {
  u32 start_frame, end_frame;
  u64 start_ms, end_ms;
  u32 sectors, rate, divisor;
} CdromReadBurst;

typedef struct CdromLastSectorInfo {
  s32 data_available, read_pos, size;
  s32 last_sector_lba, last_sector_size;
  u32 last_sector_frame;
  u8 last_sector_mode, last_sector_have_raw;
} CdromLastSectorInfo;

/* The controller's state as the debug command server, netplay and the DMA
   log read it (zeroed before it is filled). */
typedef struct CdromDebugSnapshot {
  u64 trace_seq;
  u8 index, stat, request, irq_enable, irq_flag, mode;
  u8 seek_minute, seek_second, seek_sector;
  u8 pending, queued_cmd, queued;
  s32 queued_param_count, has_disc, param_count, response_read, response_count;
  s32 read_pos;       /* current sector-ring slot */
  s32 data_available; /* current slot */
  s32 size;           /* current slot */
  s32 reading, read_minute, read_second, read_sector;
  u8 read_cmd, filter_file, filter_channel, muted;
  s32 read_delay, irq_delay, pending_active, pending_delay, pending_phase;
  s32 disc_speed_divisor;
  u32 i_stat;
  s32 last_sector_lba, last_sector_size, last_sector_frame;
  u8 last_sector_mode, last_sector_have_raw;
  u64 read_hold_cycles, read_hold_events;
  u64 int1_pended, int1_lost, ring_starved, ring_dropped;
  u64 accel_consumer_waits, accel_consumer_wait_cycles;
  u8 pending_dataready;
} CdromDebugSnapshot;

void cdrom_debug_snapshot(CdromDebugSnapshot *out);
u64 cdrom_debug_get_trace(const CdromTraceEntry **ring);
u64 cdrom_debug_get_command_history(const CdromCommandHistoryEntry **ring);
u64 cdrom_debug_get_sector_history(const CdromSectorHistoryEntry **ring);
void cdrom_debug_clear_trace(void);
void cdrom_debug_clear_command_history(void);
void cdrom_debug_clear_sector_history(void);
u32 cdrom_debug_copy_last_sector(u32 offset, u32 length, u8 *destination, CdromLastSectorInfo *info);
u32 cdrom_get_bursts(CdromReadBurst *out, u32 capacity);
u32 cdrom_get_burst_total(void);
void cdrom_timing_reset(void);
u64 cdrom_timing_total(void);
int cdrom_timing_record(u64 seq, CdromTimingRecord *out);
void cdrom_timing_stats_json(char *buffer, size_t size);

#ifdef __cplusplus
}
#endif

#endif

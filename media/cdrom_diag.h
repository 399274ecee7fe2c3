/* Diagnostics of the CD-ROM controller: the register trace, command and
   sector histories, timing records, read bursts and a copy of the
   controller's registers for the debug command server, netplay reports and
   the DMA log. Nothing here is machine state. */
#ifndef MORV_MEDIA_CDROM_DIAG_H
#define MORV_MEDIA_CDROM_DIAG_H

#include "media/cdrom.h"

#ifdef __cplusplus
extern "C" {
#endif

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

/* Times a waiting interrupt was replaced by a newer one before the guest
   took it, with the old and new codes and the frame of the first and the
   last time; kept for the whole process. */
extern u32 g_cd_overwrite_count;
extern u8 g_cd_overwrite_first_prev, g_cd_overwrite_first_new, g_cd_overwrite_last_prev, g_cd_overwrite_last_new;
extern u32 g_cd_overwrite_first_frame, g_cd_overwrite_last_frame;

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

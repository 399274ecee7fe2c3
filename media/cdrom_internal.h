/* Shared between the CD-ROM controller's files (registers and commands, read
   engine, audio, snapshot, roster, warm routes, diagnostics); nothing outside
   media/cdrom*.cpp includes it. */
#ifndef MORV_MEDIA_CDROM_INTERNAL_H
#define MORV_MEDIA_CDROM_INTERNAL_H

#include "media/cdrom.h"
#include "media/cdrom_diag.h"
#include "media/iso_reader_c.h"

enum : u8 {
  CD_INT_DATA_READY = 1,
  CD_INT_COMPLETE = 2,
  CD_INT_ACK = 3,
  CD_INT_DATA_END = 4,
  CD_INT_ERROR = 5,
};

/* Status byte bits. */
enum : u8 {
  CD_STAT_ERROR = 0x01,
  CD_STAT_MOTOR = 0x02,
  CD_STAT_SEEK_ERROR = 0x04,
  CD_STAT_ID_ERROR = 0x08,
  CD_STAT_SHELL = 0x10,
  CD_STAT_READ = 0x20,
  CD_STAT_SEEK = 0x40,
  CD_STAT_PLAY = 0x80,
};

/* Setmode bits. */
enum : u8 {
  CD_MODE_AUTOPAUSE = 0x02,
  CD_MODE_REPORT = 0x04,
  CD_MODE_FILTER = 0x08,
  CD_MODE_WHOLE = 0x20,
  CD_MODE_XA = 0x40,
  CD_MODE_DOUBLE = 0x80,
};

constexpr u32 kCdCyclesPerFrame = 564480;  /* one NTSC frame */
constexpr s32 kCdSectorDouble = 225792;    /* 150 sectors per second */
constexpr s32 kCdSectorSingle = 451584;    /* 75 sectors per second */
constexpr u64 kCdIrqPresentDelay = 5000;   /* response to interrupt line */
constexpr u64 kCdLidOpenCycles = 67737600; /* two seconds */
constexpr u64 kCdDeferredDataReady = 500;  /* acknowledge to deferred INT1 */
constexpr u64 kCdBoostCap = 4096;
constexpr s32 kCdBoostVblanks = 180;

struct CdromQueuedCommand {
  u8 cmd;
  u8 params[16];
  s32 count;
  s32 queued;
};

struct CdromPendingResponse {
  u8 cmd;
  s32 active;
  s32 phase;
  u64 due;
};

struct CdromLidState {
  u64 close_at;
  u8 open;
  u8 shell_latched;
};

struct CdromSectorSlot {
  u8 data[CDROM_SLOT_BYTES];
  s32 size;
  s32 read_pos;
};

struct CdromWarmRoute {
  s32 arm_lba;
  s32 lbas[CDROM_WARM_ROUTE_LBAS];
  s32 count;
  s32 rate;
};

/* The emulated controller. Diagnostics live in cdrom_diag.cpp. */
struct CdromState {
  /* registers and FIFOs */
  u8 index_reg, stat_reg, request_reg, irq_enable, irq_flag;
  u8 param_fifo[16];
  s32 param_count;
  u8 response_fifo[16];
  s32 response_count, response_read;
  CdromQueuedCommand queued_cmd;
  CdromPendingResponse pending;
  /* interrupt presentation */
  u64 irq_present_due;
  s32 intc_request_latched, irq_generation, intc_latched_generation;
  /* settings */
  u8 mode_reg, filter_file, filter_channel, cd_muted;
  /* positions */
  u8 seek_min, seek_sec, seek_sect;
  s32 setloc_lba, setloc_pending, setloc_seek_far;
  /* read stream */
  s32 reading;
  u8 read_cmd;
  s32 read_min, read_sec, read_sect, read_delay;
  u64 timing_next_due;
  /* sector ring */
  CdromSectorSlot ring[CDROM_RING_SLOTS];
  s32 ring_write, ring_read;
  /* deferred data-ready */
  u8 pending_dataready, pending_dataready_stat;
  s32 pending_dataready_slot;
  u64 pending_present_due;
  s32 accel_block_accum;
  /* last sector read */
  s32 last_sector_lba, last_sector_size;
  u32 last_sector_frame;
  u8 last_sector_mode, last_sector_have_raw, last_sector_raw_mode;
  u8 last_sector_xa_file, last_sector_xa_channel, last_sector_xa_submode, last_sector_xa_coding;
  u8 last_sector_buffer[CDROM_SLOT_BYTES];
  /* speed */
  s32 disc_speed_divisor, game_divisor, instant_max_per_frame;
  /* CD-DA */
  s32 cdda_playing, cdda_track, cdda_lba, cdda_delay, cdda_data_end_pending;
  u64 cdda_sectors_played;
  /* XA */
  s32 xa_stream_active;
  u8 xa_stream_file, xa_stream_channel, xa_stream_coding;
  s32 xa_hist_l[2], xa_hist_r[2];
  s32 xa_data_end_pending;
  u8 cd_pending_vol[4], cd_decode_vol[4];
  /* lid */
  CdromLidState lid;
  s32 lid_irq_pending;
  IsoReaderHandle *iso;
  /* post-load boost */
  s32 boost_vblanks;
};

extern CdromState g_cd;

/* Counters the read engine keeps (part of the debug snapshot). */
struct CdromReadCounters {
  u64 ring_starved, ring_dropped, int1_pended, int1_lost, dataready_fires;
  u64 accel_consumer_waits, accel_consumer_wait_cycles;
  u64 unreadable_sectors;
};
extern CdromReadCounters g_cd_counters;

/* Diagnostics switches of the run options, taken at cdrom_init. */
struct CdromDiagOptions {
  bool dma_trace;       /* cd_dma_trace: trace every DMA word */
  bool bisect;          /* rb_cd_bisect: log stream starts */
  bool post_load_probe; /* post_load_probe: log the post-load boost */
};
extern CdromDiagOptions g_cd_diag_options;

u64 cd_now();
/* Registers section 11 (cdrom_snapshot.cpp); called by cdrom_init. */
void cdrom_state_register();
inline s32 cd_msf_to_lba(s32 m, s32 s, s32 f) {
  return m * 4500 + s * 75 + f - 150;
}
inline u8 cd_bcd_to_u8(u8 b) {
  return (u8)((b & 0x0F) + (b >> 4) * 10);
}
inline u8 cd_u8_to_bcd(s32 v) {
  return (u8)((v / 10) * 16 + v % 10);
}
inline s32 cd_seek_lba() {
  return cd_msf_to_lba(g_cd.seek_min, g_cd.seek_sec, g_cd.seek_sect);
}
inline s32 cd_read_lba() {
  return cd_msf_to_lba(g_cd.read_min, g_cd.read_sec, g_cd.read_sect);
}
inline bool cd_has_disc() {
  return g_cd.iso && !g_cd.lid.open;
}
inline bool cd_slot_has_data(const CdromSectorSlot &s) {
  return s.size > 0 && s.read_pos < s.size;
}

/* Responses and the interrupt line (cdrom.cpp). */
void cd_respond(u8 type, const u8 *bytes, s32 count);
void cd_respond_stat(u8 type);
void cd_fire_irq();
void cd_present_irq();
void cd_lid_begin_open();
void cd_reset_state();

/* Commands (cdrom_commands.cpp). */
void cd_exec_command(u8 cmd);
void cd_process_pending();
void cd_release_queued();
/* GetTD's queried time: a track start (0 for a missing track) or the lead-out. */
s32 cd_get_td_lba(const u8 *params, s32 count);

/* Read engine (cdrom_read.cpp). */
void cd_read_stop();
void cd_start_read_stream(u8 cmd);
bool cd_read_continues_current_stream();
void cd_read_advance(u32 cycles);
bool cd_warm_holds();
/* Cycles until the read stream needs service; 0xFFFFFFFF when it waits. */
u32 cd_read_cycles_to_event();
void cd_deliver_deferred_dataready();
void cd_drop_dataready();
void cd_ring_clear();
void cd_unreadable_reset();
u8 cd_data_port_read();
bool cd_data_port_ready();
s32 cd_speed_delay(s32 base);

/* Audio (cdrom_audio.cpp). */
void cd_xa_forget(bool reset_spu);
int cd_xa_maybe_deliver(const u8 *raw, s32 lba, u8 mode_byte, u8 file, u8 channel, u8 submode, u8 coding);
void cd_cdda_start(s32 track, s32 lba);
void cd_cdda_stop();
void cd_cdda_advance(u32 cycles);
void cd_volume_init();

/* Warm routes and the post-load boost (cdrom_warm.cpp). */
bool cd_warm_active();
s32 cd_warm_pace();
s32 cd_warm_rate();
void cd_warm_track_setloc(s32 lba);
void cd_warm_reset_tracker();
void cd_warm_remove_all();
void cd_warm_note_sector();
void cd_warm_note_consumer_wait(u32 cycles);

/* Diagnostics (cdrom_diag.cpp). */
enum CdProbe { CD_PROBE_READ_START, CD_PROBE_PAUSE, CD_PROBE_SEEK, CD_PROBE_MOTOR, CD_PROBE_STOP, CD_PROBE_COUNT };
void cd_trace(u8 kind, u32 addr, u32 val, u8 w);
void cd_history_command(u8 kind, u8 cmd, const u8 *params, s32 count);
void cd_history_sector(s32 lba, s32 size, bool delivered, bool xa_audio, bool realtime_skip, const u8 *bytes);
void cd_diag_reset_histories();
/* A waiting interrupt of code `prev` gave way to one of code `next`. */
void cd_note_irq_overwrite(u8 prev, u8 next);
void cd_probe_add(CdProbe probe, u64 cycles);
void cd_stream_start_note();
u64 cd_timing_append(u64 due, s32 lba);
void cd_timing_mark(u64 seq, u8 flags);
void cd_timing_note_armed(u64 seq);
void cd_timing_note_exposed();
void cd_timing_set_pending(s64 seq);
s64 cd_timing_pending();
void cd_burst_note_sector();
u32 cd_frame();
void cd_netplay_log(const char *phase, u8 cmd, const u8 *params, s32 count);
void cd_bisect_stream_start(s32 first_delay);

#endif

/* CD-ROM controller: the four byte-wide ports at 0x1F801800-0x1F801803 with
   their index register, parameter and response FIFOs, interrupt types 1-5 on
   interrupt line 2, the command set with first and second responses, the lid
   cycle, the data read engine with its eight-slot sector ring (data port and
   DMA channel 3), XA-ADPCM and CD-DA audio into the SPU's CD input, the
   state section, the multi-disc roster, warm routes and the post-load boost
   (the diagnostic rings are in cdrom_diag.h).

   Timing is in CPU cycles (33,868,800 per second). The device scheduler asks
   cdrom_cycles_to_irq and then calls cdrom_advance; the memory bus calls
   cdrom_read / cdrom_write for every port access. One controller per
   process; everything runs on the emulation thread. */
#ifndef MORV_MEDIA_CDROM_H
#define MORV_MEDIA_CDROM_H

#include <stddef.h>

#include "core/cpu_state.h"
#include "core/psx_error.h"
#include "media/iso_reader_c.h"

#ifdef __cplusplus
extern "C" {
#endif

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
/* Reset with `iso` mounted: an image the caller opened and now hands over
   (the controller closes it); NULL leaves the drive empty. */
void cdrom_init_mounted(IsoReaderHandle *iso);
/* Closes the mounted image. */
void cdrom_shutdown(void);
u32 cdrom_read(u32 address);
void cdrom_write(u32 address, u32 value);
void cdrom_advance(u32 cycles);
void cdrom_tick(void);
/* Cycles until the controller needs service; 0xFFFFFFFF = none (or bit 2 of
   the mask clear). */
u32 cdrom_cycles_to_irq(u32 irq_mask);
/* Whether the interrupt flag and enable port (1F801803h as read) now changes
   only at the times cdrom_cycles_to_irq answers and at register writes; 0
   while something waits on a condition rather than a time. */
int cdrom_flag_read_sees_only_events(void);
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
int cdrom_snapshot_validate(const u8 *buffer, size_t length, PsxError *err);
/* Restores a blob: it is decoded and checked whole first, so a refused blob
   (wrong length, FIFO levels, counts or speed settings out of range) leaves
   the controller untouched. 1 on success, 0 (with a log line) otherwise. */
int cdrom_snapshot_read(const u8 *buffer, size_t length);

/* ---- disc roster ---- */

void cdrom_disc_roster_set(const char *const *paths, s32 count, s32 selected);
s32 cdrom_disc_roster_count(void);
const char *cdrom_disc_roster_path(s32 n);
s32 cdrom_disc_selected(void);
/* Swaps to roster disc n (1-based) at the machine's next safe point
   (psx_state_request), where a state image could be taken: the lid opens,
   the image (opened now) is mounted and the lid closes two seconds later.
   1 queued; 0 when n is not in the roster, its image does not open or no
   request can be queued, the machine untouched. A change still waiting is
   replaced; a new roster drops it. */
int cdrom_disc_select(s32 n);
/* The same for a re-insert (debug_force_cd_reinsert at the safe point). */
int cdrom_disc_reinsert_request(void);
/* The change waiting for the safe point: -1 none, 0 a re-insert, n a swap. */
s32 cdrom_disc_change_pending(void);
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

#ifdef __cplusplus
}
#endif

#endif

/* The frame recorder of a started server, run at every frame boundary on the
   emulation thread: a history record of the CPU, interrupt, display and pad
   state with four watched memory windows, and a frame fingerprint. Two
   larger recorders run only when armed and take their memory then: the
   display ring (the shown picture and a VRAM copy of each of the last 64
   frames; PSX_DISPLAY_RING set and not "0") and the RAM read recording of one
   frame (record_frame, PSX_RECORD_FRAME; the reads of PSX_READ_WATCH). */
#ifndef MORV_DEBUG_DEBUG_FRAME_RECORD_H
#define MORV_DEBUG_DEBUG_FRAME_RECORD_H

#include <stddef.h>

#include "core/cpu_state.h"

#define DEBUG_HISTORY_FRAMES 36000u
#define DEBUG_SNAPSHOT_SLOTS 4
#define DEBUG_SNAPSHOT_BYTES 128
#define DEBUG_DISPLAY_SLOTS 64u
#define DEBUG_DISPLAY_W 640
#define DEBUG_DISPLAY_H 256
#define DEBUG_FINGERPRINT_RING 32768u
#define DEBUG_FINGERPRINT_VALUES 9
#define DEBUG_READ_RECORDS 400000u

typedef struct DebugFrameRecord {
  u32 frame;
  s32 verify_pass, diff_count;
  u32 gpr[32];
  u32 hi, lo, sr, cause, epc;
  u32 i_stat, i_mask;
  u16 disp_x, disp_y, disp_w, disp_h;
  u8 disp_off;
  u16 pad_buttons, sio_stat, sio_ctrl;
  u32 dispatch_count;
  u64 total_dispatches;
  char last_func[32];
  u32 snapshot_addr[DEBUG_SNAPSHOT_SLOTS];
  u8 snapshot[DEBUG_SNAPSHOT_SLOTS][DEBUG_SNAPSHOT_BYTES];
} DebugFrameRecord;

typedef struct DebugFingerprint {
  u32 frame;
  u64 value[DEBUG_FINGERPRINT_VALUES]; /* wr, pc, wc, ws, mmio, mc, sp, sc, qc */
  u64 cycle;
} DebugFingerprint;

typedef struct DebugReadRecord {
  u32 kind, addr, value, pc, ra;
  u64 cycle;
} DebugReadRecord;

typedef struct DebugDisplaySlot {
  u32 frame;
  u16 width, height;
  u8 depth24, valid;
  const u16 *pixels; /* width x height, rows DEBUG_DISPLAY_W apart */
  const u16 *vram;   /* 1024 x 512 */
} DebugDisplaySlot;

/* Server start: the history ring (zeroed; its pages are touched as frames
   are written) and the fingerprint ring, windows cleared, PSX_RECORD_FRAME
   read. False when the history ring cannot be had (nothing is recorded). */
bool debug_frame_record_start();
/* One frame boundary. */
void debug_frame_record();
/* The bus's RAM word read watch (PSX_READ_WATCH): a read record while the
   recording is armed for this frame. */
void debug_frame_record_ram_read(u32 ram_offset, u32 value);

/* Frames recorded. */
u64 debug_frame_counter();
bool debug_history_allocated();
u64 debug_history_oldest();
/* The record of frame n when it is retained (oldest <= n < count), else
   null; it may hold another frame. */
const DebugFrameRecord *debug_history_slot(u64 n);

u32 debug_snapshot_addr(int slot);
void debug_snapshot_set(int slot, u32 addr);

/* Arms the read recording for `frame` (-1 disarms) and empties it; the
   bytes it holds, or 0 when they cannot be had (nothing changes then). */
size_t debug_read_record_arm(s64 frame);
s64 debug_read_record_frame();
u32 debug_read_record_count();
u32 debug_read_record_overflow();
const DebugReadRecord *debug_read_record_at(u32 i);

u64 debug_fingerprint_total();
/* Record i of the listing, oldest first (i < min(total, ring)). */
const DebugFingerprint *debug_fingerprint_at(u32 i);

/* The display ring: whether its storage exists, and slot i. */
bool debug_display_ring_started();
/* Starts the ring (PSX_DISPLAY_RING starts it with the server): it keeps
   frames from the next one on; false when its memory cannot be had. */
bool debug_display_ring_start();
DebugDisplaySlot debug_display_slot(u32 i);

#endif

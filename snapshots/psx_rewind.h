/* Rewind: a machine snapshot every few frames (with a thumbnail), kept in a
   compact history, and a jump back to one of them. The host notes every
   frame; captures and the jump run at the machine's next safe point. A jump
   applies the snapshot all-or-nothing and puts the machine back from an
   undo image when the snapshot is refused or resumes nowhere usable. Off
   during netplay. Main thread only. */
#ifndef MORV_SNAPSHOTS_PSX_REWIND_H
#define MORV_SNAPSHOTS_PSX_REWIND_H

#include <stddef.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Preferences (rounded to the nearest choice, ties to the smaller):
   interval 1, 4, 8, 12, 15 frames; depth 50, 100, 150, 200 snapshots. The
   environment (PSX_REWIND, PSX_REWIND_INTERVAL, PSX_REWIND_FMV_INTERVAL,
   PSX_REWIND_DEPTH) is read once, when first needed. */
void psx_rewind_set_enabled(int on);
void psx_rewind_set_depth(unsigned depth);
void psx_rewind_set_interval(unsigned frames);
unsigned psx_rewind_round_depth(long depth);
unsigned psx_rewind_round_interval(long frames);
/* Effective values (resolved on first use). */
unsigned psx_rewind_interval(void);
unsigned psx_rewind_depth(void);

/* (Re)creates the history for this identity when rewind is on. */
void psx_rewind_configure(u32 bios_checksum, u32 entry_pc);
/* Frees the history and resets the browser; the settings stay. */
void psx_rewind_shutdown(void);
/* Forgets the settings too (tests). */
void psx_rewind_reset_settings(void);
int psx_rewind_enabled(void);

/* Once per frame from the host: counts the frame and asks for a capture
   when one is due. */
void psx_rewind_note_frame(void);
u32 psx_rewind_frame(void);

/* The browser model: records oldest (0) to newest. */
int psx_rewind_toggle(void);
int psx_rewind_is_open(void);
void psx_rewind_move(int step);
int psx_rewind_accept(void);
int psx_rewind_cancel(void);
/* Navigation from held inputs (a press is held now, released before):
   cancel closes, accept jumps to the selection, left / right step at the
   press, then every 70 ms once held for 280 ms. `now` in milliseconds. */
void psx_rewind_nav_held(int left, int right, int accept, int cancel, u32 now);
/* Advances the strip's 180 ms slide in or out; `now` in milliseconds. */
void psx_rewind_present_tick(u32 now);
/* How far the strip is shown, 0 to 1. */
float psx_rewind_slide(void);
/* 1 while the strip shows, the browser is open or a slide runs. */
int psx_rewind_needs_present(void);
int psx_rewind_count(void);
/* Changes whenever the records or the selection change. */
u32 psx_rewind_revision(void);
int psx_rewind_selected(void);
u32 psx_rewind_tick_at(int index);
/* The record's 128 x 96 thumbnail (0xAARRGGBB), NULL outside the range. */
const u32 *psx_rewind_thumb_at(int index);
/* Wants a jump back to the snapshot of the tick at the next safe point;
   0 when no such snapshot is held. */
int psx_rewind_jump_to(u32 tick);
/* Captures taken since start and the time they took. */
void psx_rewind_capture_stats(u64 *captures, double *seconds);
/* Bytes the snapshot history and thumbnails take. */
size_t psx_rewind_resident_bytes(void);

#ifdef __cplusplus
}
#endif

#endif

/* The mixed-depth probe: the guest calls that native overlay code makes
   through the dispatcher, for the targets on a watch list. Each note (before
   and after a call) of a watched target is a crossing of the boundary
   between native or compiled code and the code it calls: it counts towards
   its frame's totals and lands in a detail ring of 16,384 records; a frame's
   totals go to a summary ring of 512 when a later frame's first crossing
   comes. Armed with a per-frame threshold, the probe stops the run once a
   frame past the warm-up crosses more often than that.
   Watch list and arming come from the run options the first time they are
   needed (run options xprobe_*), unless the debug server set them first;
   with an empty list nothing is recorded. */
#ifndef MORV_CORE_DIRTY_RAM_XPROBE_H
#define MORV_CORE_DIRTY_RAM_XPROBE_H

#include <stddef.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_XPROBE_WATCH_MAX 32u
#define PSX_XPROBE_DETAIL_RING 16384u
#define PSX_XPROBE_SUMMARY_RING 512u
/* The interpreter's re-entry site: its crossings are counted apart. */
#define PSX_XPROBE_REENTRY_SITE 0x8001A954u

/* Per-frame threshold (0: never trips), stack KiB threshold (kept and
   reported; the host stack is not measured, its records say 0), and the
   frame the threshold applies from; clears the tripped flag. */
void dirty_ram_xprobe_arm(int frame_trip, int stk_kb, int warmup);
/* Empties the watch list and, with a text, fills it: up to 32 numbers in C
   notation separated by blanks, tabs, ',' or ';', each kept physical;
   the first token that is no number ends the list. */
void dirty_ram_xprobe_watch_set(const char *text);
/* The watched target at index: 1, or 0 out of range. */
int dirty_ram_xprobe_watch_get(int index, u32 *out);
int dirty_ram_xprobe_watch_count(void);
/* A call from native code to target returning to return_pc: phase 0 before
   it runs, 1 after it returned. */
void dirty_ram_xprobe_call_note(const CPUState *cpu, u32 target, u32 return_pc, int phase);
/* The probe as one JSON object over several lines (the summary lists the
   frame in progress after the closed ones); the length written, 0 when
   even its head does not fit. The record lists stop when less than 240
   bytes (summary: 160) are left. */
int dirty_ram_xprobe_json(char *buf, size_t size);
/* Forgets the records, the list, the arming and what was latched. */
void dirty_ram_xprobe_reset(void);

#ifdef __cplusplus
}
#endif

#endif

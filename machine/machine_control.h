/* The machine's control face beside its start, run and shutdown
   (machine/machine.h): what the front end and netplay ask of a running
   machine without reaching into its scheduler, its safe point or its state
   registry. */
#ifndef MORV_MACHINE_MACHINE_CONTROL_H
#define MORV_MACHINE_MACHINE_CONTROL_H

#include <stddef.h>

#include "core/cpu_state.h"
#include "core/psx_snapshot_hooks.h"
#include "core/psx_state_request.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Ends the run (at once when asked from inside it) for the program to go
   back to the lobby. */
void psx_machine_request_return_to_lobby(void);
/* 1 once the return to the lobby was asked for. */
int psx_machine_return_to_lobby_requested(void);

/* Names the run in its freeze dump files. */
void psx_machine_name_freeze_dumps(const char *name);
/* Where the freeze dump reads the presenter's slow-present guard. */
void psx_machine_freeze_dumps_read_present_guard(void (*read)(u32 *slow_count, u32 *vsync_disabled));
/* The host holds the machine between two frames (1) or lets it run again
   (0): a hold is no wedge for the freeze watch. */
void psx_machine_set_paused(int paused);

/* Runs fn once at the machine's next safe point, where the whole machine can
   be saved or loaded; 0 when fn waits already or the queue is full. */
int psx_machine_request_safe_point(PsxStateRequestFn fn, void *user);
/* 1 when states can be loaded: the guest threads share one native stack
   (the HLE scheduler); 0 while host fibers run them. */
int psx_machine_can_load_states(void);
/* From a safe point after a state was applied: the guest goes on at pc. */
__attribute__((noreturn)) void psx_machine_resume_at(u32 pc);
/* Ends the top-level resume a state load started. */
void psx_machine_end_load_resume(void);

/* After a load of a state that leaves out the VBlank clock: its phase (the
   cycles since the last VBlank began) as it was when the state was saved. */
void psx_machine_set_cycles_since_vblank(u32 cycles);
/* Forgets the resume pc the last state load and interrupt check left (a
   cold start). */
void psx_machine_clear_resume_latches(void);
/* While on, the VRAM rows drawn since the last state are tracked, so that
   states copy only those rows; off, every row counts as drawn. */
void psx_machine_set_vram_row_tracking(int on);

/* Where the state writer hooks in: the boot-state capture and the disc
   token of slot names (NULL: neither). */
void psx_machine_set_snapshot_hooks(const PsxSnapshotHooks *hooks);
/* The disc whose save-state slots are in use: the selected disc of a set of
   two or more, else 0. */
int psx_machine_state_disc_scope(void);
/* After a state load: the CD-ROM's next delays shortened (load
   acceleration). */
void psx_machine_boost_cd_after_load(void);
/* After a rollback snapshot was applied: the CD-ROM's deadlines follow the
   restored clock. */
void psx_machine_resync_cd_after_restore(void);

/* The registered state sections in registry order: each one's name, the
   size of its bytes and those bytes (the length written; 0 when cap is too
   small). An index out of range has no name (NULL) and no bytes (0). */
u32 psx_machine_state_section_count(void);
const char *psx_machine_state_section_name(u32 index);
size_t psx_machine_state_section_size(u32 index);
size_t psx_machine_state_section_save(u32 index, void *buf, size_t cap);

#ifdef __cplusplus
}
#endif

#endif

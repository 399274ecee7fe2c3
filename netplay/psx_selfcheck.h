/* Rollback determinism self-check: on a single machine, outside netplay,
   every few hundred frames take a raw snapshot at a safe point, record the
   next frames' pads and per-part digests, then reload the snapshot and
   re-simulate those frames with the recorded pads several times, comparing
   the digests frame by frame. Switched on by PSX_RB_SELFCHECK; needs the HLE
   thread scheduler (a load unwinds into the guest run loop); off for good
   once netplay runs. Lines go to standard error ("morvathen: selfcheck ").
   Main thread only. */
#ifndef MORV_NETPLAY_PSX_SELFCHECK_H
#define MORV_NETPLAY_PSX_SELFCHECK_H

#include <stdint.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the settings once; the machine must be set up. */
void psx_selfcheck_init(CPUState *cpu, uint32_t bios_checksum, uint32_t entry_pc);
/* Frees the snapshot and turns the check off; the settings are read again
   by the next init. */
void psx_selfcheck_shutdown(void);

int psx_selfcheck_enabled(void);      /* not off */
int psx_selfcheck_resim_active(void); /* recording or re-simulating: no side effects */
int psx_selfcheck_replay_input(void); /* the recorded pads drive the machine: do not sample */
int psx_selfcheck_input_locked(void); /* do not pump gamepads mid-frame */

/* The host wrote a pad (seats 0..7). */
void psx_selfcheck_note_pad(uint32_t seat, uint16_t buttons, uint8_t s0, uint8_t s1, uint8_t s2, uint8_t s3,
                            uint8_t analog);
/* With the input mash on, the button word (active low) for this frame. */
int psx_selfcheck_mash_override(uint16_t *word);
/* Once per host frame after the input was written. */
void psx_selfcheck_finish_frame(int hold_off);
/* After the host presented a frame: a load deferred to this point. */
void psx_selfcheck_flush_load(void);
/* At a safe point with its resume address. */
void psx_selfcheck_poll(CPUState *cpu, uint32_t candidate);

typedef struct PsxSelfcheckTotals {
  uint32_t windows_passed, windows_failed, windows_aborted;
  uint32_t frames_compared; /* warm re-simulation frames compared */
  uint32_t cold_mismatches, warm_mismatches, restore_drifts;
} PsxSelfcheckTotals;
void psx_selfcheck_totals(PsxSelfcheckTotals *out);

#ifdef __cplusplus
}
#endif

#endif

/* The idle-loop skip: a guest that waits by spinning in a loop that only
   reads memory or device state, or counts a register down, is watched at its
   interrupt checks; once the same check PC recurs with nothing stored, no
   device register touched, the same cycles per pass and no register changed
   (or one counting down by one), time jumps by whole passes up to the next
   event that could change what the guest observes. Off unless configured;
   never in netplay, under the self-check or during lockstep replay. */
#ifndef MORV_CORE_PSX_IDLE_SKIP_H
#define MORV_CORE_PSX_IDLE_SKIP_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxIdleSkipSwitch {
  int enabled; /* -1 unread, 0 off, 1 on */
  /* Nonzero while the loop checks must not count towards a skip (native
     overlay code running a loop of its own). */
  int note_suppress;
} PsxIdleSkipSwitch;
extern PsxIdleSkipSwitch g_idle_skip;

int psx_idle_skip_is_enabled(void);
void psx_idle_skip_set_enabled(int on);
/* Off until its first use, which takes the run option idle_skip; clears the
   candidate and the statistics. */
void psx_idle_skip_reset(void);
void psx_idle_note_check(CPUState *ctx, u32 check_pc);
u32 psx_idle_cycles_to_next_observable_event(void);
/* The same for the interrupt sources in mask (all ones: every event that
   may set an interrupt status bit). */
u32 psx_idle_cycles_to_next_event(u32 mask);
/* After a state load: forgets the candidate unless the load restored it. */
void psx_idle_skip_resync(void);
/* Registers the detector's state section (with the cycle module's init). */
void psx_idle_skip_register_state(void);

#ifdef __cplusplus
}
#endif

#endif

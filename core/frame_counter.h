/* The machine's frame counter: VBlanks since init or reset (machine state);
   the first VBlank is frame 1. The machine steps it once per VBlank. */
#ifndef MORV_CORE_FRAME_COUNTER_H
#define MORV_CORE_FRAME_COUNTER_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

u64 psx_machine_frame_count(void);
/* Puts the counter back (a restored machine state, tests). */
void psx_machine_set_frame_count(u64 frames);
/* The counter itself, for the native BIOS module callback table. */
const u64 *psx_machine_frame_counter(void);
/* One VBlank more. */
void psx_machine_frames_tick(void);

#ifdef __cplusplus
}
#endif

#endif

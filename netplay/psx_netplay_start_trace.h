/* Traces of the Start button's path through the input pipeline, each off
   unless its switch is set to exactly "1" (read once): the pad edges of the
   local stage and the SIO apply (PSX_RB_PAD_LOG), the pad trace with its
   Start double-press verdicts (PSX_RB_PAD_TRACE), one line per Start sample
   of every stage (PSX_START_BISECT, with PSX_START_BISECT_SPIN adding the
   admission spin's passes), switches that each leave one step out to find
   the one a Start fault follows (PSX_START_BISECT_NO_*), and the
   game-visible Start timeline per pad slot (PSX_START_CONSUMER). Lines go to standard error. Main thread only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_START_TRACE_H
#define MORV_NETPLAY_PSX_NETPLAY_START_TRACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int np_pad_trace_enabled(void);
int psx_start_bisect_enabled(void);
/* Each leaves one step out: the catch-up budget, the gamepad refresh of the
   admission wait, the local capture while the rollback tip is held, the
   local sample ahead that a re-simulation past its newest tick takes. */
int psx_start_bisect_no_catchup(void);
int psx_start_bisect_no_gc_update_in_admit(void);
int psx_start_bisect_no_tiphold_capture(void);
int psx_start_bisect_no_replay_produce(void);
/* Start-bisect lines for every pass of the admission spin as well
   (PSX_START_BISECT_SPIN, with PSX_START_BISECT). */
int psx_start_bisect_spin_log(void);
int psx_start_consumer_enabled(void);

/* One start-bisect line: `path` the stage, sdl/cap/deb/sio 1 pressed, 0
   released, negative unknown. */
void psx_start_bisect_log(const char *path, uint32_t sim, int32_t sdl, int32_t cap, int32_t deb, int32_t sio,
                          int32_t latch, int32_t tip_hold, int32_t resim);
/* 0 while the consumer trace is off, else 1, 2, 3, ... per call. */
int32_t psx_start_consumer_offline_frame(void);
/* The Start state pad slot `slot` (0..3) shows the game at `sim`. */
void psx_start_consumer_note(int32_t slot, uint32_t sim, uint16_t buttons);
/* The buttons of `slot` changed at `sim` at stage `source` ("stage", "sio", ...). */
void np_pad_log_edge(const char *source, int32_t slot, uint32_t sim, uint16_t old_buttons, uint16_t new_buttons);
/* The local device's sample: the record it came from, whether none did, the
   device's own Start state and the sample's buttons. */
void psx_netplay_pad_trace_dev(int32_t card, int32_t fallback, int32_t sdl_start, uint16_t buttons);

#ifdef __cplusplus
}
#endif

#endif

/* The netplay side of the host's VBlank work: the local pad captured and
   staged for the session, the barrier that lets the guest run a tick only
   once it is admitted (with its time-outs), and the one soft exit that ends
   a match with a reason. Main thread only. */
#ifndef MORV_FRONTEND_NETPLAY_ADMIT_H
#define MORV_FRONTEND_NETPLAY_ADMIT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The time-outs of one barrier wait that began at `entry_ms` (the session
   first seen running at `running_since_ms`, 0 never): NULL to keep waiting,
   else the reason to end the match with. A wait stalled by an input desync
   is a running session that admits nothing, so it ends as an admit stall.
   Seats whose boot digests have differed since `boot_mismatch_ms` (0 none)
   for 3 s end sooner, as a boot mismatch. */
const char *netplay_wait_timeout(int phase, int running, uint64_t entry_ms, uint64_t running_since_ms,
                                 uint64_t boot_mismatch_ms, uint64_t now_ms);

/* The host events of one pass of the barrier wait: a window close, or
   Escape as the next key pressed, ends the match; every other event stays
   queued for the frame's own handling. Then the gamepads' state is read
   anew, so that a capture in the wait sees the devices as they are. */
void netplay_wait_drain_events(void);
/* Captures this seat's pad (headless: the match script's pad, else released). */
void netplay_capture_local(void);
/* Returns once the current tick is admitted or a return to the lobby was
   requested; ends the program through netplay_soft_exit otherwise. Callers
   pass -1. */
void netplay_barrier_admit(int capture);
/* Limits the next barrier wait, the entry's wait for the peer's start and
   tick 0, to `ms` (0: only the time-outs above): past it the barrier prints
   "morvathen: netplay peer did not start within <ms> ms; giving up" and ends
   the match as a link stall. */
void netplay_set_start_timeout_ms(uint32_t ms);
/* Ends the session with `reason`: back to the lobby for a match launched
   from one, else the reason's text and the orderly exit with status 0. */
void netplay_soft_exit(const char *reason);
/* The run was launched from a lobby (a stop then returns to it). */
void netplay_set_launched_from_lobby(int on);
int netplay_launched_from_lobby(void);
/* Whether local player 0..2 holds Start (diagnostics). */
int netplay_sdl_start_held(int player);
/* The reason text the last soft exit left for the entry (empty: none). */
const char *netplay_exit_text(void);

#ifdef __cplusplus
}
#endif

#endif

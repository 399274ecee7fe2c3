/* The match timing the host's PLAY derives from the room's worst round
   trip: the input delay, and with rollback the prediction window. */
#ifndef MORV_LAUNCHER_LAUNCHER_MATCH_TIMING_H
#define MORV_LAUNCHER_LAUNCHER_MATCH_TIMING_H

#ifdef __cplusplus
extern "C" {
#endif

/* Frames of input delay for a worst round trip of `rtt_ms`: with rollback
   3 below 50 ms, 4 below 80, 6 below 120, 7 below 160, 8 below 200, 9 up to
   259, 10 from 260; in lockstep ceil(rtt / 33) + 3 (rtt below 1 counts as 1),
   at most 20. */
int launcher_match_auto_delay(int rollback, int rtt_ms);
/* The prediction window for `delay`: max(delay, 2) + 4, at most 16. */
int launcher_match_auto_prediction(int delay);

#ifdef __cplusplus
}
#endif

#endif

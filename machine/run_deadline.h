/* A host-time limit on a run, shared by the program and the headless runner:
   the frame callback asks whether it has passed and then stops the machine;
   a watchdog thread ends a guest that stops producing frames. */
#ifndef MORV_MACHINE_RUN_DEADLINE_H
#define MORV_MACHINE_RUN_DEADLINE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Called by the watchdog when no frame stopped the run `grace` seconds past
   the limit; it must end the process. */
typedef void (*PsxDeadlineStuck)(void);

/* A positive, finite number of seconds in `text` (nothing after it): 1 and
   the value in `out`; else 0 and `out` untouched. */
int psx_deadline_parse_seconds(const char *text, double *out);
/* Starts the clock: the limit passes `seconds` from now. With `stuck`, a
   watchdog thread calls it once `grace` seconds later unless the run was
   disarmed. */
void psx_deadline_arm(double seconds, double grace, PsxDeadlineStuck stuck);
/* 1 once an armed limit has passed, also after the run was disarmed
   (checked at frames; no allocation). */
int psx_deadline_passed(void);
/* The armed limit in seconds (0 when none). */
double psx_deadline_seconds(void);
/* The run has ended: the watchdog no longer acts. */
void psx_deadline_disarm(void);

#ifdef __cplusplus
}
#endif

#endif

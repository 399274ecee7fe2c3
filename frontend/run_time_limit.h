/* The program's --time-limit: the run stops at the first frame past it, and
   a run that produces no frames (a guest that stopped, a message box waiting
   for its OK) is ended a little later. */
#ifndef MORV_FRONTEND_RUN_TIME_LIMIT_H
#define MORV_FRONTEND_RUN_TIME_LIMIT_H

#include "machine/host.h"

/* Nothing for 0 seconds; otherwise starts the clock and the watchdog. Call
   as soon as the command line is read, before anything can show a box. */
void launch_start_time_limit(double seconds);
/* Once a limit was started: makes `host`'s frame callback (kept, and called
   first) stop the machine once it has passed. Call after the rest of `host`
   is set. */
void launch_arm_time_limit(PsxHost &host);

#endif

/* The program's --time-limit: the run stops at the first frame past it, and
   a guest that stops producing frames is ended a little later. */
#ifndef MORV_FRONTEND_RUN_TIME_LIMIT_H
#define MORV_FRONTEND_RUN_TIME_LIMIT_H

#include "core/machine/host.h"

/* Nothing for 0 seconds; otherwise starts the clock and makes `host`'s frame
   callback (kept, and called first) stop the machine once it has passed.
   Call after the rest of `host` is set. */
void launch_arm_time_limit(double seconds, PsxHost &host);

#endif

/* The notification unit's call into the post-load probe. */
#ifndef MORV_SNAPSHOTS_POST_LOAD_PROBE_INTERNAL_H
#define MORV_SNAPSHOTS_POST_LOAD_PROBE_INTERNAL_H

#include "core/cpu_state.h"

/* Arms the probe for 300 VBlanks when PSX_POST_LOAD_PROBE starts with "1"
   (read once per process), else leaves it idle; `gp0` counts GP0 commands
   (may be null). A load during a probe starts it afresh. */
void post_load_probe_arm(u64 (*gp0)(void));

#endif

/* The PSX_* environment variables of the run-time options: each one that is
   set replaces its member, each one unset (or, where an empty value means
   "not given", empty) leaves the member as the caller filled it. */
#ifndef MORV_CONFIG_RUN_OPTIONS_ENV_H
#define MORV_CONFIG_RUN_OPTIONS_ENV_H

#include "core/run_options.h"

#ifdef __cplusplus
extern "C" {
#endif

void psx_run_options_from_env(PsxRunOptions *options);

#ifdef __cplusplus
}
#endif

#endif

/* The environment variables of the run-time options, the machine's and the
   host's (the netplay configuration's are in netplay/netplay_env.h): each one that is set replaces its
   member, each one unset (or, where an empty value means "not given", empty)
   leaves the member as the caller filled it. */
#ifndef MORV_CONFIG_RUN_OPTIONS_ENV_H
#define MORV_CONFIG_RUN_OPTIONS_ENV_H

#include "config/host_options.h"
#include "core/run_options.h"

#ifdef __cplusplus
extern "C" {
#endif

void psx_run_options_from_env(PsxRunOptions *options);
void psx_host_options_from_env(PsxHostOptions *options);

#ifdef __cplusplus
}
#endif

#endif

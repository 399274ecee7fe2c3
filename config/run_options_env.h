/* The environment variables of the run-time options, the machine's and the
   host's, and of the netplay configuration: each one that is set replaces its
   member, each one unset (or, where an empty value means "not given", empty)
   leaves the member as the caller filled it. */
#ifndef MORV_CONFIG_RUN_OPTIONS_ENV_H
#define MORV_CONFIG_RUN_OPTIONS_ENV_H

#include "config/host_options.h"
#include "core/run_options.h"
#include "netplay/psx_netplay.h"

#ifdef __cplusplus
extern "C" {
#endif

void psx_run_options_from_env(PsxRunOptions *options);
void psx_host_options_from_env(PsxHostOptions *options);
void psx_netplay_config_from_env(PsxNetplayConfig *config);

#ifdef __cplusplus
}
#endif

#endif

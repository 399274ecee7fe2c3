/* The environment variables of the netplay configuration: each one that is
   set replaces its member, each one unset (or empty, where empty means "not
   given") leaves the member as the caller filled it. */
#ifndef MORV_NETPLAY_NETPLAY_ENV_H
#define MORV_NETPLAY_NETPLAY_ENV_H

#include "netplay/psx_netplay.h"

#ifdef __cplusplus
extern "C" {
#endif

void psx_netplay_config_from_env(PsxNetplayConfig *config);

#ifdef __cplusplus
}
#endif

#endif

/* The public address lookup of the lobby settings, run on a thread of its
   own: the table's external_ip may take seconds (name resolution, 3-second
   time-outs) and the launcher's frame never waits for it. One lookup at a
   time; its thread is joined by launcher_public_ip_shutdown. */
#ifndef MORV_LAUNCHER_LAUNCHER_PUBLIC_IP_H
#define MORV_LAUNCHER_LAUNCHER_PUBLIC_IP_H

#include <stddef.h>

#include "launcher/launcher_netplay_table.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Starts a lookup through `table`'s external_ip unless one is running;
   without that slot the lookup is done at once with no address. */
void launcher_public_ip_request(const PelmoraLauncherCNetplayCallbacks *table);
/* 1 once the lookup finished, with the address (empty when there is none)
   in `out`; 0 while it runs or when none was asked. Never blocks. */
int launcher_public_ip_take(char *out, size_t size);
/* Waits for a running lookup and forgets the result. */
void launcher_public_ip_shutdown(void);

#ifdef __cplusplus
}
#endif

#endif

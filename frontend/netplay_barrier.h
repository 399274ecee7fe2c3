/* The netplay start barrier's time-out: the entry's wait for the peer's
   START and tick 0 gives up after it, so a peer that never starts cannot
   hold the program. */
#ifndef MORV_FRONTEND_NETPLAY_BARRIER_H
#define MORV_FRONTEND_NETPLAY_BARRIER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Default time-out: PSX_NET_START_TIMEOUT_MS when set to a positive decimal
   number, else 60 s. The entry's wait for the peer's start is limited to it
   (netplay_set_start_timeout_ms). */
uint32_t netplay_barrier_timeout_ms(void);

#ifdef __cplusplus
}
#endif

#endif

/* The netplay start barrier: before the guest is entered, wait until the
   session admits tick 0. Events already queued when the wait starts are
   dropped (a stale quit from an earlier window); during the wait a window
   close or Escape ends it, and so does the time-out, so a peer that never
   starts cannot hold the program. */
#ifndef MORV_FRONTEND_NETPLAY_BARRIER_H
#define MORV_FRONTEND_NETPLAY_BARRIER_H

#include <stdint.h>

#include "frontend/sdl_host.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  NETPLAY_BARRIER_ADMITTED = 0,
  NETPLAY_BARRIER_TIMED_OUT = 1,
  NETPLAY_BARRIER_CLOSED = 2, /* window close */
  NETPLAY_BARRIER_ESCAPE = 3,
};

typedef struct NetplayBarrierOps {
  void *user;
  int (*admit_poll)(void *user); /* 1 once tick 0 is admitted; never blocks */
  uint64_t (*ticks_ms)(void);
  int (*poll_event)(HostEvent *event); /* NULL when there is no window */
  void (*sleep_ms)(uint32_t ms);
} NetplayBarrierOps;

/* Default time-out: PSX_NET_START_TIMEOUT_MS when set to a positive decimal
   number, else 60 s. The entry's wait for the peer's start is limited to it
   (netplay_set_start_timeout_ms). */
uint32_t netplay_barrier_timeout_ms(void);

/* Waits; one of NETPLAY_BARRIER_*. */
int netplay_start_barrier_wait(const NetplayBarrierOps *ops, uint32_t timeout_ms);

#ifdef __cplusplus
}
#endif

#endif

/* Two agreements a rollback match keeps across its episodes. The pin: a
   private copy of a machine image both seats verified (an episode's tip),
   kept so that a later load can start from it after the snapshot ring has
   moved on. The fork cap: after a baseline disagreement no load may start at
   or above the load tick that disagreed; a commit clears it. Main thread
   only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_RB_PIN_H
#define MORV_NETPLAY_PSX_NETPLAY_RB_PIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Pins a copy of the ring's image of `tick` (replacing the pin) and logs
   "morvathen: rb baseline pinned tick=%u bytes=%zu"; 0 and the old pin kept
   when the ring lacks the tick or the copy cannot be made. */
int pin_baseline_from_ring(uint32_t tick);
/* 1 while the pin holds an image of `tick`. */
int psx_netplay_rb_pin_valid_for(uint32_t tick);
/* The pinned image of `tick`, or null. */
const uint8_t *psx_netplay_rb_pin_image(uint32_t tick, size_t *size);
/* The pin's tick; 0 and 0 when there is none. */
int psx_netplay_rb_pin_tick(uint32_t *tick);

/* The fork cap; 0 = none. */
uint32_t psx_netplay_rb_baseline_fork_cap(void);
/* A disagreement at load tick `load` (non-zero) lowers the cap to it, logged
   "morvathen: rb fork cap — next load must be < %u (%s)". */
void psx_netplay_rb_fork_cap_note(uint32_t load, const char *what);
void psx_netplay_rb_fork_cap_clear(void);

/* Frees the pin and clears the cap (the match ends or starts again). */
void psx_netplay_rb_pin_reset(void);

#ifdef __cplusplus
}
#endif

#endif

/* The load tick of a rollback episode: a snapshot of this machine whose
   state the seats provably agree on, under a ceiling from the digest
   agreement, the agreed watermark and the peer's resolved tick, raised to
   what the peer has resolved and held to it while the peer-resolved gate
   waits; during the tip-hold agreed holdoff not raised and kept to the
   engine's resolved tick. Main thread only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_RB_LOAD_TICK_H
#define MORV_NETPLAY_PSX_NETPLAY_RB_LOAD_TICK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The most ticks a rewind re-simulates: older snapshots do not serve. */
#define PSX_RB_RESIM_SPAN 100u

/* 1 with the load tick for mismatch tick `mismatch` in `*load`; 0 when the
   ring holds no snapshot before it within the re-simulation span that the
   digest exchange proved (at or below the ceiling, or confirmed by the
   digest agreement): the rewind then waits ("rb choose_load WAIT", once per
   mismatch tick). Heals the digest agreement's stale gap and the agreed
   watermark first. */
int choose_load_tick_inner(uint32_t mismatch, uint32_t *load);
/* Forgets the values logged once (a new match). */
void psx_rb_load_tick_reset(void);

#ifdef __cplusplus
}
#endif

#endif

/* The agreed watermark: the newest tick whose state both seats' frame
   digests prove identical and whose snapshot the ring still holds, the
   floor rewinds realign to and snapshot eviction keeps. In live play it
   follows the digest agreement; when its snapshot has aged out of the ring
   it heals to a newer confirmed interval snapshot; with none confirmed it
   stays where it is (a rewind then waits for the agreement): it never
   takes a tick no digest proved. Every confirmed move is advertised (RB_RESOLVED, three
   times). Main thread only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_RB_AGREED_H
#define MORV_NETPLAY_PSX_NETPLAY_RB_AGREED_H

#include <stdint.h>

#include "net/vosk_hash_confirm.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What a heal did. */
enum { PSX_RB_AGREED_KEPT = 0, PSX_RB_AGREED_HEALED = 1 };

/* Tells the peer that the states agree through `tick`: RB_RESOLVED three
   times with a session, and raises the episode engine's resolved tick;
   nothing for tick 0. The tick is kept as advertised, and when it went out. */
void advertise_agreed_resolved(uint32_t tick);
/* Ticks advertised since the reset, and the kept advertised tick in `last`
   (0 none). */
uint32_t psx_rb_agreed_advertised(uint32_t *last);
/* Raises the kept advertised tick to `tick`, sent at `now_ms` by the caller
   (a tip hold's entry sends its own RB_RESOLVED). */
void psx_rb_agreed_raise_advertised(uint32_t tick, uint64_t now_ms);
/* The heartbeat: while the peer's resolved tick `peer_resolved` stays below
   the kept advertised tick, that tick is advertised again once 100 ms have
   passed since it last went out (at once when that time lies ahead of
   `now_ms`). 1 when it was. */
int psx_rb_agreed_heartbeat(uint32_t peer_resolved, uint64_t now_ms);
/* Forgets the advertisements (a new match, or a synchronised load). */
void psx_rb_agreed_reset(void);
/* Moves the watermark to `tick`. */
void psx_rb_agreed_set(uint32_t tick);

/* The heal against the digest agreement `hc` (null: none): a valid
   watermark below the ring's oldest tick moves to the newest confirmed
   interval snapshot ("HEAL", advertised); an invalid one is left to the
   live advance. Lets the agreement skip a stale gap first. */
int rb_agreed_heal(VoskHashConfirm *hc);
/* The same against the session's agreement (the load-tick choice and the
   follower call it before they rely on the watermark). */
void heal_agreed_watermark_if_aged_out(void);

#ifdef __cplusplus
}
#endif

#endif

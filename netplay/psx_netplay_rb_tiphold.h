/* While an episode of this seat holds at its tip (verified, not committed),
   live play runs on predictions only for the tip seal slack past its
   target; beyond it a tick is admitted only on every seat's real input with
   no button held, so the sealed inputs around the tip stay what they are
   until the hold commits. The hold then commits once it has kept live play
   waiting for a cap of time that depends on who holds a button. Pure
   functions; main thread only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_RB_TIPHOLD_H
#define MORV_NETPLAY_PSX_NETPLAY_RB_TIPHOLD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Ticks past a held target that may still run on predicted inputs. */
#define PSX_RB_TIP_HOLD_INVENT_SLACK 2u

/* What the admission gate reads of one tick. `buttons` holds per seat the
   16-bit button word (active low) of the seat's input on the wire for the
   tick, or -1 when it is missing. */
typedef struct PsxRbTipHoldGateView {
  uint32_t tick, target, slack;
  uint32_t seats;
  int32_t local_seat;
  const int32_t *buttons;
} PsxRbTipHoldGateView;

/* null admits the tick: no seats, or the tick within target + slack. Past
   it "tip_hold_remote" while a remote seat's input is missing, else
   "tip_hold_buttons" while any seat (a missing local input counts as
   released) holds a button. */
const char *psx_rb_tip_hold_gate(const PsxRbTipHoldGateView *v);

/* How long a hold may keep live play waiting before it commits, and the
   label of its commit line. */
typedef struct PsxRbTipHoldCap {
  const char *label;
  uint32_t ms;
} PsxRbTipHoldCap;

/* Nothing held: "SAFETY" 250 ms. A local button held: "ABSOLUTE" 2000 ms;
   only a remote one: "REMOTE-HELD" 500 ms; either with the peer's inputs
   8 or more ticks past the target (`remote_tip`): "PEER-AHEAD" 400 ms. */
PsxRbTipHoldCap psx_rb_tip_hold_cap(int held_local, int held_remote, uint32_t target, uint32_t remote_tip);

#ifdef __cplusplus
}
#endif

#endif

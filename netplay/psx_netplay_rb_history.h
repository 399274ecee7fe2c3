/* The rollback driver's view of the input history and the input contract:
   a seat's prediction is the history's held input, and an input that
   arrives for a tick run on a prediction is judged by the contract, whose
   invented-within-drift gate asks whether the digests already agree through
   the tick. Main thread only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_RB_HISTORY_H
#define MORV_NETPLAY_PSX_NETPLAY_RB_HISTORY_H

#include <stdint.h>

#include "core/psx_net_pad.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Empties the history; every seat's neutral input is the pad of no device. */
void psx_rb_history_reset(void);
/* The seat's real input of `tick` goes into the history. */
void psx_rb_history_put(int seat, uint32_t tick, const PsxNetPad *pad);
/* The seat's invented input of `tick`: buttons, first stick and analog flag
   held from the history; the second stick, which the history does not keep,
   from `before`, the pad the seat played the tick before (null: centred). */
PsxNetPad psx_rb_history_predict(int seat, uint32_t tick, const PsxNetPad *before);
/* The real input of `tick` arrived after the tick ran on `predicted`: 1 when
   the contract takes it in without a correction. Either way the real input
   replaces the invented one in the history. A second stick or analog flag
   that differs always needs a correction. */
int psx_rb_history_take(int seat, uint32_t tick, const PsxNetPad *predicted, const PsxNetPad *real);
/* Frames invented and promoted since the reset. */
void psx_rb_history_counts(uint32_t *invented, uint32_t *promoted);

#ifdef __cplusplus
}
#endif

#endif

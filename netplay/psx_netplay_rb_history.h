/* The rollback driver's view of the input history and the input contract:
   a seat's prediction is the history's held input, and an input that
   arrives for a tick run on a prediction is judged by the contract, whose
   invented-within-drift gate asks whether the digests already agree through
   the tick. Main thread only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_RB_HISTORY_H
#define MORV_NETPLAY_PSX_NETPLAY_RB_HISTORY_H

#include <stdint.h>

#include "core/psx_net_pad.h"
#include "net/vosk_input_hist.h"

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
   replaces the invented one in the history, and a real input that only
   releases buttons the prediction held also replaces the seat's later
   predictions that still differ from it. A second stick or analog flag
   that differs always needs a correction. */
int psx_rb_history_take(int seat, uint32_t tick, const PsxNetPad *predicted, const PsxNetPad *real);
/* For a prediction already taken in and found wrong, whose rewind still
   waits: a release copies itself over the predictions made since. */
void psx_rb_history_rescrub(int seat, uint32_t tick, const PsxNetPad *predicted, const PsxNetPad *real);
/* The seat's invented entries after `from` through the held tip's target
   plus its runway (at least the current tick), else through the current tick
   plus 9, whose buttons or stick differ from `wire`, become copies of it. */
void np_scrub_ahead_predicted(int seat, uint32_t from, const VoskInputFrame *wire);
/* Since the reset: frames invented, real inputs promoted and predictions
   replaced ahead by a release. */
void psx_rb_history_counts(uint32_t *invented, uint32_t *promoted, uint32_t *scrubbed);

#ifdef __cplusplus
}
#endif

#endif

// The rollback driver's input history and input contract.
#include "netplay/psx_netplay_rb_history.h"

#include <cstdio>

#include "net/vosk_hash_confirm.h"
#include "net/vosk_input_contract.h"
#include "netplay/netplay_state_digest.h"
#include "netplay/psx_netplay_rb_episode.h"
#include "netplay/psx_netplay_rb_tiphold.h"
#include "netplay/psx_netplay_state.h"
#include "util/psx_log.h"

namespace {

// Holds the seats' input frames in one history and judges late real inputs against the predictions
// that ran in their place. Real inputs enter through psx_rb_history_put, psx_rb_history_predict
// extends the last known one, and psx_rb_history_take swaps a prediction for the real input and
// asks the contract whether the tick may stand. psx_rb_history_reset has to run first, because it
// sets the contract parameters and the neutral frames the rest relies on.
VoskInputHistory s_hist;
VoskInputContractParams s_params;
uint32_t s_scrubbed;  // promotions of the scrub ahead

VoskInputFrame frame_of(const PsxNetPad &pad, uint32_t tick, uint8_t invented) {
  VoskInputFrame f;
  netplay_ih_pad_to_frame(&pad, tick, invented, &f);
  return f;
}

// Every tick through the one examined has agreeing digests.
int digests_agree_through(void *context) {
  return vosk_hc_confirm_through(&g_np.hash_confirm, *static_cast<const uint32_t *>(context)) ? 1 : 0;
}

// The real buttons press nothing the prediction lacked and release
// something it held (active low).
bool only_releases(uint16_t predicted, uint16_t real) {
  // A cleared bit is a held button. Predicted FFFE and real FFFF give no new press and one
  // release, so true; real FFFD presses bit 1, so false.
  return predicted != real && !(uint16_t(~real) & predicted) && (uint16_t(~predicted) & real);
}

// A real input that only releases what the prediction held replaces the
// later predictions that still differ from it.
void scrub_on_release(int seat, uint32_t tick, const VoskInputFrame &predicted, const VoskInputFrame &real) {
  if (only_releases(predicted.buttons, real.buttons)) np_scrub_ahead_predicted(seat, tick, &real);
}

}  // namespace

extern "C" {

void psx_rb_history_reset(void) {
  vosk_ih_reset(&s_hist, VOSK_IH_SEATS);
  vosk_input_contract_params_init_defaults(&s_params);
  s_scrubbed = 0;
  const PsxNetPad none = PSX_NET_PAD_NEUTRAL;
  const VoskInputFrame neutral = frame_of(none, 0, 0);
  for (int seat = 0; seat < VOSK_IH_SEATS; seat++) vosk_ih_set_neutral(&s_hist, seat, &neutral);
}

void psx_rb_history_put(int seat, uint32_t tick, const PsxNetPad *pad) {
  const VoskInputFrame f = frame_of(*pad, tick, 0);
  vosk_ih_put(&s_hist, seat, &f);
}

PsxNetPad psx_rb_history_predict(int seat, uint32_t tick, const PsxNetPad *before) {
  PsxNetPad pad = PSX_NET_PAD_NEUTRAL;
  VoskInputFrame f{};
  if (!vosk_ih_invent_hold_last(&s_hist, seat, tick, &f)) return pad;
  netplay_ih_frame_to_pad(&f, &pad);
  if (before && pad.analog) {
    pad.rx = before->rx;
    pad.ry = before->ry;
  }
  return pad;
}

int psx_rb_history_take(int seat, uint32_t tick, const PsxNetPad *predicted, const PsxNetPad *real) {
  const VoskInputFrame p = frame_of(*predicted, tick, 1), a = frame_of(*real, tick, 0);
  // Promoted before the verdict, so the history holds the real input on both return paths.
  vosk_ih_promote(&s_hist, seat, &a);
  scrub_on_release(seat, tick, p, a);
  // Compared here because the history's frame has no second stick for the contract to judge.
  if (predicted->rx != real->rx || predicted->ry != real->ry || predicted->analog != real->analog) return 0;
  VoskContractInput pc, ac;
  vosk_ih_frame_to_contract(&p, &pc);
  vosk_ih_frame_to_contract(&a, &ac);
  uint32_t at = tick;
  VoskInputContractHooks hooks{};
  hooks.context = &at;
  hooks.invented_within_drift = digests_agree_through;
  // Relies on the order of the contract's verdicts: whatever ranks at or below
  // VOSK_STICK_CORRECT_HOOKED returns 0 and needs a correction.
  return vosk_input_contract_stick_replace_decide(&pc, &ac, 1, &s_params, &hooks) > VOSK_STICK_CORRECT_HOOKED;
}

void psx_rb_history_rescrub(int seat, uint32_t tick, const PsxNetPad *predicted, const PsxNetPad *real) {
  scrub_on_release(seat, tick, frame_of(*predicted, tick, 1), frame_of(*real, tick, 0));
}

void np_scrub_ahead_predicted(int seat, uint32_t from, const VoskInputFrame *wire) {
  if (!g_np.session || !wire) return;
  const uint32_t now = vosk_session_sim_tick(g_np.session);
  uint32_t target = 0, end = now + 9;
  if (psx_rb_episode_hold_target(&target)) end = target + PSX_RB_TIP_HOLD_RUNWAY > now ? target + PSX_RB_TIP_HOLD_RUNWAY : now;
  uint32_t n = 0;
  // Starts after `from`, whose own entry the caller deals with. The distance test bounds the walk
  // even when a held tip puts `end` far ahead.
  for (uint32_t t = from + 1; t <= end && t - from < VOSK_IH_TICKS; t++) {
    VoskInputFrame f{};
    // Real inputs are left alone, and a prediction that already equals `wire` keeps its invented
    // mark.
    if (!vosk_ih_get(&s_hist, seat, t, &f) || !f.invented ||
        (f.buttons == wire->buttons && f.stick_x == wire->stick_x && f.stick_y == wire->stick_y))
      continue;
    VoskInputFrame copy = *wire;
    copy.tick = t;
    copy.valid = 1;
    copy.invented = 0;
    vosk_ih_promote(&s_hist, seat, &copy);
    n++;
  }
  s_scrubbed += n;
  if (n)
    psx_log(PSX_LOG_INFO, "morvathen: rb scrub-ahead release slot=%d from=%u end=%u sim=%u n=%u btn=%04x\n", seat, from,
            end, now, n, wire->buttons);
}

// Scrub copies also go in through vosk_ih_promote, so they are taken out of the promoted count: 10
// promotions with 3 scrubbed report 7 and 3.
void psx_rb_history_counts(uint32_t *invented, uint32_t *promoted, uint32_t *scrubbed) {
  *invented = s_hist.invented_count;
  *promoted = s_hist.promoted_count - s_scrubbed;
  *scrubbed = s_scrubbed;
}

}  // extern "C"

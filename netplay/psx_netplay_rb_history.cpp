// The rollback driver's input history and input contract.
#include "netplay/psx_netplay_rb_history.h"

#include "net/vosk_hash_confirm.h"
#include "net/vosk_input_contract.h"
#include "net/vosk_input_hist.h"
#include "netplay/netplay_state_digest.h"
#include "netplay/psx_netplay_state.h"

namespace {

VoskInputHistory s_hist;
VoskInputContractParams s_params;

VoskInputFrame frame_of(const PsxNetPad &pad, uint32_t tick, uint8_t invented) {
  VoskInputFrame f;
  netplay_ih_pad_to_frame(&pad, tick, invented, &f);
  return f;
}

// Every tick through the one examined has agreeing digests.
int digests_agree_through(void *context) {
  return vosk_hc_confirm_through(&g_np.hash_confirm, *static_cast<const uint32_t *>(context)) ? 1 : 0;
}

}  // namespace

extern "C" {

void psx_rb_history_reset(void) {
  vosk_ih_reset(&s_hist, VOSK_IH_SEATS);
  vosk_input_contract_params_init_defaults(&s_params);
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
  vosk_ih_promote(&s_hist, seat, &a);
  if (predicted->rx != real->rx || predicted->ry != real->ry || predicted->analog != real->analog) return 0;
  VoskContractInput pc, ac;
  vosk_ih_frame_to_contract(&p, &pc);
  vosk_ih_frame_to_contract(&a, &ac);
  uint32_t at = tick;
  VoskInputContractHooks hooks{};
  hooks.context = &at;
  hooks.invented_within_drift = digests_agree_through;
  return vosk_input_contract_stick_replace_decide(&pc, &ac, 1, &s_params, &hooks) > VOSK_STICK_CORRECT_HOOKED;
}

void psx_rb_history_counts(uint32_t *invented, uint32_t *promoted) {
  *invented = s_hist.invented_count;
  *promoted = s_hist.promoted_count;
}

}  // extern "C"

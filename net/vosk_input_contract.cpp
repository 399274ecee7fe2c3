/*
 * Judges whether a predicted controller input may stand once the actual one is known. The replace
 * decision combines the release, intent, dash-gate and significance tests with optional caller
 * hooks, while the classifier sorts the same kind of difference into a numeric code. Thresholds
 * come mostly from the parameter record, and nothing is remembered between calls.
 */
#include "net/vosk_input_contract.h"


namespace {

// Works on int, so a stick value of -128 becomes 128 instead of overflowing eight bits.
int mag(int v) { return v < 0 ? -v : v; }
int max2(int a, int b) { return a > b ? a : b; }

// The zone is a square, not a circle: (12, 12) is within 12.
bool within(int x, int y, int t) { return mag(x) <= t && mag(y) <= t; }

bool at_marker(int v, const VoskInputContractParams *p) {
  // A marker of 0 turns the test off; otherwise either sign of the marker matches.
  return p->non_analog_marker != 0 && mag(v) == mag(p->non_analog_marker);
}

bool marked(int x, int y, const VoskInputContractParams *p) { return at_marker(x, p) || at_marker(y, p); }

// Zero counts as positive, so 0 and -5 are opposite; callers check magnitudes as well.
bool opposite(int a, int b) { return (a < 0) != (b < 0); }

}  // namespace

extern "C" {

// The values are positional, so their order must follow the field order of the struct.
void vosk_input_contract_params_init_defaults(VoskInputContractParams *p) {
  if (!p) return;
  *p = VoskInputContractParams{12, 14, 3, 12, 12, 8, 14, 4, 40, 56, 85};
}

int vosk_input_contract_stick_looks_analog(int8_t x, int8_t y, const VoskInputContractParams *p) {
  return p && !within(x, y, p->dead_zone) && !marked(x, y, p);
}

int vosk_input_contract_stick_same_analog_intent(int8_t px, int8_t py, int8_t ax, int8_t ay,
                                                 const VoskInputContractParams *p) {
  if (!p || within(px, py, p->dead_zone) || marked(px, py, p)) return 0;
  if (within(ax, ay, p->dead_zone) || marked(ax, ay, p)) return 0;
  // An axis can clash only when both values reach the threshold. With 12, (40, 5) and (38, -5) do
  // not clash, because y is too small to show a direction.
  const int d = p->direction_threshold;
  if (mag(px) >= d && mag(ax) >= d && opposite(px, ax)) return 0;
  if (mag(py) >= d && mag(ay) >= d && opposite(py, ay)) return 0;
  return 1;
}

int vosk_input_contract_stick_dash_gate_disagree_x(int8_t px, int8_t ax, const VoskInputContractParams *p) {
  // A gate of 0 or less turns the test off. With a gate of 56, 60 against 50 disagrees, 60 against
  // 58 agrees, and 60 against -60 disagrees.
  if (!p || p->dash_gate <= 0) return 0;
  const bool pd = mag(px) >= p->dash_gate, ad = mag(ax) >= p->dash_gate;
  if (pd != ad) return 1;
  return pd && ad && ax != 0 && opposite(px, ax);
}

int vosk_input_contract_stick_replace_is_release(const VoskContractInput *pred, const VoskContractInput *actual,
                                                 const VoskInputContractParams *p) {
  if (!pred || !actual || !p) return 0;
  const int r = p->release_threshold;
  if (within(pred->stick_x, pred->stick_y, r)) return 0;
  if (within(actual->stick_x, actual->stick_y, r)) return 1;
  // Compares only the larger axis of each stick and ignores direction. With a threshold of 12,
  // going from 80 to 60 is a release (80 > 72), from 80 to 70 is not (80 < 82).
  return max2(mag(pred->stick_x), mag(pred->stick_y)) > max2(mag(actual->stick_x), mag(actual->stick_y)) + r;
}

int vosk_input_contract_correction_is_significant(const VoskContractInput *pred, const VoskContractInput *actual,
                                                  int marker_tolerant, const VoskInputContractParams *p) {
  // Missing data counts as significant, so a caller does not keep a prediction that could not be
  // compared.
  if (!pred || !actual || !p) return 1;
  const int t = marker_tolerant ? p->tolerant_threshold : p->release_threshold;
  const int px = pred->stick_x, py = pred->stick_y, ax = actual->stick_x, ay = actual->stick_y;
  if (pred->buttons != actual->buttons) return 1;
  if (marker_tolerant && p->non_analog_marker != 0) {
    // A prediction holding the marker on one axis is tolerated when the actual value on that axis
    // is at most 25 and the other axis stays within 14 on both sides.
    if (at_marker(py, p) && !at_marker(ay, p) && mag(px) <= 14 && mag(ax) <= 14 && mag(ay) <= 25) return 0;
    if (at_marker(px, p) && !at_marker(ax, p) && mag(py) <= 14 && mag(ay) <= 14 && mag(ax) <= 25) return 0;
  }
  // From a prediction near the centre, the actual stick must stay within both t and 25; the fixed
  // 25 matters only when t is larger.
  if (within(px, py, t)) return !(within(ax, ay, t) && within(ax, ay, 25));
  if (mag(px) > p->flip_threshold && mag(ax) > p->flip_threshold && opposite(px, ax)) return 1;
  const int dx = mag(ax - px), dy = mag(ay - py);
  if (dx > p->max_delta || dy > p->max_delta) return 1;
  if (t == 0) return dx != 0 || dy != 0;
  return max2(dx, dy) > t;
}

// The first match wins: 0 for differing buttons or missing data, 1 for a release, 2 for leaving
// the tolerant zone, 3 for jitter, 4 for drift, 5 for the rest.
int vosk_input_contract_classify_correction(const VoskContractInput *pred, const VoskContractInput *actual,
                                            const VoskInputContractParams *p) {
  if (!pred || !actual || !p) return 0;
  const int px = pred->stick_x, py = pred->stick_y, ax = actual->stick_x, ay = actual->stick_y;
  if (pred->buttons != actual->buttons) return 0;
  if (vosk_input_contract_stick_replace_is_release(pred, actual, p)) return 1;
  if (within(px, py, p->tolerant_threshold) && !within(ax, ay, p->tolerant_threshold)) return 2;
  if (within(px, py, p->dead_zone) || marked(px, py, p) || marked(ax, ay, p) || within(ax, ay, p->dead_zone) ||
      !vosk_input_contract_stick_same_analog_intent(pred->stick_x, pred->stick_y, actual->stick_x, actual->stick_y, p))
    return 5;
  const int dx = mag(ax - px), dy = mag(ay - py);
  if (p->jitter_delta != 0 && dx <= p->jitter_delta && dy <= p->jitter_delta) return 3;
  // Drift counts only when its limit is wider than jitter's. With limits of 4 and 8, one-axis
  // differences of 2, 7 and 9 give 3, 4 and 5.
  if (p->jitter_delta < p->drift_delta && dx <= p->drift_delta && dy <= p->drift_delta) return 4;
  return 5;
}

int vosk_input_contract_stick_replace_decide(const VoskContractInput *pred, const VoskContractInput *actual,
                                             int already_simulated, const VoskInputContractParams *p,
                                             const VoskInputContractHooks *hooks) {
  if (!pred || !actual || !p) return VOSK_STICK_CORRECT;
  const int px = pred->stick_x, py = pred->stick_y, ax = actual->stick_x, ay = actual->stick_y;
  void *ctx = hooks ? hooks->context : nullptr;
  if (pred->tick == actual->tick && pred->buttons == actual->buttons && px == ax && py == ay) {
    // Even an exact match can be sent for correction by the hook when the prediction was invented.
    if (pred->invented && hooks && hooks->identical_invented && hooks->identical_invented(ctx))
      return VOSK_STICK_CORRECT_HOOKED;
    return VOSK_STICK_IDENTICAL;
  }
  const bool buttons_equal = pred->buttons == actual->buttons;
  // Asked before the release test, so with equal buttons this hook can accept a stick difference
  // of any size.
  if (hooks && buttons_equal && hooks->buttons_equal && hooks->buttons_equal(ctx)) return VOSK_STICK_BUTTONS_ACCEPTED;
  if (!already_simulated) {
    if (vosk_input_contract_stick_replace_is_release(pred, actual, p)) return VOSK_STICK_CORRECT;
    // Reached with differing buttons too, so the hook can accept those for a tick not yet
    // simulated.
    if (hooks && hooks->future_tick && hooks->future_tick(ctx)) return VOSK_STICK_FUTURE_ACCEPTED;
    return vosk_input_contract_correction_is_significant(pred, actual, 0, p) ? VOSK_STICK_CORRECT
                                                                           : VOSK_STICK_INSIGNIFICANT;
  }
  // From here the tick has been simulated, and each failed test leads to a correction; only small
  // changes with the same intent reach the acceptances below.
  if (!buttons_equal) return VOSK_STICK_CORRECT;
  if (vosk_input_contract_stick_replace_is_release(pred, actual, p)) return VOSK_STICK_CORRECT;
  if (within(px, py, p->dead_zone) || marked(px, py, p)) return VOSK_STICK_CORRECT;
  if (within(ax, ay, p->dead_zone) || marked(ax, ay, p)) return VOSK_STICK_CORRECT;
  if (!vosk_input_contract_stick_same_analog_intent(pred->stick_x, pred->stick_y, actual->stick_x, actual->stick_y, p))
    return VOSK_STICK_CORRECT;
  if (vosk_input_contract_stick_dash_gate_disagree_x(pred->stick_x, actual->stick_x, p)) return VOSK_STICK_CORRECT;
  const int dx = mag(ax - px), dy = mag(ay - py);
  if (hooks) {
    // Asked first, so its acceptance wins over force_correction and over the stricter rule for
    // invented input.
    if (hooks->stick_change && hooks->stick_change(ctx, dx, dy, p->jitter_delta, pred->invented))
      return VOSK_STICK_HOOK_ACCEPTED;
    if (hooks->force_correction && hooks->force_correction(ctx)) return VOSK_STICK_CORRECT;
    // An invented prediction does not reach the jitter and drift tests below: it needs the drift
    // limit and the hook's consent, and without hooks it is corrected.
    if (pred->invented)
      return max2(dx, dy) <= p->drift_delta && hooks->invented_within_drift && hooks->invented_within_drift(ctx)
                 ? VOSK_STICK_INVENTED_ACCEPTED
                 : VOSK_STICK_CORRECT;
  } else if (pred->invented) {
    return VOSK_STICK_CORRECT;
  }
  if (p->jitter_delta != 0 && dx <= p->jitter_delta && dy <= p->jitter_delta) return VOSK_STICK_JITTER;
  if (p->jitter_delta < p->drift_delta && dx <= p->drift_delta && dy <= p->drift_delta) return VOSK_STICK_DRIFT;
  return VOSK_STICK_CORRECT;
}

}  // extern "C"

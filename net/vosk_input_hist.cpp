/*
 * Keeps a ring of input frames for each seat, indexed by the low seven bits of the tick, so tick
 * 200 overwrites what tick 72 left. vosk_ih_get compares the stored tick with the one asked for,
 * which is how an overwritten or empty slot reads as absent. Guesses go into the same ring as real
 * input, and vosk_ih_promote replaces a guess with the actual frame. vosk_ih_reset has to come
 * first, as it sets the seat count that the other calls check.
 */
#include "net/vosk_input_hist.h"

#include <string.h>

namespace {

bool seat_ok(const VoskInputHistory *h, int32_t seat) { return h && seat >= 0 && seat < h->seat_count; }

VoskInputFrame &slot(VoskInputHistory *h, int32_t seat, uint32_t tick) {
  return h->frames[seat][tick & (VOSK_IH_TICKS - 1)];
}

VoskInputFrame from_neutral(const VoskInputFrame &n, uint32_t tick, uint8_t invented) {
  VoskInputFrame f{};
  f.tick = tick;
  f.buttons = n.buttons;
  f.stick_x = n.stick_x;
  f.stick_y = n.stick_y;
  f.analog = n.analog;
  f.invented = invented;
  f.valid = 1;
  return f;
}

int store_invented(VoskInputHistory *h, int32_t seat, const VoskInputFrame &f, VoskInputFrame *out) {
  slot(h, seat, f.tick) = f;
  h->invented_count++;
  if (out) *out = f;
  return 1;
}

}  // namespace

extern "C" {

int vosk_ih_reset(VoskInputHistory *h, int32_t seat_count) {
  if (!h) return 0;
  memset(h, 0, sizeof *h);
  h->seat_count = seat_count < 1 ? 1 : seat_count > VOSK_IH_SEATS ? VOSK_IH_SEATS : seat_count;
  // Buttons are active low, so the zeros left by memset would mean everything pressed.
  for (VoskInputFrame &n : h->neutral) n.buttons = 0xFFFF;
  return 1;
}

int vosk_ih_set_neutral(VoskInputHistory *h, int32_t seat, const VoskInputFrame *frame) {
  if (!h || !frame || seat < 0 || seat >= VOSK_IH_SEATS) return 0;
  h->neutral[seat] = from_neutral(*frame, 0, 0);
  // The neutral frame is a template, not history; from_neutral marks each copy made from it valid
  // again.
  h->neutral[seat].valid = 0;
  return 1;
}

void vosk_ih_frame_to_contract(const VoskInputFrame *frame, VoskContractInput *out) {
  if (!out) return;
  *out = VoskContractInput{};
  if (!frame) return;
  out->tick = frame->tick;
  out->buttons = frame->buttons;
  out->stick_x = frame->stick_x;
  out->stick_y = frame->stick_y;
  out->invented = frame->invented;
}

int vosk_ih_put(VoskInputHistory *h, int32_t seat, const VoskInputFrame *frame) {
  if (!seat_ok(h, seat) || !frame || !frame->valid) return 0;
  slot(h, seat, frame->tick) = *frame;
  return 1;
}

int vosk_ih_get(const VoskInputHistory *h, int32_t seat, uint32_t tick, VoskInputFrame *out) {
  if (!seat_ok(h, seat) || !out) return 0;
  const VoskInputFrame &f = h->frames[seat][tick & (VOSK_IH_TICKS - 1)];
  if (!f.valid || f.tick != tick) return 0;
  *out = f;
  return 1;
}

int vosk_ih_invent_hold_last(VoskInputHistory *h, int32_t seat, uint32_t tick, VoskInputFrame *out) {
  if (!seat_ok(h, seat)) return 0;
  VoskInputFrame f = from_neutral(h->neutral[seat], tick, 1);
  // Stops at 127 steps because 128 back is the slot of `tick` itself, and at `tick` steps so the
  // subtraction cannot go below 0. The frame found may itself be invented, so a guess can be
  // carried on over many ticks.
  for (uint32_t back = 1; back <= VOSK_IH_TICKS - 1 && back <= tick; back++) {
    const VoskInputFrame &p = h->frames[seat][(tick - back) & (VOSK_IH_TICKS - 1)];
    if (p.valid && p.tick == tick - back) {
      f = from_neutral(p, tick, 1);
      break;
    }
  }
  return store_invented(h, seat, f, out);
}

int vosk_ih_invent_idle(VoskInputHistory *h, int32_t seat, uint32_t tick, VoskInputFrame *out) {
  if (!seat_ok(h, seat)) return 0;
  return store_invented(h, seat, from_neutral(h->neutral[seat], tick, 1), out);
}

int vosk_ih_promote(VoskInputHistory *h, int32_t seat, const VoskInputFrame *frame) {
  if (!seat_ok(h, seat) || !frame || !frame->valid) return 0;
  slot(h, seat, frame->tick) = from_neutral(*frame, frame->tick, 0);
  h->promoted_count++;
  return 1;
}

}  // extern "C"

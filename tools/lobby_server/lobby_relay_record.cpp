/*
 * Stores inputs and confirms in a ring of kTicks slots per seat and encodes them again for a
 * spectator's request. A slot holds both halves of one tick, each with its own flag and resync
 * epoch, and a lookup counts only if tick and epoch both match.
 */
#include "lobby_relay_record.h"

namespace lobby {

// The trailing () zeroes the slots, so all flags start clear.
RelayRecord::RelayRecord() : ticks_(new Tick[(size_t)VOSK_MAX_SEATS * kTicks]()) {}

void RelayRecord::note(const VoskMessage &m) {
  if (m.seat >= VOSK_MAX_SEATS) return;
  if (m.type == VOSK_MSG_INPUT) {
    for (uint32_t i = 0; i < m.input_count; i++) {
      const VoskInputSlot &e = m.inputs[i];
      Tick &r = at(m.seat, e.tick);
      // Tick 1029 reuses the slot of tick 5; the old confirm must be dropped before the tick is
      // overwritten, or it would pass for the new tick's.
      if (r.tick != e.tick) r.has_confirm = 0;
      r.tick = e.tick;
      r.input = e;
      r.input_epoch = m.resync_epoch;
      r.has_input = 1;
    }
  } else if (m.type == VOSK_MSG_INPUT_CONFIRM) {
    Tick &r = at(m.seat, m.confirm_tick);
    if (r.tick != m.confirm_tick) r.has_input = 0;
    r.tick = m.confirm_tick;
    r.hash = m.confirm_hash;
    r.confirm_epoch = m.resync_epoch;
    r.has_confirm = 1;
  }
}

int RelayRecord::encode_inputs(uint8_t *buf, size_t cap, uint32_t magic, const VoskMessage &nack, int seat) const {
  VoskInputSlot entries[VOSK_PROTO_MAX_INPUT_ENTRIES];
  uint32_t count = 0;
  // The unsigned difference bounds the loop correctly even where the tick counter wraps.
  for (uint32_t t = nack.nack_tick; t - nack.nack_tick < VOSK_PROTO_MAX_INPUT_ENTRIES; t++) {
    const Tick &r = at(seat, t);
    if (r.has_input && r.tick == t && r.input_epoch == nack.resync_epoch) entries[count++] = r.input;
  }
  if (!count) return 0;
  return vosk_proto_encode_input(buf, cap, magic, nack.session_id, (uint8_t)seat, nack.resync_epoch, 0, entries,
                                 count);
}

int RelayRecord::encode_confirm(uint8_t *buf, size_t cap, uint32_t magic, const VoskMessage &nack, int seat,
                                uint32_t t) const {
  const Tick &r = at(seat, t);
  if (!r.has_confirm || r.tick != t || r.confirm_epoch != nack.resync_epoch) return 0;
  return vosk_proto_encode_input_confirm(buf, cap, magic, nack.session_id, (uint8_t)seat, nack.resync_epoch, t,
                                         r.hash);
}

}  // namespace lobby

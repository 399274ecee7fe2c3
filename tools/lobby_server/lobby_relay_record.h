// What the input relay keeps of a launched room: each seat's inputs and
// input confirms of its last 1024 ticks, so that a spectator that lost some
// on the way gets them again from the relay, also after the players left.
#pragma once

#include <cstdint>
#include <memory>

#include "net/vosk_protocol.h"
#include "net/vosk_transport.h"

namespace lobby {

class RelayRecord {
 public:
  static constexpr uint32_t kTicks = 1024;

  RelayRecord();
  // Takes what an INPUT or INPUT_CONFIRM of a seat carries.
  void note(const VoskMessage &m);
  // For a spectator's INPUT_NACK that misses a tick: every other seat's
  // recorded inputs from that tick on (one bundle each) and its confirms of
  // that tick and the seven after, encoded with `magic` and handed to
  // `send`; the count of datagrams.
  template <typename Send>
  int answer(const VoskMessage &nack, uint32_t magic, Send send) const {
    if (!(nack.nack_flags & VOSK_NACK_MISSING)) return 0;
    uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
    int sent = 0;
    for (int seat = 0; seat < VOSK_MAX_SEATS; seat++) {
      if (seat == nack.seat) continue;
      const int n = encode_inputs(buf, sizeof buf, magic, nack, seat);
      if (n > 0) send(buf, n), sent++;
      for (uint32_t t = nack.nack_tick; t - nack.nack_tick < 8; t++) {
        const int c = encode_confirm(buf, sizeof buf, magic, nack, seat, t);
        if (c > 0) send(buf, c), sent++;
      }
    }
    return sent;
  }

 private:
  struct Tick {
    uint32_t tick;
    uint16_t input_epoch, confirm_epoch;
    uint8_t has_input, has_confirm;
    uint32_t hash;
    VoskInputSlot input;
  };

  Tick &at(int seat, uint32_t tick) const { return ticks_[(size_t)seat * kTicks + tick % kTicks]; }
  int encode_inputs(uint8_t *buf, size_t cap, uint32_t magic, const VoskMessage &nack, int seat) const;
  int encode_confirm(uint8_t *buf, size_t cap, uint32_t magic, const VoskMessage &nack, int seat, uint32_t t) const;

  std::unique_ptr<Tick[]> ticks_;
};

}  // namespace lobby

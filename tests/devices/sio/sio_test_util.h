// Drives SIO0 like the guest does: register writes, then the device
// scheduler's advance calls.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/interrupts.h"
#include "devices/sio.h"
#include "devices/sio_diag.h"

namespace siotest {

constexpr u32 kData = 0x1F801040, kStat = 0x1F801044, kCtrl = 0x1F80104A;
constexpr u16 kSelectPort0 = 0x1003, kSelectPort1 = 0x3003;

inline void ctrl(u16 v) { sio_write(kCtrl, v); }
inline void tx(u8 b) { sio_write(kData, b); }
inline u8 rx() { return u8(sio_read(kData)); }
inline bool irq7() { return interrupts_get_i_stat() >> 7 & 1; }
inline void clear_irqs() { interrupts_write_i_stat(0); }

struct Exchange {
  u8 reply;
  bool acked;
};

/* One byte: shift (1,088 cycles), read the reply, wait the ACK delay (170),
   then acknowledge at the port and the interrupt controller. */
inline Exchange exchange(u8 b) {
  tx(b);
  sio_advance(1088);
  const u8 r = rx();
  sio_advance(170);
  const bool acked = sio_peek_stat() & 0x80;
  ctrl(u16(sio_peek_ctrl() | 0x10));
  clear_irqs();
  return {r, acked};
}

/* A whole transaction on a port: select, the bytes, deselect. Returns the replies;
   `acks` gets one flag per byte. */
inline std::vector<u8> transact(const std::vector<u8> &bytes, std::vector<bool> *acks = nullptr, u16 select = kSelectPort0) {
  ctrl(select);
  std::vector<u8> replies;
  for (u8 b : bytes) {
    const Exchange e = exchange(b);
    replies.push_back(e.reply);
    if (acks) acks->push_back(e.acked);
  }
  ctrl(0x0001);  // deselect
  return replies;
}

}  // namespace siotest

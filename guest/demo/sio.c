/* SIO0 at 250 kHz, 8 data bits, no parity. After every byte but the last the
   device pulls /ACK low, which sets JOY_STAT bit 9 with the acknowledge
   interrupt enabled (I_MASK keeps it from the CPU); no acknowledge within the
   wait means no device or the end of its reply. */
#include "sio.h"

#define JOY_DATA 0x1F801040u
#define JOY_STAT 0x1F801044u
#define JOY_MODE 0x1F801048u
#define JOY_CTRL 0x1F80104Au
#define JOY_BAUD 0x1F80104Eu
#define CTRL_SELECT 0x1003u /* TX enable, /CS, acknowledge interrupt enable; port 1 */
#define ACK_POLLS 20000u

static void wait_quiet(void) {
  for (volatile int i = 0; i < 200; i++) {
  }
}

int sio_begin(u8 address) {
  MMIO16(JOY_CTRL) = 0x0040; /* reset */
  MMIO16(JOY_MODE) = 0x000D;
  MMIO16(JOY_BAUD) = 0x0088;
  MMIO16(JOY_CTRL) = CTRL_SELECT;
  wait_quiet();
  return sio_exchange(address, 0) >= 0;
}

int sio_exchange(u8 out, int last) {
  for (u32 i = 0; i < ACK_POLLS && !(MMIO16(JOY_STAT) & 1u); i++) {
  }
  MMIO8(JOY_DATA) = out;
  u32 i = 0;
  for (; i < ACK_POLLS && !(MMIO16(JOY_STAT) & 2u); i++) {
  }
  if (i == ACK_POLLS) return -1;
  const int in = MMIO8(JOY_DATA);
  if (last) return in;
  for (i = 0; i < ACK_POLLS && !(MMIO16(JOY_STAT) & 0x200u); i++) {
  }
  if (i == ACK_POLLS) return -1;
  MMIO32(I_STAT) = ~0x80u;
  MMIO16(JOY_CTRL) = CTRL_SELECT | 0x10u; /* acknowledge */
  return in;
}

void sio_end(void) {
  wait_quiet();
  MMIO16(JOY_CTRL) = 0;
}

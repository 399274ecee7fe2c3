/* The pad in port 1, read with the standard 42h poll: ID low byte, 5Ah,
   then the two button bytes (active low on the wire). */
#include "demo.h"
#include "sio.h"

static int s_connected;

u32 pad_read(void) {
  s_connected = 0;
  u32 buttons = 0;
  if (sio_begin(0x01)) {
    const int id = sio_exchange(0x42, 0);
    const int tap = sio_exchange(0x00, 0);
    if (id >= 0 && tap == 0x5A) {
      const int lo = sio_exchange(0x00, 0);
      /* An analog pad goes on with its sticks; a digital one ends here. */
      const int analog = (id & 0xF0) == 0x70 || (id & 0xF0) == 0x50;
      const int hi = sio_exchange(0x00, !analog);
      for (int i = 0; analog && i < 4; i++) sio_exchange(0x00, i == 3);
      if (lo >= 0 && hi >= 0) {
        s_connected = 1;
        buttons = ~((u32)lo | (u32)hi << 8) & 0xFFFFu;
      }
    }
  }
  sio_end();
  return buttons;
}

int pad_connected(void) { return s_connected; }

/* Byte exchange on the controller and memory card port (SIO0, port 1). */
#ifndef GUEST_DEMO_SIO_H
#define GUEST_DEMO_SIO_H

#include "psx.h"

/* Selects the device at `address` (01h pad, 81h card); 1 when it answered. */
int sio_begin(u8 address);
/* Exchanges one byte; `last` = no acknowledge expected afterwards. The
   device's byte, or -1 when it did not acknowledge. */
int sio_exchange(u8 out, int last);
void sio_end(void);

#endif

// Weak stand-ins for the SIO port until devices/ provides it: no pad, no card.
#include "core/device_services.h"

#define WEAK extern "C" __attribute__((weak))

WEAK u32 sio_read(u32) { return 0; }
WEAK void sio_write(u32, u32) {}
WEAK void sio_tick(u32) {}
WEAK void sio_advance(u32) {}
// The largest u32 stands for no interrupt ahead, so taking the minimum with another device's wait
// leaves that wait unchanged.
WEAK u32 sio_cycles_to_irq(u32) { return 0xFFFFFFFFu; }
WEAK int sio_card_protocol_active(void) { return 0; }
WEAK void sio_card_handoff_on_imask(u32, u32) {}
WEAK u32 sio_get_seq(void) { return 0; }
// Each pointer is tested on its own, so a caller can ask for some fields and pass null for the
// rest.
WEAK void sio_get_freeze_diag(u32 *irq_pending, u32 *irq_countdown, u16 *stat, u16 *ctrl, u32 *card_active) {
  if (irq_pending) *irq_pending = 0;
  if (irq_countdown) *irq_countdown = 0;
  if (stat) *stat = 0;
  if (ctrl) *ctrl = 0;
  if (card_active) *card_active = 0;
}
WEAK u32 sio_get_tx_writes(void) { return 0; }
WEAK u32 sio_get_mc_max_state(void) { return 0; }

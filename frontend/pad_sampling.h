/* Once per VBlank, before the guest's frame reads its pads: the held keys
   and mouse buttons, through each slot's keyboard bindings, become the
   emulated pads' button words, stick bytes and analog or digital type.
   A keyboard player's pad is digital; a gamepad player's keeps its pad mode
   and, until gamepads are sampled, gets its slot's keyboard bindings. */
#ifndef MORV_FRONTEND_PAD_SAMPLING_H
#define MORV_FRONTEND_PAD_SAMPLING_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Slots 0 and 1 (players 1 and 2); a slot whose player has no input source
   is not written. `keys`: a held-key array indexed by scancode. */
void sample_pad_into_sio(const uint8_t *keys);

#ifdef __cplusplus
}
#endif

#endif

#include "frontend/pad_sampling.h"

#include "devices/sio.h"
#include "frontend/keybinds.h"
#include "frontend/player_input.h"

namespace {

constexpr int kOfflinePads = 2;

}  // namespace

extern "C" void sample_pad_into_sio(const uint8_t *keys) {
  for (int s = 0; s < kOfflinePads; ++s) {
    const PlayerInput &p = g_players[s];
    if (p.source == INPUT_SOURCE_NONE) continue;
    const bool analog = p.source != INPUT_SOURCE_KEYBOARD && p.pad_mode == PAD_MODE_ANALOG;
    uint8_t sticks[4] = {0x80, 0x80, 0x80, 0x80};
    if (analog) psx_keybinds_sticks(keys, s + 1, sticks);
    sio_set_pad_state_slot(s, psx_keybinds_pad_word(keys, s + 1));
    sio_set_pad_sticks(s, sticks[0], sticks[1], sticks[2], sticks[3]);
    sio_request_pad_type(s, analog ? 1 : 0);
  }
}

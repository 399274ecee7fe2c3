/*
 * Keeps which keys and mouse buttons are held in one shared table and one bit mask; the note calls
 * change them, the queries read them, and numbers out of range are dropped.
 */
#include "input/key_state.h"

#include <cstring>

namespace {

uint8_t s_keys[HOST_KEY_STATE_SIZE];
unsigned s_mouse;  // bit b - 1 for button b

}  // namespace

extern "C" {

void host_keys_note_key(int scancode, int down) {
  if (scancode > 0 && scancode < HOST_KEY_STATE_SIZE) s_keys[scancode] = down ? 1 : 0;
}

void host_keys_note_mouse(int button, int down) {
  if (button < 1 || button > 5) return;
  const unsigned bit = 1u << (button - 1);
  s_mouse = down ? s_mouse | bit : s_mouse & ~bit;
}

// Points at the live table, so later events show through it.
const uint8_t *host_keys_state(void) {
  return s_keys;
}

int host_keys_mouse_held(int button) {
  return button >= 1 && button <= 5 && (s_mouse >> (button - 1) & 1u) ? 1 : 0;
}

void host_keys_release_all(void) {
  std::memset(s_keys, 0, sizeof s_keys);
  s_mouse = 0;
}

}  // extern "C"

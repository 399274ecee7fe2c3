/*
 * Turns key events into bindings while a button or hotkey capture is running. A capture may start
 * in a waiting state: launcher_capture_frame has to be called regularly to clear
 * capture_wait_release once no key is down, and until then launcher_capture_key_event swallows
 * presses without binding them.
 */
#include "launcher/window/launcher_capture_keys.h"

#include "launcher/launcher_binds.h"

namespace {

bool any_key_held() {
  int count = 0;
  const Uint8 *keys = SDL_GetKeyboardState(&count);
  for (int i = 0; keys && i < count; i++)
    if (keys[i]) return true;
  return false;
}

/* The next control of the walk, or the end of a single capture. */
void capture_done(LauncherModel *m) {
  if (m->map_all)
    launcher_model_map_all_advance(m);
  else
    launcher_model_cancel_capture(m);
}

/* A hotkey chord: the first key that is not a modifier, with the modifiers held. */
void hotkey_key(LauncherModel *m, const SDL_Keysym &key) {
  // SDL numbers the eight modifier scancodes in a row, so one range test covers them; the capture
  // keeps waiting for the main key.
  if (key.scancode >= SDL_SCANCODE_LCTRL && key.scancode <= SDL_SCANCODE_RGUI) return;
  if (key.scancode == SDL_SCANCODE_BACKSPACE)
    launcher_binds_set_hotkey(m, m->hk_index, 0, 0);
  else
    launcher_binds_set_hotkey(m, m->hk_index, (int)key.sym, (int)key.mod);
  launcher_model_cancel_hk_capture(m);
}

}  // namespace

bool launcher_capture_key_event(LauncherModel *m, const SDL_Event &e) {
  if ((!m->capturing && !m->hk_capturing) || (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP)) return false;
  // Taken but not bound: a release, a key still held from starting the capture, or an auto-repeat
  // would otherwise end the capture at once.
  if (e.type == SDL_KEYUP || m->capture_wait_release || e.key.repeat) return true;
  const SDL_Scancode sc = e.key.keysym.scancode;
  if (sc == SDL_SCANCODE_ESCAPE) {
    launcher_model_cancel_capture(m);
    launcher_model_cancel_hk_capture(m);
    return true;
  }
  if (m->hk_capturing) {
    hotkey_key(m, e.key.keysym);
    return true;
  }
  const int code = sc == SDL_SCANCODE_BACKSPACE ? 0 : (int)sc;
  // current_player counts from 0, while this call takes players from 1.
  launcher_binds_set_button_slot(m, m->current_player + 1, m->capture_index, m->capture_slot, code);
  capture_done(m);
  return true;
}

void launcher_capture_frame(LauncherModel *m) {
  if ((m->capturing || m->hk_capturing) && m->capture_wait_release && !any_key_held()) m->capture_wait_release = 0;
}

#include "frontend/host_events.h"

#include <cstdio>

#include "frontend/key_state.h"
#include "frontend/pad_sampling.h"
#include "frontend/player_input.h"
#include "frontend/runtime_shutdown.h"
#include "frontend/sdl_host.h"

namespace {

void toggle_fullscreen() {
  const int on = !host_window_fullscreen();
  host_window_set_fullscreen(on);
  std::printf("morvathen: %s\n", on ? "Fullscreen" : "Windowed");
}

void key_down(const HostEvent &e) {
  const bool fullscreen_key = e.key == HOST_KEY_F11 || (e.key == HOST_KEY_RETURN && (e.mods & HOST_MOD_ALT));
  if (fullscreen_key && !e.repeat) toggle_fullscreen();
}

void gamepad_removed(int id) {
  pad_sampling_forget_gamepad(id);
  bool held = false;
  for (const PlayerInput &p : g_players) held = held || (p.gamepad && p.instance_id == id);
  if (!held) return;
  close_player_gamepads();
  refresh_player_devices();
}

}  // namespace

extern "C" void host_events_drain(void) {
  HostEvent e;
  while (host_poll_event(&e)) {
    if (e.type == HOST_EVENT_QUIT) host_orderly_exit("sdl_window_close");
    if (e.type == HOST_EVENT_KEY_DOWN) key_down(e);
    if (e.type == HOST_EVENT_KEY_DOWN || e.type == HOST_EVENT_KEY_UP)
      host_keys_note_key(e.scancode, e.type == HOST_EVENT_KEY_DOWN);
    if (e.type == HOST_EVENT_PAD_ADDED) refresh_player_devices();
    if (e.type == HOST_EVENT_PAD_REMOVED) gamepad_removed(e.pad);
    if (e.type == HOST_EVENT_MOUSE_DOWN || e.type == HOST_EVENT_MOUSE_UP)
      host_keys_note_mouse(e.button, e.type == HOST_EVENT_MOUSE_DOWN);
  }
}

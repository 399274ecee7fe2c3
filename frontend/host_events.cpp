#include "frontend/host_events.h"

#include <cstdio>

#include "frontend/fast_forward.h"
#include "frontend/fps_readout.h"
#include "frontend/host_keymap.h"
#include "frontend/host_osd.h"
#include "frontend/key_state.h"
#include "frontend/modal_menus.h"
#include "frontend/pad_sampling.h"
#include "frontend/player_input.h"
#include "frontend/runtime_shutdown.h"
#include "frontend/sdl_host.h"
#include "snapshots/psx_rewind.h"

namespace {

void toggle_fullscreen() {
  const int on = !host_window_fullscreen();
  host_window_set_fullscreen(on);
  std::printf("morvathen: %s\n", on ? "Fullscreen" : "Windowed");
  host_osd_push(on ? "Fullscreen" : "Windowed", 1500);
}

bool is(int action, const HostEvent &e) {
  return host_keymap_match_event(action, e.keycode, e.scancode, e.modstate) != 0;
}

/* The hotkeys in their order of precedence; the first match acts. */
void key_down(const HostEvent &e) {
  if (is(HOTKEY_REWIND, e)) {
    if (!e.repeat) psx_rewind_toggle();
    return;
  }
  if (is(HOTKEY_SAVE_STATE_MENU, e)) {
    if (!e.repeat) savestate_menu_toggle(e.keycode);
    return;
  }
  if (is(HOTKEY_TURBO_TOGGLE, e)) {
    if (!e.repeat) fast_forward_toggle_flip();
    return;
  }
  if (is(HOTKEY_DISPLAY_PERF, e)) {
    if (!e.repeat) fps_telemetry_toggle();
    return;
  }
  if (is(HOTKEY_VOLUME_UP, e)) {
    host_volume_adjust(5);
    return;
  }
  if (is(HOTKEY_VOLUME_DOWN, e)) {
    host_volume_adjust(-5);
    return;
  }
  if ((is(HOTKEY_FULLSCREEN, e) || e.key == HOST_KEY_F11) && !e.repeat) toggle_fullscreen();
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
  // A menu that opens takes the events that follow.
  while (!savestate_menu_is_open() && !psx_rewind_is_open() && host_poll_event(&e)) {
    if (e.type == HOST_EVENT_QUIT) host_orderly_exit("sdl_window_close");
    if (e.type == HOST_EVENT_KEY_DOWN) key_down(e);
    if (e.type == HOST_EVENT_KEY_DOWN || e.type == HOST_EVENT_KEY_UP)
      host_keys_note_key(e.scancode, e.type == HOST_EVENT_KEY_DOWN);
    if (e.type == HOST_EVENT_PAD_ADDED) refresh_player_devices();
    if (e.type == HOST_EVENT_PAD_REMOVED) gamepad_removed(e.pad);
    if (e.type == HOST_EVENT_MOUSE_DOWN || e.type == HOST_EVENT_MOUSE_UP)
      host_keys_note_mouse(e.button, e.type == HOST_EVENT_MOUSE_DOWN);
  }
  modal_menus_poll_pad_toggles();
  psx_rewind_note_frame();
  psx_rewind_present_tick((uint32_t)host_ticks_ms());
}

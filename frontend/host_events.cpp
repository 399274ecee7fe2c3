/*
 * Turns queued window events into hotkey actions, gamepad changes and held-input state. The drain
 * removes events and acts on them, while the catch-up only peeks and updates the held state,
 * leaving hotkeys to the next drain. A quit event or the netplay Escape ends a drain early, which
 * skips the gamepad hotkeys and rewind calls at its end.
 */
#include "frontend/host_events.h"

#include <cstdio>

#include "core/psx_netplay_hooks.h"
#include "frontend/fast_forward.h"
#include "frontend/fps_readout.h"
#include "input/host_keymap.h"
#include "frontend/host_osd.h"
#include "input/key_state.h"
#include "frontend/mod_setters.h"
#include "frontend/modal_menus.h"
#include "frontend/netplay_admit.h"
#include "frontend/pad_sampling.h"
#include "frontend/player_input.h"
#include "frontend/runtime_shutdown.h"
#include "input/sdl_gamepad.h"
#include "frontend/sdl_host.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "media/cdrom.h"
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

// The strength is read first and written back unchanged, so only the on/off state flips. Both the
// stored setting and the live renderer are told.
void toggle_scanlines() {
  double strength = 0.5;
  const int on = !psx_video_get_scanlines(&strength);
  psx_video_set_scanlines(on, strength);
  gl_renderer_set_scanlines(on, float(strength));
  std::printf("morvathen: Scanlines %s\n", on ? "on" : "off");
  host_osd_push(on ? "Scanlines on" : "Scanlines off", 1200);
}

/* The lid opens at the machine's next safe point. Not in a netplay match:
   one seat's drive alone would fork the seats. */
void reinsert_disc() {
  if (psx_netplay_active()) {
    std::printf("morvathen: CD reinsert refused: a netplay match is running\n");
    host_osd_push("CD reinsert is off in netplay", 1500);
    return;
  }
  std::printf("[DEBUG] Forzando reinserci\xC3\xB3n de CD...\n");
  // The on-screen note appears only when the request reports success.
  if (cdrom_disc_reinsert_request()) host_osd_push("CD reinsert", 1500);
}

/* The hotkeys in their order of precedence; the first match acts. False
   when the key ended the netplay session (nothing more is handled). */
bool key_down(const HostEvent &e) {
  // Outside a match Escape goes on to the hotkey tests like any other key.
  if (e.key == HOST_KEY_ESCAPE && psx_netplay_active()) {
    netplay_soft_exit("netplay_escape");
    return false;
  }
  if (is(HOTKEY_REWIND, e)) {
    // Auto-repeat is ignored but the key still counts as handled: holding it toggles once, and the
    // repeats do not fall through to a later hotkey.
    if (!e.repeat) psx_rewind_toggle();
    return true;
  }
  if (is(HOTKEY_SAVE_STATE_MENU, e)) {
    if (!e.repeat) savestate_menu_toggle(e.keycode);
    return true;
  }
  if (e.key == HOST_KEY_C && (e.mods & HOST_MOD_CTRL)) {
    reinsert_disc();
    return true;
  }
  if (is(HOTKEY_TURBO_TOGGLE, e)) {
    if (!e.repeat) fast_forward_toggle_flip();
    return true;
  }
  if (is(HOTKEY_DISPLAY_PERF, e)) {
    if (!e.repeat) fps_telemetry_toggle();
    return true;
  }
  if (is(HOTKEY_SCANLINES, e)) {
    if (!e.repeat) toggle_scanlines();
    return true;
  }
  if (is(HOTKEY_VOLUME_UP, e)) {
    // There is no repeat test here, so holding the key keeps moving the volume in steps of 5.
    host_volume_adjust(5);
    return true;
  }
  if (is(HOTKEY_VOLUME_DOWN, e)) {
    host_volume_adjust(-5);
    return true;
  }
  // F11 works whatever the key map says. A key that matches nothing also returns true, so the
  // caller still records it as held.
  if ((is(HOTKEY_FULLSCREEN, e) || e.key == HOST_KEY_F11) && !e.repeat) toggle_fullscreen();
  return true;
}

void gamepad_removed(int id) {
  // Done before the player check, so a pad that no player holds is forgotten too.
  pad_sampling_forget_gamepad(id);
  bool held = false;
  for (const PlayerInput &p : g_players) held = held || (p.gamepad && p.instance_id == id);
  // Removing a pad that no player holds leaves the players' devices as they are.
  if (!held) return;
  close_player_gamepads();
  refresh_player_devices();
}

}  // namespace

extern "C" void host_events_drain(void) {
  HostEvent e;
  // A menu that opens takes the events that follow.
  while (!savestate_menu_is_open() && !psx_rewind_is_open() && host_poll_event(&e)) {
    if (e.type == HOST_EVENT_QUIT) {
      if (!psx_netplay_active()) host_orderly_exit("sdl_window_close");
      netplay_soft_exit("sdl_window_close");
      return;
    }
    // Runs before the key is recorded, so the Escape that ends a netplay session is not noted as
    // held and the rest of the queue waits.
    if (e.type == HOST_EVENT_KEY_DOWN && !key_down(e)) return;
    // Handled hotkeys are recorded too. Releases must reach this call, or the key would stay held.
    if (e.type == HOST_EVENT_KEY_DOWN || e.type == HOST_EVENT_KEY_UP)
      host_keys_note_key(e.scancode, e.type == HOST_EVENT_KEY_DOWN);
    if (e.type == HOST_EVENT_PAD_ADDED) refresh_player_devices();
    if (e.type == HOST_EVENT_PAD_REMOVED) gamepad_removed(e.pad);
    if (e.type == HOST_EVENT_MOUSE_DOWN || e.type == HOST_EVENT_MOUSE_UP)
      host_keys_note_mouse(e.button, e.type == HOST_EVENT_MOUSE_DOWN);
  }
  // These calls run even when an open menu kept the loop from taking a single event.
  modal_menus_poll_pad_toggles();
  psx_rewind_note_frame();
  psx_rewind_present_tick((uint32_t)host_ticks_ms());
}

extern "C" void host_events_catch_up_held(void) {
  // Both updates come before the peek so that it sees the newest input.
  host_gamepad_update();
  host_pump_events();
  HostEvent pending[64];
  // Looks at 64 events at most. They are applied in queue order, so a press followed by a release
  // of the same key ends as released.
  const int n = host_peek_events(pending, 64);
  for (int i = 0; i < n; i++) {
    const HostEvent &e = pending[i];
    if (e.type == HOST_EVENT_KEY_DOWN || e.type == HOST_EVENT_KEY_UP)
      host_keys_note_key(e.scancode, e.type == HOST_EVENT_KEY_DOWN);
    if (e.type == HOST_EVENT_MOUSE_DOWN || e.type == HOST_EVENT_MOUSE_UP)
      host_keys_note_mouse(e.button, e.type == HOST_EVENT_MOUSE_DOWN);
  }
}

#include "frontend/modal_menus.h"

#include <cstdio>

#include "core/psx_netplay_hooks.h"
#include "input/controller_map.h"
#include "input/host_keymap.h"
#include "frontend/hotkey_pad.h"
#include "frontend/host_osd.h"
#include "input/key_state.h"
#include "frontend/pad_sampling.h"
#include "frontend/player_input.h"
#include "frontend/presenter.h"
#include "util/psx_log.h"
#include "util/quit_signals.h"
#include "frontend/runtime_shutdown.h"
#include "input/sdl_gamepad.h"
#include "frontend/sdl_host.h"
#include "netplay/psx_netplay.h"
#include "snapshots/psx_rewind.h"
#include "snapshots/psx_savestate_menu.h"
#include "snapshots/savestate_requests.h"
#include "snapshots/savestate_slots.h"

namespace {

constexpr int kMenuClosedMs = 800;
// SDL keycodes of the menu's keys.
constexpr int kEscape = 27, kBackspace = 8, kReturn = 13, kSpace = 32, kKeyS = 's', kKeyL = 'l';
constexpr int kRight = 0x4000004F, kLeft = 0x40000050, kDown = 0x40000051, kUp = 0x40000052;
// Scancodes of the rewind browser's keys.
constexpr int kScRight = 79, kScLeft = 80, kScReturn = 40, kScSpace = 44, kScEscape = 41, kScBackspace = 42;

int s_open_key;              // the key that opened the menu while it stays held
bool s_ignore_toggle_release;  // the gamepad binding that opened it is still held
bool s_prev_menu_pad, s_prev_rewind_pad;
struct PadNav {
  bool load, save, cancel, toggle;
  int held_dir;
  uint32_t last_step_ms;
} s_nav;

uint32_t now_ms() {
  return (uint32_t)host_ticks_ms();
}

void close_menu(bool message) {
  psx_savestate_menu_close();
  if (message) host_osd_push("Save states closed", kMenuClosedMs);
}

void select_slot(int slot) {
  psx_savestate_menu_move(slot - psx_savestate_menu_selected());
}

/* In a match the host saves and loads for every seat at once and a guest is
   told so; otherwise the request is this machine's. Non-zero when accepted. */
int request(bool save, int slot) {
  if (psx_netplay_active() && !psx_netplay_is_host()) {
    host_osd_push("Save states are host-only in netplay", 1500);
    return 0;
  }
  if (const int handled = save ? psx_netplay_request_save(slot) : psx_netplay_request_load(slot)) return handled;
  return save ? savestate_request_save(slot) : savestate_request_load(slot);
}

void submit(bool save) {
  const int slot = psx_savestate_menu_selected();
  if (!save && !savestate_slot_exists(slot)) {
    char text[64];
    std::snprintf(text, sizeof text, "Slot %d is empty", slot + 1);
    host_osd_push(text, 1200);
    return;
  }
  if (!save) pad_input_guard_arm(now_ms());
  if (request(save, slot) && psx_savestate_menu_is_open()) psx_savestate_menu_close();
}

/* "1" to "9" slots 0 to 8, "0" slot 9, "-" slot 10, "=" slot 11. */
int slot_of_key(int keycode) {
  if (keycode >= '1' && keycode <= '9') return keycode - '1';
  if (keycode == '0') return 9;
  if (keycode == '-') return 10;
  if (keycode == '=') return 11;
  return -1;
}

void menu_key(const HostEvent &e) {
  if (e.repeat || (s_open_key && e.keycode == s_open_key)) return;
  if (const int slot = slot_of_key(e.keycode); slot >= 0) return select_slot(slot);
  if (host_keymap_match_event(HOTKEY_SAVE_STATE_MENU, e.keycode, e.scancode, e.modstate) || e.keycode == kEscape ||
      e.keycode == kBackspace)
    return close_menu(true);
  if (e.keycode == kLeft || e.keycode == kUp) {
    return psx_savestate_menu_move(-1);
  }
  if (e.keycode == kRight || e.keycode == kDown) {
    return psx_savestate_menu_move(1);
  }
  if (e.keycode == kReturn || e.keycode == kSpace) return submit((e.modstate & HOTKEY_MOD_SHIFT) != 0);
  if (e.keycode == kKeyS) return submit(true);
  if (e.keycode == kKeyL) return submit(false);
}

/* SIGINT and SIGTERM end the run in order inside a modal loop too. */
void modal_quit_check() {
  if (const char *origin = quit_signal_pending()) host_orderly_exit(origin);
}

/* Hot-plug and quit inside a modal loop; true when the event was one. */
bool modal_common(const HostEvent &e) {
  if (e.type == HOST_EVENT_QUIT) host_orderly_exit("sdl_window_close");
  if (e.type == HOST_EVENT_PAD_ADDED) refresh_player_devices();
  if (e.type == HOST_EVENT_PAD_REMOVED) {
    pad_sampling_forget_gamepad(e.pad);
    close_player_gamepads();
    refresh_player_devices();
  }
  if (e.type == HOST_EVENT_KEY_DOWN || e.type == HOST_EVENT_KEY_UP)
    host_keys_note_key(e.scancode, e.type == HOST_EVENT_KEY_DOWN);
  return e.type != HOST_EVENT_KEY_DOWN && e.type != HOST_EVENT_KEY_UP;
}

bool stick_x(HostGamepad *pad, bool positive) {
  const int v = host_gamepad_axis(pad, 0);
  return positive ? v > 16000 : v < -16000;
}

void menu_pad() {
  HostGamepad *pad = g_players[0].gamepad;
  const bool prev = host_gamepad_button(pad, 13) || host_gamepad_button(pad, 11) || stick_x(pad, false);
  const bool next = host_gamepad_button(pad, 14) || host_gamepad_button(pad, 12) || stick_x(pad, true);
  const bool load = host_gamepad_button(pad, 0), save = host_gamepad_button(pad, 2);
  const bool cancel = host_gamepad_button(pad, 1);
  const bool toggle = hotkey_pad_binding_down(g_hotkey_pad_save_state_menu) != 0;
  bool closing = false;
  if (s_ignore_toggle_release) {
    if (!toggle) s_ignore_toggle_release = false;
  } else if (toggle && !s_nav.toggle) {
    closing = true;
  }
  if (load && !s_nav.load) submit(false);
  if (psx_savestate_menu_is_open() && save && !s_nav.save) submit(true);
  if (psx_savestate_menu_is_open() && ((cancel && !s_nav.cancel) || closing)) close_menu(true);
  const int dir = next ? 1 : prev ? -1 : 0;
  const uint32_t now = now_ms();
  if (psx_savestate_menu_is_open() && dir && (dir != s_nav.held_dir || now - s_nav.last_step_ms > 159)) {
    psx_savestate_menu_move(dir);
    s_nav.last_step_ms = now;
  }
  s_nav.held_dir = dir;
  s_nav.load = load;
  s_nav.save = save;
  s_nav.cancel = cancel;
  s_nav.toggle = toggle;
}

/* A modal loop holds the machine; in a match the session is still pumped,
   so the peers keep hearing from this seat and do not give it up. */
void idle_wait() {
  if (!psx_netplay_active()) return host_delay_ms(8);
  psx_netplay_pump();
  psx_netplay_wait_recv(8);
}

void rewind_loop() {
  while (psx_rewind_is_open()) {
    modal_quit_check();
    HostEvent e;
    while (host_poll_event(&e)) {
      if (modal_common(e)) continue;
      if (e.type == HOST_EVENT_KEY_DOWN && !e.repeat &&
          host_keymap_match_event(HOTKEY_REWIND, e.keycode, e.scancode, e.modstate))
        psx_rewind_toggle();
    }
    if (!psx_rewind_is_open()) break;
    const uint8_t *keys = host_keys_state();
    bool left = keys[kScLeft], right = keys[kScRight];
    bool accept = keys[kScReturn] || keys[kScSpace], cancel = keys[kScEscape] || keys[kScBackspace];
    const PlayerInput &p1 = g_players[0];
    const uint16_t word = p1.source == INPUT_SOURCE_GAMEPAD
                              ? controller_pad_buttons(controller_map_for(p1), p1.gamepad, true, p1.deadzone)
                              : psx_keybinds_pad_word(keys, 1);
    left = left || !(word & 0x0080);
    right = right || !(word & 0x0020);
    accept = accept || !(word & 0x4000);
    cancel = cancel || !(word & 0x2000) || !(word & 0x0001) || !(word & 0x0004);
    if (HostGamepad *pad = p1.gamepad) {
      left = left || host_gamepad_button(pad, 13) || stick_x(pad, false);
      right = right || host_gamepad_button(pad, 14) || stick_x(pad, true);
      accept = accept || host_gamepad_button(pad, 0);
      cancel = cancel || host_gamepad_button(pad, 1) || host_gamepad_button(pad, 4) || host_gamepad_button(pad, 8);
    }
    psx_rewind_nav_held(left, right, accept, cancel, now_ms());
    psx_rewind_present_tick(now_ms());
    present_hold();
    idle_wait();
  }
}

void menu_loop() {
  s_nav = PadNav{};
  s_nav.toggle = true;
  bool shown = false;
  while (psx_savestate_menu_is_open()) {
    modal_quit_check();
    HostEvent e;
    while (psx_savestate_menu_is_open() && host_poll_event(&e)) {
      if (modal_common(e)) continue;
      if (e.type == HOST_EVENT_KEY_UP && e.keycode == s_open_key) s_open_key = 0;
      if (e.type == HOST_EVENT_KEY_DOWN) menu_key(e);
    }
    if (psx_savestate_menu_is_open()) menu_pad();
    present_hold();
    if (!shown && psx_savestate_menu_is_open()) psx_log(PSX_LOG_INFO, "savestate: menu shown\n");
    shown = true;
    idle_wait();
  }
}

}  // namespace

void savestate_menu_toggle(int keycode) {
  if (psx_rewind_is_open()) return;
  if (psx_savestate_menu_is_open()) return close_menu(true);
  s_open_key = keycode;
  s_ignore_toggle_release = true;
  psx_savestate_menu_open();
}

int savestate_menu_is_open() {
  return psx_savestate_menu_is_open();
}

void modal_menus_poll_pad_toggles() {
  const bool menu = hotkey_pad_binding_down(g_hotkey_pad_save_state_menu) != 0;
  const bool rewind = hotkey_pad_binding_down(g_hotkey_pad_rewind) != 0;
  if (menu && !s_prev_menu_pad && !psx_rewind_is_open()) savestate_menu_toggle(0);
  if (rewind && !s_prev_rewind_pad && !psx_rewind_is_open()) psx_rewind_toggle();
  s_prev_menu_pad = menu;
  s_prev_rewind_pad = rewind;
}

void modal_menus_run() {
  const bool was_open = psx_savestate_menu_is_open() || psx_rewind_is_open();
  if (psx_savestate_menu_is_open()) menu_loop();
  if (psx_rewind_is_open()) rewind_loop();
  if (was_open) pad_input_guard_arm(now_ms());
}

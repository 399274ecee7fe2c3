/* The host's keyboard shortcuts from the [KeyMap] section of "config.ini"
   (written by the launcher; built-in keys for every action not named
   there), the tests the event handling applies to key-downs and held keys,
   the short labels the menus show, and player 1's gamepad hotkey codes.
   Main thread only. */
#ifndef MORV_INPUT_HOST_KEYMAP_H
#define MORV_INPUT_HOST_KEYMAP_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  HOTKEY_FULLSCREEN = 0,
  HOTKEY_TURBO,
  HOTKEY_VOLUME_UP,
  HOTKEY_VOLUME_DOWN,
  HOTKEY_DISPLAY_PERF,
  HOTKEY_REWIND,
  HOTKEY_SAVE_STATE_MENU,
  HOTKEY_SCANLINES,
  HOTKEY_TURBO_TOGGLE,
  HOTKEY_ACTIONS
};
#define HOTKEY_MAX_BINDINGS 4
/* Modifier masks of a binding (either side's key). */
#define HOTKEY_MOD_SHIFT 0x0003
#define HOTKEY_MOD_CTRL 0x00C0
#define HOTKEY_MOD_ALT 0x0300

typedef struct HotkeyBinding {
  int32_t keycode;  /* SDL keycode */
  int32_t scancode; /* SDL scancode, 0 when SDL has none for the name */
  int32_t mods;     /* HOTKEY_MOD_* */
} HotkeyBinding;

typedef struct HotkeyAction {
  HotkeyBinding bindings[HOTKEY_MAX_BINDINGS];
  int32_t count;
  int32_t unbound; /* the file named the action without a usable key */
} HotkeyAction;

/* Gamepad hotkey codes of player 1: 0 unbound; 1 to 26 back + button
   (code - 1); 100 to 111 back + axis (code - 100) / 2 past 16000, odd
   positive, even negative; above 1000 a chord of the buttons in the bits
   of code - 1000. */
extern int g_hotkey_pad_fast_forward;        /* 1528: back + left shoulder */
extern int g_hotkey_pad_save_state_menu;     /* 2040: back + right shoulder */
extern int g_hotkey_pad_rewind;              /* 1272: back + right stick click */
extern int g_hotkey_pad_fast_forward_toggle; /* 0 */

/* Clears every action, reads [KeyMap] of `path` (none: NULL), then gives
   the built-in keys to every action with none and not unbound. */
void host_keymap_load(const char *path);
const HotkeyAction *host_keymap_action(int action);
/* A key-down event (scancode below 1: the keycode alone decides). */
int host_keymap_match_event(int action, int keycode, int scancode, int modstate);
int host_keymap_match(int action, int keycode, int modstate);
/* A key of the action held in a scancode-indexed state array. */
int host_keymap_down(int action, const uint8_t *keyboard_state, int modstate);
/* The first binding as "Ctrl+Alt+Shift+KEY"; returns `buffer` ("" for no
   buffer). */
const char *host_keymap_label(int action, char *buffer, size_t size);

#ifdef __cplusplus
}
#endif

#endif

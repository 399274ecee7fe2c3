/* The save-state menu and the rewind browser as the running window shows
   them: opened by their hotkeys (keyboard or player 1's gamepad), they hold
   the guest inside the VBlank routine, re-presenting the held frame with
   the on-screen display over it and reading keys and pads until they
   close; the pads then read released for a moment. Main thread only. */
#ifndef MORV_FRONTEND_MODAL_MENUS_H
#define MORV_FRONTEND_MODAL_MENUS_H

// The save-state menu hotkey pressed (`keycode` 0: a gamepad binding):
// opens the menu, or closes it ("Save states closed").
void savestate_menu_toggle(int keycode);
int savestate_menu_is_open();
// The gamepad bindings of the menu and rewind, edge-detected per frame.
void modal_menus_poll_pad_toggles();
// Runs the menu loop while the menu is open, then the rewind loop while
// rewind is open. Returns at once when neither is.
void modal_menus_run();

#endif

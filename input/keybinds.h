/* Keyboard and mouse bindings of the pad's 24 controls for players 1 to 5:
   a primary and an alternative binding each, from "keybinds.ini" (written
   with the defaults when missing). Binding codes: 0 unbound, 1 to 511 an SDL
   scancode, 513 to 517 mouse buttons 1 to 5. Lines the loader cannot use are
   reported on standard error and left in the file. Main thread only. */
#ifndef MORV_INPUT_KEYBINDS_H
#define MORV_INPUT_KEYBINDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_KEYBINDS_PLAYERS 5
#define PSX_KEYBINDS_CONTROLS 24

/* Loads "keybinds.ini" of `dir` over the current tables, or writes it from
   them when it cannot be read. */
void psx_keybinds_init(const char *dir);
/* The path of the last init ("" before). */
const char *psx_keybinds_path(void);

int psx_keybinds_button_count(void);
/* Control i's file key and label; "?" outside 0..23. */
const char *psx_keybinds_button_name(int i);
const char *psx_keybinds_button_label(int i);
/* Binding codes; 0 for a player outside 1..5 or a control outside 0..23. */
int psx_keybinds_get_button(int player, int control);
int psx_keybinds_get_button_alt(int player, int control);
/* The primary bindings of players 1 to 5, for reading. */
const int (*psx_keybinds_get(void))[PSX_KEYBINDS_CONTROLS];
/* Binds `code` (0 unbinds) as the control's primary or alternative binding;
   the same code in the control's other slot is cleared, other controls keep
   theirs (a key may press two controls). Nothing for a player outside 1..5
   or a control outside 0..23. */
void psx_keybinds_set_button(int player, int control, int code);
void psx_keybinds_set_button_alt(int player, int control, int code);
/* Writes the tables to the file of the last init ("keybinds.ini" in the
   working directory before one); edits write nothing by themselves. */
void psx_keybinds_save(void);
/* The player's primary row back to the defaults, no alternatives. */
void psx_keybinds_reset_player(int player);

/* Queries over a held-key array indexed by scancode (mouse buttons come
   from the held-input state). The active-low button word; 0xFFFF for
   another player or without a state. */
uint16_t psx_keybinds_pad_word(const uint8_t *keyboard_state, int player);
/* Overwrites the stick bytes (lx, ly, rx, ry) of held stick directions:
   left/up 0, right/down 0xFF, right and down winning. */
void psx_keybinds_sticks(const uint8_t *keyboard_state, int player, uint8_t *sticks);
/* 1 while up, down, left or right is held. */
int psx_keybinds_dpad_active(const uint8_t *keyboard_state, int player);

#ifdef __cplusplus
}
#endif

#endif

/* The two-player keyboard store the other console profiles without a store
   of their own use (the SNES profile among them): sixteen buttons (a, b, x,
   y, l, r, start, select, up, down, left, right, l2, r2, l3, r3) per player
   in "keybinds.ini". The table holds the defaults from process start; a
   load overwrites the entries the file names. Player 2 is `player` 2, any
   other value player 1. Key codes are SDL scancodes, 0 unbound. */
#ifndef MORV_LAUNCHER_TWO_PLAYER_KEYBINDS_H
#define MORV_LAUNCHER_TWO_PLAYER_KEYBINDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The file is "keybinds.ini" beside `path_hint` when the hint names a
   folder, else in the working directory; a missing file is written from
   the table. */
void pelmoraui_keybinds_init(const char *path_hint);
/* The table: two players of sixteen codes, player 1 first. */
int32_t (*pelmoraui_keybinds_get(void))[16];
int pelmoraui_keybinds_button_count(void);
/* "?" outside 0-15. */
const char *pelmoraui_keybinds_button_name(int index);
int pelmoraui_keybinds_get_button(int player, int index);
/* Neither writes the file; pelmoraui_keybinds_save does. */
void pelmoraui_keybinds_set_button(int player, int index, int code);
void pelmoraui_keybinds_reset_player(int player);
void pelmoraui_keybinds_save(void);
/* The held buttons of a player from a keyboard state indexed by scancode:
   bit 0 r, 1 l, 2 x, 3 a, 4 right, 5 left, 6 down, 7 up, 8 start, 9 select,
   10 y, 11 b. */
uint16_t pelmoraui_keybinds_read_player(const uint8_t *keys, int player);

#ifdef __cplusplus
}
#endif

#endif

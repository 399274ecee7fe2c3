/* The SNES profile's gamepad bindings in its "config.ini" (null or empty
   path: that name): one [GamepadMap] line a player ("Controls", player 2
   "ControlsP2") of twelve button tokens joined by ", " in the order up,
   down, left, right, select, start, A, B, X, Y, L, R, and a profile section
   "Controller.<GUID>" per pad ("Controls", "Name", "NameCustom",
   "Deadzone"). Lines are written through the shared INI key writer, so the
   rest of the file stays. Players 0 and 1. */
#ifndef MORV_LAUNCHER_SNES_GAMEPAD_MAP_H
#define MORV_LAUNCHER_SNES_GAMEPAD_MAP_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { SNES_GAMEPAD_POSITIONS = 12, SNES_GAMEPAD_TOKEN = 48 };
typedef char SnesGamepadOrder[SNES_GAMEPAD_POSITIONS][SNES_GAMEPAD_TOKEN];

/* The default tokens, as a reset writes them. */
void snes_gamepad_default_order(SnesGamepadOrder order);
/* The player's line over the defaults (DpadUp, DpadDown, DpadLeft,
   DpadRight, Back, Start, B, A, Y, X, Lb, Rb): positions without a token
   keep theirs. */
void snes_gamepad_read_config_order(const char *config_path, int player, SnesGamepadOrder order);
/* The twelve tokens joined by ", " (at most 767 characters). */
void snes_gamepad_order_text(const SnesGamepadOrder order, char *out, size_t size);
/* 1 when the line was written. */
int snes_gamepad_write_config_order(const char *config_path, int player, const SnesGamepadOrder order);
/* The position of a controller-page control (up, down, left, right, A, B,
   X, Y, L, R, Start, Select), -1 outside 0-11. */
int snes_gamepad_position_of_control(int control);
/* The token of an SDL gamepad input: kind 1 button 0-14, kind 2 the
   trigger axes 4 and 5 (direction 0 or more) as "L2" and "R2", kind 0 the
   empty token; null for anything else. */
const char *snes_gamepad_token(int kind, int code, int direction);
/* A token as the controller page shows it ("D-Pad Up", "L1", "(unbound)"). */
void snes_gamepad_label(const char *token, char *out, size_t size);
/* The profile section's value of `key` (keys and the section name in any
   case); 1 when it is not empty. */
int snes_profile_get(const char *config_path, const char *guid, const char *key, char *out, size_t size);
/* One key of the pad's profile section. */
int snes_profile_set(const char *config_path, const char *guid, const char *key, const char *value);

#ifdef __cplusplus
}
#endif

#endif

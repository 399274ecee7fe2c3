/* Gamepads over SDL2's GameController API, the front end's only door to
   them. Joysticks are named by their place in SDL's current list (0 up) or
   by an id that stays with the device while it is attached: SDL's instance
   id plus one, so that 0 never names a device (as SDL3's ids). Button and
   axis numbers are SDL's gamepad numbers (0 south ... 14 D-pad right; axes
   0 left X, 1 left Y, 2 right X, 3 right Y, 4 and 5 the triggers). Main
   thread only. */
#ifndef MORV_INPUT_SDL_GAMEPAD_H
#define MORV_INPUT_SDL_GAMEPAD_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HOST_GAMEPAD_BUTTONS 26
#define HOST_GAMEPAD_AXES 6

typedef struct HostGamepad HostGamepad;

/* Starts SDL's gamepad subsystem (and its hot-plug events); 0, or -1. */
int host_gamepad_init(void);
void host_gamepad_quit(void);
/* Reads every open gamepad's buttons and axes now. */
void host_gamepad_update(void);

int host_joystick_count(void);
/* The id at place n; 0 outside the list. */
int host_joystick_id_at(int n);
int host_joystick_is_gamepad(int n);
/* SDL's GUID text (lower case) of place n; "" outside the list. */
void host_joystick_guid_at(int n, char *buf, size_t cap);

/* Opens the gamepad at place n (SDL counts the opens); NULL on failure. */
HostGamepad *host_gamepad_open(int n);
void host_gamepad_close(HostGamepad *pad);
/* The device's id; -1 for NULL. */
int host_gamepad_id(HostGamepad *pad);
/* SDL's name, NULL when it has none. */
const char *host_gamepad_name(HostGamepad *pad);
void host_gamepad_guid(HostGamepad *pad, char *buf, size_t cap);
/* 1 while the button is down; 0 for NULL or an unknown button. */
int host_gamepad_button(HostGamepad *pad, int button);
/* Signed 16-bit axis value (triggers 0 to 32767); 0 for NULL. */
int host_gamepad_axis(HostGamepad *pad, int axis);
/* Motor strengths 0 to 0xFFFF for `ms`; 0 when the device took it. */
int host_gamepad_rumble(HostGamepad *pad, uint16_t low, uint16_t high, uint32_t ms);
/* Why the last gamepad call failed (SDL's text). */
const char *host_gamepad_error(void);

/* SDL's gamepad button and axis names ("a", "leftx", ...); -1 unknown. */
int host_gamepad_button_from_name(const char *name);
int host_gamepad_axis_from_name(const char *name);

#ifdef __cplusplus
}
#endif

#endif

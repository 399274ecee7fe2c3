// SDL2 gamepads behind the front end's gamepad calls. SDL3's SDL_Gamepad
// calls map one to one onto SDL_GameController; SDL2's instance ids start at
// 0, so the host ids add one.
#include "input/sdl_gamepad.h"

#include <SDL.h>

#include <cstdio>

// Holds one open SDL controller: made by host_gamepad_open, owned by its caller and freed by
// host_gamepad_close.
struct HostGamepad {
  SDL_GameController *controller;
};

namespace {

// SDL counts subsystem starts, so this flag keeps repeated inits to one start and lets quit stop
// only what was started.
bool s_up;

SDL_GameController *ctl(HostGamepad *pad) {
  return pad ? pad->controller : nullptr;
}

void guid_text(SDL_JoystickGUID guid, char *buf, size_t cap) {
  if (!buf || !cap) return;
  // Room for 32 hex digits and the NUL. A smaller `buf` gets a cut but terminated text: `cap` 8
  // leaves 7 digits.
  char text[33];
  SDL_JoystickGetGUIDString(guid, text, sizeof text);
  std::snprintf(buf, cap, "%s", text);
}

}  // namespace

extern "C" {

int host_gamepad_init(void) {
  if (s_up) return 0;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) return -1;
  s_up = true;
  return 0;
}

void host_gamepad_quit(void) {
  if (s_up) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  s_up = false;
}

void host_gamepad_update(void) {
  if (s_up) SDL_GameControllerUpdate();
}

int host_joystick_count(void) {
  // 0 until init has run, so the place checks below fail and pass no place on to SDL; a negative
  // error result also ends as 0.
  const int n = s_up ? SDL_NumJoysticks() : 0;
  return n > 0 ? n : 0;
}

int host_joystick_id_at(int n) {
  if (n < 0 || n >= host_joystick_count()) return 0;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(n);
  // SDL's instance 0 becomes 1, and its error value -1 becomes 0, no device.
  return id < 0 ? 0 : id + 1;
}

int host_joystick_is_gamepad(int n) {
  return n >= 0 && n < host_joystick_count() && SDL_IsGameController(n) ? 1 : 0;
}

void host_joystick_guid_at(int n, char *buf, size_t cap) {
  // Emptied first, so that a place outside the list leaves "" and not the buffer's old content.
  if (buf && cap) buf[0] = 0;
  if (n >= 0 && n < host_joystick_count()) guid_text(SDL_JoystickGetDeviceGUID(n), buf, cap);
}

HostGamepad *host_gamepad_open(int n) {
  if (n < 0 || n >= host_joystick_count()) return nullptr;
  SDL_GameController *c = SDL_GameControllerOpen(n);
  if (!c) return nullptr;
  return new HostGamepad{c};
}

void host_gamepad_close(HostGamepad *pad) {
  if (!pad) return;
  // Must come before the delete, as the SDL handle is read from `pad`.
  SDL_GameControllerClose(pad->controller);
  delete pad;
}

int host_gamepad_id(HostGamepad *pad) {
  SDL_Joystick *j = ctl(pad) ? SDL_GameControllerGetJoystick(pad->controller) : nullptr;
  const SDL_JoystickID id = j ? SDL_JoystickInstanceID(j) : -1;
  // The same plus one as in host_joystick_id_at, so the ids of a listed and an opened device
  // match; failure is -1 here, not 0.
  return id < 0 ? -1 : id + 1;
}

const char *host_gamepad_name(HostGamepad *pad) {
  return ctl(pad) ? SDL_GameControllerName(pad->controller) : nullptr;
}

void host_gamepad_guid(HostGamepad *pad, char *buf, size_t cap) {
  if (buf && cap) buf[0] = 0;
  SDL_Joystick *j = ctl(pad) ? SDL_GameControllerGetJoystick(pad->controller) : nullptr;
  if (j) guid_text(SDL_JoystickGetGUID(j), buf, cap);
}

int host_gamepad_button(HostGamepad *pad, int button) {
  // The bound is SDL's own button count, so a number that SDL2 lacks reads as not pressed.
  if (!ctl(pad) || button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return 0;
  return SDL_GameControllerGetButton(pad->controller, (SDL_GameControllerButton)button) ? 1 : 0;
}

int host_gamepad_axis(HostGamepad *pad, int axis) {
  if (!ctl(pad) || axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return 0;
  return SDL_GameControllerGetAxis(pad->controller, (SDL_GameControllerAxis)axis);
}

int host_gamepad_rumble(HostGamepad *pad, uint16_t low, uint16_t high, uint32_t ms) {
  // A NULL pad and a device that refuses the rumble both give -1.
  return ctl(pad) && SDL_GameControllerRumble(pad->controller, low, high, ms) == 0 ? 0 : -1;
}

const char *host_gamepad_error(void) {
  return SDL_GetError();
}

int host_gamepad_button_from_name(const char *name) {
  const SDL_GameControllerButton b = name ? SDL_GameControllerGetButtonFromString(name) : SDL_CONTROLLER_BUTTON_INVALID;
  return b == SDL_CONTROLLER_BUTTON_INVALID ? -1 : (int)b;
}

int host_gamepad_axis_from_name(const char *name) {
  const SDL_GameControllerAxis a = name ? SDL_GameControllerGetAxisFromString(name) : SDL_CONTROLLER_AXIS_INVALID;
  return a == SDL_CONTROLLER_AXIS_INVALID ? -1 : (int)a;
}

}  // extern "C"

/*
 * Plugs one virtual SDL joystick and sets its buttons and axes from script arguments, so captures
 * can be driven without hardware. The plug has to come first: the setters find the pad through
 * g_pad_id and only log a line when there is none. A malformed argument is dropped before the pad
 * is looked up.
 */
#include "launcher/window/launcher_debug_pad.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "util/psx_log.h"

namespace {

constexpr int kButtons = 15, kAxes = 6;

/* The pad's instance id, -1 before it is plugged. Its joystick stays open
   (the virtual device's state is set through it) until SDL closes every
   joystick at its end, after which the id finds none. */
SDL_JoystickID g_pad_id = -1;

SDL_Joystick *plugged() {
  return g_pad_id >= 0 ? SDL_JoystickFromInstanceID(g_pad_id) : nullptr;
}

/* "name,value" split; false when either part is missing. */
bool name_and_value(const char *arg, char *name, size_t cap, int *value) {
  const char *comma = std::strchr(arg, ',');
  // The name must leave room for its terminator: a 32-byte buffer takes 31 characters.
  if (!comma || (size_t)(comma - arg) >= cap) return false;
  std::memcpy(name, arg, (size_t)(comma - arg));
  name[comma - arg] = '\0';
  return std::sscanf(comma + 1, "%d", value) == 1;
}

SDL_Joystick *pad_for(const char *cmd, const char *arg) {
  SDL_Joystick *pad = plugged();
  if (!pad) psx_log(PSX_LOG_INFO, "[dbg] %s%s: no pad plugged\n", cmd, arg);
  return pad;
}

}  // namespace

extern "C" {

void launcher_debug_pad_plug(void) {
  if (plugged()) return;
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, kAxes, kButtons, 0);
  SDL_Joystick *pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
  // The error text is read before the detach, which may replace it. Detaching keeps a failed open
  // from leaving a device behind.
  if (!pad) {
    psx_log(PSX_LOG_ERROR, "[dbg] pad FAILED: %s\n", SDL_GetError());
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    return;
  }
  g_pad_id = SDL_JoystickInstanceID(pad);
  // SDL maps a trigger from the full axis range, so an axis at 0 would read as about 16384, half
  // pressed, and already pass the 16000 at which a pad counts as held.
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  char guid[33];
  SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(pad), guid, sizeof guid);
  psx_log(PSX_LOG_INFO, "[dbg] pad plugged: %s\n", guid);
}

void launcher_debug_pad_button(const char *arg) {
  char name[32];
  int value = 0;
  SDL_Joystick *pad = name_and_value(arg, name, sizeof name, &value) ? pad_for("padbtn:", arg) : nullptr;
  if (!pad) return;
  const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name);
  // The device has buttons 0 to 14, while SDL also knows names beyond those, such as misc1.
  if (b == SDL_CONTROLLER_BUTTON_INVALID || b >= kButtons) {
    psx_log(PSX_LOG_ERROR, "[dbg] unknown pad button: %s\n", name);
    return;
  }
  SDL_JoystickSetVirtualButton(pad, b, value ? SDL_PRESSED : SDL_RELEASED);
}

void launcher_debug_pad_axis(const char *arg) {
  char name[32];
  int value = 0;
  SDL_Joystick *pad = name_and_value(arg, name, sizeof name, &value) ? pad_for("padaxis:", arg) : nullptr;
  if (!pad) return;
  const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name);
  if (a == SDL_CONTROLLER_AXIS_INVALID) {
    psx_log(PSX_LOG_ERROR, "[dbg] unknown pad axis: %s\n", name);
    return;
  }
  // Clamped before the cast: 40000 becomes 32767 instead of wrapping to -25536.
  SDL_JoystickSetVirtualAxis(pad, a, (Sint16)(value < -32768 ? -32768 : value > 32767 ? 32767 : value));
}

}  // extern "C"

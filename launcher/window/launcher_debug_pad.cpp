#include "launcher/window/launcher_debug_pad.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kButtons = 15, kAxes = 6;

SDL_Joystick *g_pad; /* kept open: the virtual device's state is set through it */

/* "name,value" split; false when either part is missing. */
bool name_and_value(const char *arg, char *name, size_t cap, int *value) {
  const char *comma = std::strchr(arg, ',');
  if (!comma || (size_t)(comma - arg) >= cap) return false;
  std::memcpy(name, arg, (size_t)(comma - arg));
  name[comma - arg] = '\0';
  return std::sscanf(comma + 1, "%d", value) == 1;
}

bool pad_ready(const char *cmd, const char *arg) {
  if (g_pad) return true;
  std::fprintf(stderr, "[dbg] %s%s: no pad plugged\n", cmd, arg);
  return false;
}

}  // namespace

extern "C" {

void launcher_debug_pad_plug(void) {
  if (g_pad) return;
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, kAxes, kButtons, 0);
  if (index >= 0) g_pad = SDL_JoystickOpen(index);
  if (!g_pad) {
    std::fprintf(stderr, "[dbg] pad FAILED: %s\n", SDL_GetError());
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    return;
  }
  SDL_JoystickSetVirtualAxis(g_pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
  SDL_JoystickSetVirtualAxis(g_pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  char guid[33];
  SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(g_pad), guid, sizeof guid);
  std::fprintf(stderr, "[dbg] pad plugged: %s\n", guid);
}

void launcher_debug_pad_button(const char *arg) {
  char name[32];
  int value = 0;
  if (!name_and_value(arg, name, sizeof name, &value) || !pad_ready("padbtn:", arg)) return;
  const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name);
  if (b == SDL_CONTROLLER_BUTTON_INVALID || b >= kButtons) {
    std::fprintf(stderr, "[dbg] unknown pad button: %s\n", name);
    return;
  }
  SDL_JoystickSetVirtualButton(g_pad, b, value ? SDL_PRESSED : SDL_RELEASED);
}

void launcher_debug_pad_axis(const char *arg) {
  char name[32];
  int value = 0;
  if (!name_and_value(arg, name, sizeof name, &value) || !pad_ready("padaxis:", arg)) return;
  const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name);
  if (a == SDL_CONTROLLER_AXIS_INVALID) {
    std::fprintf(stderr, "[dbg] unknown pad axis: %s\n", name);
    return;
  }
  SDL_JoystickSetVirtualAxis(g_pad, a, (Sint16)(value < -32768 ? -32768 : value > 32767 ? 32767 : value));
}

}  // extern "C"

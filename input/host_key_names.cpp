#include "input/host_key_names.h"

#include <SDL.h>

extern "C" {

/* Binding files separate bindings with commas, so the comma key is written
   and read there as "Comma" (SDL names it ","). */
static bool is_comma_name(const char *name) {
  return SDL_strcasecmp(name, "Comma") == 0;
}

int host_scancode_from_name(const char *name) {
  if (!name || !*name) return 0;
  return is_comma_name(name) ? (int)SDL_SCANCODE_COMMA : (int)SDL_GetScancodeFromName(name);
}

const char *host_scancode_name(int scancode) {
  if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return "";
  return scancode == SDL_SCANCODE_COMMA ? "Comma" : SDL_GetScancodeName((SDL_Scancode)scancode);
}

int host_keycode_from_name(const char *name) {
  if (!name || !*name) return 0;
  if (is_comma_name(name)) return (int)SDLK_COMMA;
  const SDL_Keycode k = SDL_GetKeyFromName(name);
  return k == SDLK_UNKNOWN ? 0 : (int)k;
}

const char *host_keycode_name(int keycode) {
  return keycode == SDLK_COMMA ? "Comma" : SDL_GetKeyName((SDL_Keycode)keycode);
}

int host_mod_state(void) {
  return (int)SDL_GetModState();
}

}  // extern "C"

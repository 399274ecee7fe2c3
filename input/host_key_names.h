/* Keys by name, as the binding files write them, and the modifier state. */
#ifndef MORV_INPUT_HOST_KEY_NAMES_H
#define MORV_INPUT_HOST_KEY_NAMES_H

#ifdef __cplusplus
extern "C" {
#endif

/* SDL's scancode for a key name (any case), 0 when SDL knows none; the name
   of a scancode, "" when it has none. The comma key is "Comma" both ways. */
int host_scancode_from_name(const char *name);
const char *host_scancode_name(int scancode);
/* SDL's keycode for a key name, 0 when unknown; SDL's name of a keycode
   ("Comma" for the comma key, as above). */
int host_keycode_from_name(const char *name);
const char *host_keycode_name(int keycode);
/* The current modifier state, as host events carry it. */
int host_mod_state(void);

#ifdef __cplusplus
}
#endif

#endif

/* Which keys and mouse buttons are held, as the window's events tell: one
   byte per SDL scancode (the shape of SDL's keyboard state array) and the
   five mouse buttons. Fed by the event drain; read by the pad sampling. */
#ifndef MORV_INPUT_KEY_STATE_H
#define MORV_INPUT_KEY_STATE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HOST_KEY_STATE_SIZE 512

void host_keys_note_key(int scancode, int down);
void host_keys_note_mouse(int button, int down);
/* HOST_KEY_STATE_SIZE bytes, non-zero for a held scancode. */
const uint8_t *host_keys_state(void);
/* Mouse button 1 (left) to 5 held. */
int host_keys_mouse_held(int button);
/* Everything released (a new boot, focus lost). */
void host_keys_release_all(void);

#ifdef __cplusplus
}
#endif

#endif

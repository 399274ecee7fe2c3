/* The gamepad hotkeys as player 1's gamepad holds them. */
#ifndef MORV_FRONTEND_HOTKEY_PAD_H
#define MORV_FRONTEND_HOTKEY_PAD_H

#ifdef __cplusplus
extern "C" {
#endif

/* The gamepad hotkey code held on player 1's gamepad. */
int hotkey_pad_binding_down(int code);

#ifdef __cplusplus
}
#endif

#endif

/* The N64 profile's binding table in "input.cfg" (null or empty path: that
   name): a keyboard device (0) and one gamepad device (1) shared by every
   pad, each with 18 inputs (A, B, Z, START, the d-pad, L, R, the C buttons,
   the stick directions) of two slots. A slot is a kind and a value: 0 none
   (-1), 1 key (SDL scancode), 2 button, 3 axis+, 4 axis- (SDL gamepad
   numbers), 5 joybtn, 6 joyaxis+, 7 joyaxis- (raw joystick numbers). The
   file is read once and rewritten whole on every change. */
#ifndef MORV_LAUNCHER_N64_BINDS_H
#define MORV_LAUNCHER_N64_BINDS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void zel_n64_binds_init(const char *path);
/* Outputs 0 and -1 first (each may be null); device and slot 0-1, input 0-17. */
void zel_n64_binds_get(const char *path, int device, int input, int slot, int *kind_out, int *value_out);
void zel_n64_binds_set(const char *path, int device, int input, int slot, int kind, int value);
void zel_n64_binds_reset_device(const char *path, int device);
/* A slot's label, such as "Space", "D-Pad Up", "L-Stick Left" or "Btn 3". */
void zel_n64_binds_label(int kind, int value, char *out, size_t size);

#ifdef __cplusplus
}
#endif

#endif

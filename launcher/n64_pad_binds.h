/* The N64 profile's gamepad mapping store: the pad store (pad_binds.h)
   over the 18 N64 inputs of "input.cfg", lower-cased (a, b, z, start, the
   d-pad, l, r, the C buttons, the stick; d-pad 4-7 the directions, dead
   zone 15), in the "input.ini" beside the keyboard file. Keyboard keys stay
   in input.cfg (n64_binds.h). */
#ifndef MORV_LAUNCHER_N64_PAD_BINDS_H
#define MORV_LAUNCHER_N64_PAD_BINDS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The "input.ini" beside `keybinds_path`. */
void zel_n64_pad_binds_path(const char *keybinds_path, char *out, size_t size);
void zel_n64_pad_binds_init(const char *path);
void zel_n64_pad_binds_source(const char *path, const char *guid, int control, char *out, size_t size);
void zel_n64_pad_binds_set(const char *path, const char *guid, int control, int kind, int code, int direction);
void zel_n64_pad_binds_reset(const char *path, const char *guid);
void zel_n64_pad_binds_remember(const char *path, const char *guid, const char *name, int deadzone);
void zel_n64_pad_binds_save_profile(const char *path, const char *guid, const char *name, int name_custom,
                                    int deadzone);
void zel_n64_pad_binds_rename(const char *path, const char *guid, const char *name);
void zel_n64_pad_binds_delete(const char *path, const char *guid);
int zel_n64_pad_binds_known_count(const char *path);
int zel_n64_pad_binds_known_at(const char *path, int index, char *guid_out, size_t guid_size, char *name_out,
                               size_t name_size);
void zel_n64_pad_binds_name(const char *path, const char *guid, char *out, size_t size);
int zel_n64_pad_binds_name_is_custom(const char *path, const char *guid);
int zel_n64_pad_binds_deadzone(const char *path, const char *guid);

#ifdef __cplusplus
}
#endif

#endif

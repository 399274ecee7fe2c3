/* The PlayStation profile's gamepad mapping store: the pad store
   (pad_binds.h) over the 24 pad controls in the keyboard store's order
   (d-pad 0-3 the directions, dead zone 10, key column 9), in the
   "input.ini" beside keybinds.ini that the game's reader maps at start-up.
   A value keeps its whole list of sources and a pad's cleared control
   stays unbound, as that reader takes them. */
#ifndef MORV_LAUNCHER_PSX_PAD_BINDS_H
#define MORV_LAUNCHER_PSX_PAD_BINDS_H

#include <stddef.h>

#include "launcher/pad_binds.h"

#ifdef __cplusplus
extern "C" {
#endif

void zel_psx_pad_binds_init(const char *path);
void zel_psx_pad_binds_label(const char *path, const char *guid, int control, char *out, size_t size);
void zel_psx_pad_binds_set(const char *path, const char *guid, int control, int kind, int code, int direction);
void zel_psx_pad_binds_reset(const char *path, const char *guid);
void zel_psx_pad_binds_remember(const char *path, const char *guid, const char *name, int deadzone);
void zel_psx_pad_binds_save_profile(const char *path, const char *guid, const char *name, int name_custom,
                                    int deadzone);
void zel_psx_pad_binds_rename(const char *path, const char *guid, const char *name);
void zel_psx_pad_binds_delete(const char *path, const char *guid);
int zel_psx_pad_binds_known_count(const char *path);
int zel_psx_pad_binds_known_at(const char *path, int index, char *guid_out, size_t guid_size, char *name_out,
                               size_t name_size);
void zel_psx_pad_binds_name(const char *path, const char *guid, char *out, size_t size);
int zel_psx_pad_binds_name_is_custom(const char *path, const char *guid);
int zel_psx_pad_binds_deadzone(const char *path, const char *guid);
int zel_psx_pad_binds_profile(const char *path, const char *guid, ZelPadProfile *out);

#ifdef __cplusplus
}
#endif

#endif

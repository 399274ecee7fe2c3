/* The SNES profile's gamepad mapping store: the pad store (pad_binds.h)
   over the 12 SNES controls in the store order up, down, left, right,
   select, start, a, b, x, y, l, r (directions 0-3, dead zone 10), each
   operation with its file (null: "input.ini"). Also the controller page's
   control order and the older controller names. */
#ifndef MORV_LAUNCHER_SNES_PAD_BINDS_H
#define MORV_LAUNCHER_SNES_PAD_BINDS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void zel_snes_pad_binds_init(const char *path);
void zel_snes_pad_binds_label(const char *path, const char *guid, int control, char *out, size_t size);
void zel_snes_pad_binds_set(const char *path, const char *guid, int control, int kind, int code, int direction);
void zel_snes_pad_binds_reset(const char *path, const char *guid);
void zel_snes_pad_binds_remember(const char *path, const char *guid, const char *name, int deadzone);
void zel_snes_pad_binds_save_profile(const char *path, const char *guid, const char *name, int name_custom,
                                     int deadzone);
void zel_snes_pad_binds_rename(const char *path, const char *guid, const char *name);
void zel_snes_pad_binds_delete(const char *path, const char *guid);
int zel_snes_pad_binds_known_count(const char *path);
int zel_snes_pad_binds_known_at(const char *path, int index, char *guid_out, size_t guid_size, char *name_out,
                                size_t name_size);
void zel_snes_pad_binds_name(const char *path, const char *guid, char *out, size_t size);
int zel_snes_pad_binds_name_is_custom(const char *path, const char *guid);
int zel_snes_pad_binds_deadzone(const char *path, const char *guid);
/* The store's control of a controller-page control (up, down, left, right,
   a, b, x, y, l, r, start, select); -1 outside 0-11. */
int zel_snes_pad_binds_index_from_ui(int index);
/* The SDL gamepad name of an older controller name ("LB", "dpadup", "r2"
   ...; any case), null for an unknown one. */
const char *zel_snes_pad_binds_legacy_token(const char *token);

#ifdef __cplusplus
}
#endif

#endif

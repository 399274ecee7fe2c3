/* The Genesis profile's store in the runner's "settings.ini" (null or empty
   path: that name): four players' twelve buttons (Up, Down, Left, Right, A,
   B, C, Start, X, Y, Z, Mode), each with a key and a pad source, in the
   sections "[input.p1]" to "[input.p4]". A change rewrites that player's
   section in place and keeps every other line. Players 0-3, buttons 0-11;
   pad kinds 0 none, 1 gamepad button, 2 gamepad axis (direction -1 or +1). */
#ifndef MORV_LAUNCHER_GENESIS_BINDS_H
#define MORV_LAUNCHER_GENESIS_BINDS_H

#ifdef __cplusplus
extern "C" {
#endif

void zel_genesis_binds_init(const char *path);
int zel_genesis_binds_get_key(const char *path, int player, int button);
void zel_genesis_binds_get_pad(const char *path, int player, int button, int *kind_out, int *index_out,
                               int *direction_out);
void zel_genesis_binds_set_key(const char *path, int player, int button, int code);
void zel_genesis_binds_set_pad(const char *path, int player, int button, int kind, int index, int direction);
void zel_genesis_binds_reset(const char *path, int player);

#ifdef __cplusplus
}
#endif

#endif

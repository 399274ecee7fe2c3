/* The NES profile's keyboard store in the runner's own "keybinds.ini"
   (shared with it, so only the store's own lines change): four players'
   eight buttons, the Zapper switches and twelve camera keys. Each operation
   takes the file first (null or empty: "keybinds.ini") and loads the store
   on first use; players 0-3, buttons 0-7 (up, down, left, right, a, b,
   start, select), camera keys 0-11. Key codes are SDL scancodes, 0 unbound. */
#ifndef MORV_LAUNCHER_NES_BINDS_H
#define MORV_LAUNCHER_NES_BINDS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Defaults, then the file; a missing file is created with every section,
   and an older one gains the camera keys it lacks. */
void zel_nes_binds_init(const char *path);
int zel_nes_binds_get(const char *path, int player, int button);
void zel_nes_binds_set(const char *path, int player, int button, int code);
void zel_nes_binds_reset(const char *path, int player);
void zel_nes_zapper_get(const char *path, int *mouse_out, int *crosshair_out);
void zel_nes_zapper_set(const char *path, int mouse, int crosshair);
int zel_nes_camera_bind_get(const char *path, int index);
void zel_nes_camera_bind_set(const char *path, int index, int code);
void zel_nes_camera_bind_reset(const char *path);

#ifdef __cplusplus
}
#endif

#endif

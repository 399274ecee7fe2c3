/* The Game Boy profile's keyboard store: eight actions (up, down, left,
   right, a, b, start, select) with two key slots each, kept as the lines
   "keyboard.<action>.<slot>=key:<code>" (or "=none") of the runner's
   "runtime_prefs.ini"; a write replaces those sixteen lines and keeps every
   other. A key is held by one slot only. Actions 0-7, slots 0-1, codes 0 to
   511 (SDL scancodes, 0 unbound). */
#ifndef MORV_LAUNCHER_GB_BINDS_H
#define MORV_LAUNCHER_GB_BINDS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Defaults, then the file when `path` is set. */
void zel_gb_binds_init(const char *path);
int zel_gb_binds_get_slot(const char *path, int action, int slot);
int zel_gb_binds_get(const char *path, int action);
/* Writes the file when `path` is set. */
void zel_gb_binds_set_slot(const char *path, int action, int slot, int code);
void zel_gb_binds_set(const char *path, int action, int code);
void zel_gb_binds_reset(const char *path);

#ifdef __cplusplus
}
#endif

#endif

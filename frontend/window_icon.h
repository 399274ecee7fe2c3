/* The window's icon "morvathen.png", found once beside the executable (or
   the AppImage wrapping it): base/assets/, base/, then base/../assets/. */
#ifndef MORV_FRONTEND_WINDOW_ICON_H
#define MORV_FRONTEND_WINDOW_ICON_H

/* The icon's path, "" when there is none. The first call searches from
   `argv0` and caches the answer; later calls return it unchanged. */
const char *psx_window_icon_path(const char *argv0);
/* Sets the open window's icon from that file; any failure leaves the
   platform's icon, silently. */
void psx_apply_window_icon(const char *argv0);
/* Forgets the cached path (tests). */
void psx_window_icon_forget();

#endif

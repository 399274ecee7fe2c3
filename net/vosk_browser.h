/* Opens a web address in the desktop's browser through the usual Linux
   opener programs (xdg-open, gio open, sensible-browser, wslview): no shell,
   the address always one argument, the opener detached from the program and,
   in an AppImage run, with the AppImage's library variables removed from
   its environment. */
#ifndef MORV_NET_VOSK_BROWSER_H
#define MORV_NET_VOSK_BROWSER_H

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when an opener was started successfully, else 0 (every failure is
   logged, the last line naming the address so the user can open it). Only
   http:// and https:// addresses are opened. */
int vosk_open_url(const char *url);

#ifdef __cplusplus
}
#endif

#endif

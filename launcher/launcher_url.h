/* Opening web pages (mod and setup links) on the desktop: always through
   xdg-open with an argument vector holding the checked address (no shell),
   in the environment the file dialogs get, reaped on a helper thread so the
   window never waits. Only http:// and https:// addresses. */
#ifndef MORV_LAUNCHER_LAUNCHER_URL_H
#define MORV_LAUNCHER_LAUNCHER_URL_H

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when `url` begins with "http://" or "https://" (scheme in any case),
   names a host and holds no blank or control character. */
int launcher_url_allowed(const char *url);
/* Opens an allowed address in the browser; 1 when xdg-open was started. A
   refused one logs "[launcher] refusing to open <url>: only http and https
   addresses are opened" and starts nothing. */
int launcher_open_url(const char *url);

#ifdef __cplusplus
}
#endif

#endif

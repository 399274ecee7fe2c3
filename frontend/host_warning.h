/* User-facing warnings: a line on standard error and, unless the run is
   headless, a warning message box. */
#ifndef MORV_FRONTEND_HOST_WARNING_H
#define MORV_FRONTEND_HOST_WARNING_H

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when the run has no window and shows no message boxes (--headless,
   PSX_HEADLESS). Everything that would open a dialog reads it. */
extern int g_headless;

/* Writes "<title>: <text>" to standard error; unless headless, also shows a
   warning box with that title and text and no parent window. */
void launcher_warning(const char *title, const char *text);

#ifdef __cplusplus
}
#endif

#endif

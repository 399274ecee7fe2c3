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
   warning box with that title and no parent window, its text broken into
   lines that fit the screen, and waits for its OK. SIGINT or SIGTERM meanwhile
   closes the box and ends the run in order. */
void launcher_warning(const char *title, const char *text);
/* 1 while a warning box is open (any thread may ask). */
int launcher_warning_showing(void);
/* Closes the open box (its whole process group), for a run
   about to end while it is open (any thread). */
void launcher_warning_dismiss(void);

#ifdef __cplusplus
}
#endif

#endif

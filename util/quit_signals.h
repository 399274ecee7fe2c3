/* SIGINT and SIGTERM during a run ask for the orderly exit: the next VBlank
   runs the shutdown and ends the process with status 0. A second signal
   before that goes to the crash trace's handler (an immediate exit). */
#ifndef MORV_UTIL_QUIT_SIGNALS_H
#define MORV_UTIL_QUIT_SIGNALS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Install after psx_crash_trace_install_handlers (whose handlers stay behind). */
void quit_signals_install(void);
/* The exit origin of a pending quit signal ("signal_sigint" / "signal_sigterm"),
   or NULL. */
const char *quit_signal_pending(void);

#ifdef __cplusplus
}
#endif

#endif

/* The one orderly teardown of a running game, shared by the normal end of
   the run, the window close and the soft signals: the services that must
   flush or stop before the process ends. The window and SDL stay up; the
   caller releases them or ends the process. */
#ifndef MORV_FRONTEND_RUNTIME_SHUTDOWN_H
#define MORV_FRONTEND_RUNTIME_SHUTDOWN_H

#ifdef __cplusplus
extern "C" {
#endif

void shutdown_runtime(void);
/* Records `origin` as the exit origin, runs shutdown_runtime and ends the
   process with status 0 (the process-exit handlers run). */
__attribute__((noreturn)) void host_orderly_exit(const char *origin);

#ifdef __cplusplus
}
#endif

#endif

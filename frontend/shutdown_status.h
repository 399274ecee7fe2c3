/* The exit status of a run that reached its end: failures that happened
   during the run and that no one has reported as fatal yet. */
#ifndef MORV_FRONTEND_SHUTDOWN_STATUS_H
#define MORV_FRONTEND_SHUTDOWN_STATUS_H

/* After the machine is shut down (the cards flushed one last time): 0, or 1
   when a memory card still holds sectors its file lacks (each such card named
   on standard error with what was lost) or a run report could not be written
   (said by the report writer). Writes the closing run report. A run stopped
   by --time-limit ends here as a fatal halt (status 1). */
int shutdown_exit_status(void);

#endif

/* The machine's control face beside its start, run and shutdown
   (machine/machine.h): what the front end and netplay ask of a running
   machine without reaching into its scheduler. */
#ifndef MORV_MACHINE_MACHINE_CONTROL_H
#define MORV_MACHINE_MACHINE_CONTROL_H

#ifdef __cplusplus
extern "C" {
#endif

/* Ends the run (at once when asked from inside it) for the program to go
   back to the lobby. */
void psx_machine_request_return_to_lobby(void);
/* 1 once the return to the lobby was asked for. */
int psx_machine_return_to_lobby_requested(void);

#ifdef __cplusplus
}
#endif

#endif

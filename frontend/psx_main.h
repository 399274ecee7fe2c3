/* The program's start-up: command line, machine initialisation, the guest
   run loop and the exit line. main() only calls this, so test programs can
   link the same start-up with other generated units. */
#ifndef MORV_FRONTEND_PSX_MAIN_H
#define MORV_FRONTEND_PSX_MAIN_H

#ifdef __cplusplus
extern "C" {
#endif

int psx_main(int argc, char **argv);

#ifdef __cplusplus
}
#endif

#endif

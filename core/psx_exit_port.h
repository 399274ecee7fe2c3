/* The test exit port: a store to 0x1F802082 (expansion region 2) is the
   guest's exit with the stored 16-bit code, when a host arms the port (the
   headless runner does). The run stops at the store, so the `break` a C
   library puts after it never runs: it is part of the same exit. */
#ifndef MORV_CORE_PSX_EXIT_PORT_H
#define MORV_CORE_PSX_EXIT_PORT_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_EXIT_PORT 0x1F802082u

/* A host choice, kept across machine resets. */
void psx_exit_port_arm(int on);
/* The bus's store to the port: while the port is armed, records the code
   and the storing PC, then stops the run; unarmed, the store does nothing. */
void psx_exit_port_store(u32 value);
/* 1 with the code and the PC of the store once the guest exited through the
   port since the last reset; 0 otherwise. */
int psx_exit_port_exited(u32 *code, u32 *pc);
/* How the run loop leaves at the exit store (the scheduler sets it; null:
   the store only records). */
void psx_exit_port_set_stop(void (*stop)(void));
void psx_exit_port_reset(void);

#ifdef __cplusplus
}
#endif

#endif

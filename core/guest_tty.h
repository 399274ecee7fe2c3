/* Guest TTY capture: characters the guest writes to its debug TTY, kept in a
   64 KiB ring and printed line by line as "tty: <line>" on standard error. */
#ifndef MORV_CORE_GUEST_TTY_H
#define MORV_CORE_GUEST_TTY_H

#include <stddef.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

void psx_guest_tty_putchar(int c);
void psx_guest_tty_reset(void);
/* Prints a partial line still in the buffer (at exit). */
void psx_guest_tty_flush(void);
size_t psx_guest_tty_snapshot(char *buf, size_t size, u64 *total);

#ifdef __cplusplus
}
#endif

#endif

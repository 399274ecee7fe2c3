/* Guest TTY capture: characters the guest writes to its debug TTY, kept in a
   64 KiB ring and printed line by line as "tty: <line>" on standard error. A
   line ends at a line feed, a carriage return or both ("\r\n" is one end). */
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
/* Called with every line as it is printed (NULL: none); a host choice that
   survives resets. */
typedef void (*PsxGuestTtyLineHook)(const char *line);
void psx_guest_tty_set_line_hook(PsxGuestTtyLineHook hook);

#ifdef __cplusplus
}
#endif

#endif

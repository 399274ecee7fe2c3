/* Clearing large buffers at reset without touching their memory: whole pages
   go back to the kernel, which maps zero pages again on the next access, so a
   buffer that is cleared but never used costs no page faults. */
#ifndef MORV_CORE_PSX_ZERO_H
#define MORV_CORE_PSX_ZERO_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sets n bytes at p to zero. p must lie in private anonymous memory (static
   storage that starts zero, or heap/mmap memory), never in a file mapping. */
void psx_zero_fill(void *p, size_t n);

#ifdef __cplusplus
}
#endif

#endif

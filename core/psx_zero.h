/* Clearing large buffers at reset without touching their memory: whole pages
   go back to the kernel, which maps zero pages again on the next access, so a
   buffer that is cleared but never used costs no page faults. Readers that
   cover a whole buffer (digests) ask which pages were never touched and read
   zeros of their own for those instead of faulting them in. */
#ifndef MORV_CORE_PSX_ZERO_H
#define MORV_CORE_PSX_ZERO_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sets n bytes at p to zero. p must lie in private anonymous memory (static
   storage that starts zero, or heap/mmap memory), never in a file mapping. */
void psx_zero_fill(void *p, size_t n);

/* The host's page size. */
size_t psx_zero_page_size(void);

/* For `count` pages from the page-aligned `first`, sets never[i] to 1 where
   the process never touched page i (the kernel maps nothing for it and holds
   no swapped copy: it reads as zero) and to 0 otherwise. Only for private
   anonymous memory, as above: an unmapped page of a file reads as the file.
   0 when the kernel does not say (never[] is then left as is), else 1. */
int psx_zero_pages_untouched(const void *first, size_t count, unsigned char *never);

#ifdef __cplusplus
}
#endif

#endif

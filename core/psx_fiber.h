/* Host fibers: cooperative user contexts on the main thread, one native
   stack per guest BIOS thread. */
#ifndef MORV_CORE_PSX_FIBER_H
#define MORV_CORE_PSX_FIBER_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxFiber PsxFiber;

/* The running fiber; the first call turns the calling thread into one. */
PsxFiber *psx_fiber_convert_thread(void);
PsxFiber *psx_fiber_current(void);
/* A fiber whose stack holds max(stack_bytes, 8192) bytes above a guard page;
   entry(arg) must never return (the process aborts if it does). */
PsxFiber *psx_fiber_create(size_t stack_bytes, void (*entry)(void *arg), void *arg);
void psx_fiber_switch(PsxFiber *to);
void psx_fiber_destroy(PsxFiber *f);

#ifdef __cplusplus
}
#endif

#endif

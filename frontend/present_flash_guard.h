/* The flash guard (PSX_FLASH_GUARD: its limit, 0 off) on the pictures the
   software presenter shows, after smoothing and the trail: a picture whose
   average colour moves further than the limit from the one shown last is
   shown as a partial step towards it. Presentation only; main thread only. */
#ifndef MORV_FRONTEND_PRESENT_FLASH_GUARD_H
#define MORV_FRONTEND_PRESENT_FLASH_GUARD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The picture of width x height packed ARGB pixels, in place. */
void present_flash_guard_apply(uint32_t *pixels, int width, int height);
/* A picture the graphics card presents (`presenter` names it): the guard
   does not run there, which the first such picture says once. */
void present_flash_guard_not_here(const char *presenter);
/* Every boot: the next picture starts afresh (the counters stay). */
void present_flash_guard_reset(void);
/* Logs what the guard did when it ran, and frees it. */
void present_flash_guard_shutdown(void);

#ifdef __cplusplus
}
#endif

#endif

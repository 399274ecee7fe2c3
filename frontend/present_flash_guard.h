/* The flash guard (PSX_FLASH_GUARD: its limit, 0 off) on the pictures shown:
   a picture whose average colour moves further than the limit from the one
   shown last is shown as a partial step towards it. The software presenter
   runs it here after smoothing and the trail; a graphics card (OpenGL,
   Vulkan) measures and eases its pictures itself and asks here for the verdict. Presentation
   only; main thread only. */
#ifndef MORV_FRONTEND_PRESENT_FLASH_GUARD_H
#define MORV_FRONTEND_PRESENT_FLASH_GUARD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The picture of width x height packed ARGB pixels, in place. */
void present_flash_guard_apply(uint32_t *pixels, int width, int height);
/* Whether the guard is on (PSX_FLASH_GUARD), so a card is to measure. */
int present_flash_guard_wanted(void);
/* A picture of w x h that the card eases itself, its sample averages
   (blue, green, red) measured there: the step the card takes (0 shows it
   as it is, else the easing factor), -1 when the guard is off. */
int present_flash_guard_judge(int width, int height, const int avg[3]);
/* The sample averages of the eased picture the card showed. */
void present_flash_guard_shown(const int avg[3]);
/* A picture the guard did not see (a movie frame, a wide surface): the
   next one starts afresh. */
void present_flash_guard_gap(void);
/* Every boot: the next picture starts afresh (the counters stay). */
void present_flash_guard_reset(void);
/* Logs what the guard did when it ran, and frees it. */
void present_flash_guard_shutdown(void);

#ifdef __cplusplus
}
#endif

#endif

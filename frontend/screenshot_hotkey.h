/* The Screenshot hotkey: a screenshot of the next presented frame under a
   time-stamped name in the screenshots directory. Main thread only. */
#ifndef MORV_FRONTEND_SCREENSHOT_HOTKEY_H
#define MORV_FRONTEND_SCREENSHOT_HOTKEY_H

#include <stddef.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* "morvathen_YYYYMMDD_HHMMSS_mmm.png" for local time `t` and millisecond
   `ms` into buffer; 1 when it fit. */
int screenshot_hotkey_name(const struct tm *t, int ms, char *buffer, size_t size);
/* Queues the request and says on screen what happens; 1 when queued. */
int screenshot_hotkey_take(void);

#ifdef __cplusplus
}
#endif

#endif

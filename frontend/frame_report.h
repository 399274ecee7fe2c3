/* The periodic frame report: with PSX_FRAME_REPORT_MS set to a positive
   number of milliseconds, the frame rate since the last report and since
   the first VBlank go to standard output once per interval. Main thread
   only. */
#ifndef MORV_FRONTEND_FRAME_REPORT_H
#define MORV_FRONTEND_FRAME_REPORT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One VBlank at host time `now_ms` with `frame` frames run; the first call
   takes the interval (the host options' when `interval_ms` is negative) and
   starts the measurement. 1 when a report was logged. */
int frame_report_tick(uint64_t now_ms, uint64_t frame, int interval_ms);
/* The measurement starts again with the next tick (tests). */
void frame_report_reset(void);

#ifdef __cplusplus
}
#endif

#endif

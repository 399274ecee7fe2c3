/* Screenshot requests: any thread queues one file name, the presenter of the
   next frame takes it, writes what is on screen (on-screen display included)
   and publishes completion as a sequence number plus a success flag.

   Names are confined to the screenshots directory: a request names a
   relative file below it and never contains a ".." component. */
#ifndef MORV_FRONTEND_PRESENT_SHOT_H
#define MORV_FRONTEND_PRESENT_SHOT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PRESENT_SHOT_PATH_MAX 512

/* The directory screenshots go to ("screenshots" until set); created on the
   first write. Main thread, before requests arrive. */
void present_shot_set_dir(const char *dir);
/* 1 when queued (replacing an older pending request); 0 for no name, an empty
   or over-long one, an absolute one, one with a ".." component, or a headless
   run. */
int present_shot_request(const char *path);
/* 1 with the full path of the pending request copied into `buffer` (cleared
   from pending); 0 when none was pending or there is no buffer. */
int present_shot_take(char *buffer, size_t size);
/* Publishes a completed attempt: the flag first, then the sequence number. */
void present_shot_done(int ok);
uint32_t present_shot_seq(void);
int present_shot_ok(void);

/* Takes a pending request, if any, and writes `argb` (0xAARRGGBB, `stride`
   pixels a row) to it, then completes the attempt. Without a picture (no
   pixels, a zero size) the attempt completes as failed. 1 when a request was
   handled. */
int present_shot_service(const uint32_t *argb, int width, int height, int stride);
/* 1 when a request waits (the presenter then reads the picture back). */
int present_shot_pending(void);

#ifdef __cplusplus
}
#endif

#endif

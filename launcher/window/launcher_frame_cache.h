/* The launcher window's last drawn frame, kept in an offscreen framebuffer
   from the first frame that repeats the one before (the window's first
   frames, while the layout settles, are drawn as they come): a frame that
   draws what the last one drew is copied from it instead of being drawn
   again (on a software renderer drawing is most of a frame's cost), and is
   not shown again at all when the window shows it already and nothing asks
   for it (copying the frame into the window costs a software renderer
   about as much as a small frame's drawing). UI thread only, with the
   launcher's GL context current. */
#ifndef MORV_LAUNCHER_WINDOW_LAUNCHER_FRAME_CACHE_H
#define MORV_LAUNCHER_WINDOW_LAUNCHER_FRAME_CACHE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LauncherFrameCache {
  uint32_t framebuffer, colour; /* 0: no cache, frames are drawn into the window */
  int32_t width, height;
  size_t key;      /* what the last frame drew */
  int32_t seen;    /* a frame came */
  int32_t keeping; /* frames are kept (from the first repeated one) */
  int32_t valid;   /* the framebuffer holds the frame of `key` */
  int32_t drawn;   /* this frame was drawn (into the cache or the window) */
} LauncherFrameCache;

/* Looks up the entry points; without them (or without a framebuffer later)
   every frame is drawn into the window. */
void launcher_frame_cache_init(LauncherFrameCache *c);
/* Before a frame of `key` (what it draws) at width x height pixels: 1 when
   it must be drawn, into the bound cache (or the window); 0 when the cache
   holds it already. */
int launcher_frame_cache_begin(LauncherFrameCache *c, size_t key, int width, int height);
/* After the frame: 1 when the window is to be shown (presented), its back
   buffer holding the frame and bound for reading and drawing; 0 when the
   frame was not drawn, the window shows it already and `refresh` is 0 (the
   cache is then bound for reading, so the frame reads as shown). */
int launcher_frame_cache_end(LauncherFrameCache *c, int refresh);
/* The next frame is drawn (textures it draws from changed). */
void launcher_frame_cache_reset(LauncherFrameCache *c);
void launcher_frame_cache_shutdown(LauncherFrameCache *c);

#ifdef __cplusplus
}
#endif

#endif

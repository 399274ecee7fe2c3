/* What a presenter composes over the picture of a card backend before the
   swap: images placed in window pixels, alpha blended in order, and the
   composed window read back for screenshots and captures. Main thread only. */
#ifndef MORV_GPU_GPU_OVERLAY_H
#define MORV_GPU_GPU_OVERLAY_H

#include <stddef.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GPU_OVERLAY_SLOTS 5

/* One image: w x h pixels of 0xAARRGGBB, rows top first, drawn into the
   rectangle x, y, dst_w, dst_h of the window (from its top-left; a size
   below 1 takes the image's own). `slot` (0 to GPU_OVERLAY_SLOTS - 1) keeps
   the image's texture across presents; it is uploaded again when the
   pixels or their size change. */
typedef struct GpuOverlay {
  const u32 *pixels;
  int w, h;
  int x, y, dst_w, dst_h;
  int slot;
} GpuOverlay;

/* The composition of the next present. With `readback` the composed window
   is copied there (rows top first, 0xFFRRGGBB) when it fits
   `readback_cap` pixels; its size goes to `read_w` and `read_h` (0 when it
   did not fit or was not read). A present with images, a read-back or
   `redraw` (images just went away) is drawn even when its picture did not
   change. */
typedef struct GpuCompose {
  const GpuOverlay *overlays;
  int count;
  int redraw;
  u32 *readback;
  size_t readback_cap;
  int read_w, read_h;
} GpuCompose;

#ifdef __cplusplus
}
#endif

#endif

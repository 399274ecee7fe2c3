/* The rewind browser as a 640 x 176 picture (0xAARRGGBB, rows top to
   bottom) that the presenters slide up from the bottom edge of the output:
   the title and the selected record's position and tick, a strip of
   thumbnails with the selection large and centred, older records to its
   left and newer to its right, and the pad help. Redrawn only when the
   records, the selection or the hotkey label changed. Main thread only. */
#ifndef MORV_SNAPSHOTS_PSX_REWIND_IMAGE_H
#define MORV_SNAPSHOTS_PSX_REWIND_IMAGE_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define REWIND_IMAGE_W 640
#define REWIND_IMAGE_H 176

/* What the strip shows: `count` records oldest first, each a tick and a
   128 x 96 thumbnail; `selected` in 0 to count - 1. */
typedef struct RewindStripView {
  int count, selected;
  const u32 *ticks;
  const u32 *const *thumbs;
  const char *hotkey_label; /* "" or NULL shows "F8" */
} RewindStripView;

/* Draws the picture of `view` into `out` (REWIND_IMAGE_W x REWIND_IMAGE_H). */
void psx_rewind_draw_strip(const RewindStripView *view, u32 *out);

/* While the strip shows with an older record than the newest selected: that
   record's 128 x 96 thumbnail, the preview the presenters show large above
   the strip, and 1; otherwise NULL and 0. */
int psx_rewind_preview_image(const u32 **pixels, int *w, int *h);

/* The label of the key bound to the rewind hotkey. */
void psx_rewind_set_hotkey_label(const char *label);
/* While the strip shows (slide above 0.01): the picture of the browser,
   redrawn when needed, its width and height, 1; otherwise NULL, 0, 0 and 0.
   Any out-pointer may be NULL. */
int psx_rewind_overlay_image(const u32 **pixels, int *w, int *h);

#ifdef __cplusplus
}
#endif

#endif

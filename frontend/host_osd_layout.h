/* Where the on-screen display's parts go over a W x H output: the text in
   the top right corner (games keep their status bars at the top left, as
   the demo does), shrunk to the output's width rather than cut; the volume
   bar at the right edge below the text and above the rewind strip; the
   rewind strip across the bottom; the selected record's preview between
   the text and the strip. Pure arithmetic. */
#ifndef MORV_FRONTEND_HOST_OSD_LAYOUT_H
#define MORV_FRONTEND_HOST_OSD_LAYOUT_H

#include "frontend/sdl_host.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What is showing: a size of 0 for a part that is not. */
typedef struct HostOsdShown {
  int text_w, text_h;   /* the text image */
  int bar_w, bar_h;     /* the volume bar image */
  int strip_w, strip_h; /* the rewind strip image */
  float slide;          /* how far the strip is in, 0 to 1 */
  int preview;          /* 1 when a record is selected */
} HostOsdShown;

/* Each part's rectangle; those not showing are left zero. */
typedef struct HostOsdLayout {
  HostRect text, bar, strip, preview;
} HostOsdLayout;

/* The parts are scaled by whole steps: 1 below 960 rows, then one more per
   480, 8 at most. */
void host_osd_layout(int W, int H, const HostOsdShown *shown, HostOsdLayout *out);

#ifdef __cplusplus
}
#endif

#endif

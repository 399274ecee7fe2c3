/* The on-screen display: a short-lived toast, one status line and the
   volume bar, each rendered once into a CPU image (0xAARRGGBB, the 8 x 8
   font doubled), and where every presenter places them and the save-state
   menu and rewind images over the picture. Also the master volume (0 to
   100) the audio pump applies. Main thread only. */
#ifndef MORV_FRONTEND_HOST_OSD_H
#define MORV_FRONTEND_HOST_OSD_H

#include <stdint.h>

#include "frontend/sdl_host.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HOST_OSD_TEXT_MAX 63
#define HOST_OSD_DEFAULT_MS 2000

/* A toast for `duration_ms` (2000 below 1); NULL or "" leaves the current
   one. The toast already showing, pushed again, only lasts longer. */
void host_osd_push(const char *text, int duration_ms);
/* The status line; NULL or "" clears it. */
void host_osd_set_status(const char *text);
/* The volume bar at `percent` (clamped) for `duration_ms` (2000 below 1). */
void host_osd_show_volume(int percent, int duration_ms);
int host_volume_get(void);
void host_volume_set(int percent);
/* Volume plus `delta`, clamped; shows the bar for 2 s; the new volume. */
int host_volume_adjust(int delta);

/* 1 when the next frame must be presented although the picture is the same. */
int host_osd_needs_present(void);
/* The toast's (else the status line's) image, or 0 and NULL. */
int host_osd_image(uint32_t **pixels, int *w, int *h);
int host_osd_volume_image(uint32_t **pixels, int *w, int *h);
/* A presenter composited: whether anything is still showing (when nothing
   is, the owed clearing present is done). */
int host_osd_present_done(void);

/* The overlays over a `ref_w` x `ref_h` output, bottom to top: text, volume
   bar, the selected rewind record above the strip, rewind strip, save-state
   menu (HOST_OSD_OVERLAYS at most), placed by host_osd_layout; the count. */
#define HOST_OSD_OVERLAYS 5
int host_osd_overlays(int ref_w, int ref_h, HostOverlay *out);

/* The millisecond clock of the expiries (the host's by default; tests). */
void host_osd_set_clock(uint32_t (*now_ms)(void));
/* Everything hidden, volume 100 (tests). */
void host_osd_reset(void);


#ifdef __cplusplus
}
#endif

#endif

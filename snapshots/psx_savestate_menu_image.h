/* The save-state menu as a 640 x 480 picture (0xAARRGGBB, rows top to
   bottom) drawn over the whole output while the menu is open: three of the
   twelve slot cards around the selection with their thumbnails and dates,
   the hotkey, and the pad and key help. Redrawn only when the menu's rows,
   selection or hotkey label changed. Main thread only. */
#ifndef MORV_SNAPSHOTS_PSX_SAVESTATE_MENU_IMAGE_H
#define MORV_SNAPSHOTS_PSX_SAVESTATE_MENU_IMAGE_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SAVESTATE_MENU_IMAGE_W 640
#define SAVESTATE_MENU_IMAGE_H 480

/* The label of the key that opens the menu ("" shows "F7"). */
void psx_savestate_menu_set_hotkey_label(const char *label);
/* 1 while the menu is open: the presenters draw its image. */
int psx_savestate_menu_needs_present(void);
/* While open: the image (redrawn when needed), its width and height, 1;
   while closed NULL, 0, 0 and 0. Any out-pointer may be NULL. */
int psx_savestate_menu_overlay_image(const u32 **pixels, int *w, int *h);

#ifdef __cplusplus
}
#endif

#endif

/* Scripted runs of the launcher: ZOZ_SCRIPT holds commands separated by ";"
   (switch views, pick a player, start captures, resize, click, press keys,
   type, wait, save screenshots, check the frame's text for cut or
   overlapping glyphs, plug in a virtual gamepad and set what it holds); one command runs per drawn frame and the launcher quits after the
   last. UI thread only. */
#ifndef MORV_LAUNCHER_WINDOW_LAUNCHER_DEBUG_H
#define MORV_LAUNCHER_WINDOW_LAUNCHER_DEBUG_H

#include "launcher/launcher_model.h"
#include "launcher/window/launcher_platform.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reads and splits ZOZ_SCRIPT once, before the first frame. */
void launcher_debug_init(void);
int launcher_debug_active(void);
/* After a frame was drawn, before it is shown: runs at most one command.
   While the disc verdict is pending or a desktop file dialog is open the
   script holds, so what it captures shows the verdict or the pick. */
void launcher_debug_step(LauncherPlatform *platform, LauncherModel *model);
/* The current frame buffer, `width` x `height` from the bottom-left, as an
   RGB PNG at `path`; 1 on success. */
int launcher_capture_png(const char *path, int width, int height);

#ifdef __cplusplus
}
#endif

#endif

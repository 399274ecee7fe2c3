/* The in-game menu drawn straight into a game frame: 32-bit ARGB8888 pixels
   (alpha written 0xFF), rectangles, outlines and a built-in 5 x 7 font,
   scaled in whole steps with the frame height; the toast is drawn whether
   the menu is open or not. Each call while the menu is open counts its
   status line down by one frame. */
#ifndef MORV_LAUNCHER_RUNTIME_UI_RENDER_H
#define MORV_LAUNCHER_RUNTIME_UI_RENDER_H

#include <stdint.h>

#include "launcher/runtime_ui.h"

#ifdef __cplusplus
extern "C" {
#endif

void pelmora_runtime_ui_render_argb8888(PelmoraRuntimeUi *ui, uint32_t *pixels, int width, int height, int pitch_bytes);

#ifdef __cplusplus
}
#endif

#endif

/* The frame loop's side of a binding capture: the key (or for a gamepad
   capture the button or stick direction) pressed once nothing is held any
   more becomes the captured control's binding, or with the modifiers held
   the captured hotkey's chord (Escape cancels, Backspace unbinds). The
   gamepads plugged in while the window is open are opened for it. UI
   thread only. */
#ifndef MORV_LAUNCHER_WINDOW_LAUNCHER_CAPTURE_INPUT_H
#define MORV_LAUNCHER_WINDOW_LAUNCHER_CAPTURE_INPUT_H

#include <SDL.h>

#include "launcher/launcher_binds.h"
#include "launcher/launcher_model.h"

/* True when the event was taken by a running capture (the screens must not
   see it): while one runs, every event but a gamepad being plugged in. */
bool launcher_capture_event(LauncherModel *model, const SDL_Event &event);
/* Once per frame: matches gamepad players with the plugged-in pads, ends
   the wait for released input and a capture whose page was left. */
void launcher_capture_frame(LauncherModel *model);
/* The Escape presses seen so far (a change tells a screen one came). */
int launcher_capture_escape_count();
/* The pads plugged in at the last frame (at most 8). */
const LauncherPadInfo *launcher_capture_pads(int *count);
/* Whether the pad of SDL instance `instance_id` has no button held and no
   stick or trigger pressed (a pad not plugged in is at rest). */
bool launcher_capture_pad_at_rest(int instance_id);
/* Play is chosen: the gamepad players' pads, as the last frame found them
   plugged in, are stored for the game. */
void launcher_capture_prepare_launch(LauncherModel *model);
/* Closes the gamepads opened for captures (the window is closing). */
void launcher_capture_close_pads();

#endif

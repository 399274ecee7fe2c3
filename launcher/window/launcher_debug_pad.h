/* The automation script's gamepad: one SDL virtual game controller (15
   buttons and 6 axes in SDL's gamepad order) attached when the script asks,
   whose buttons and axes later commands set. SDL's own game-controller path
   sees it as any plugged-in pad: the launcher's binding capture, and the
   game the launcher hands over to (SDL stays up across the hand-over, and
   the pad with what it holds). Reached only from ZOZ_SCRIPT. UI thread
   only. */
#ifndef MORV_LAUNCHER_WINDOW_LAUNCHER_DEBUG_PAD_H
#define MORV_LAUNCHER_WINDOW_LAUNCHER_DEBUG_PAD_H

#ifdef __cplusplus
extern "C" {
#endif

/* Attaches the pad (once; again does nothing) with its triggers at rest;
   prints "[dbg] pad plugged: <guid>", or "[dbg] pad FAILED: <why>". */
void launcher_debug_pad_plug(void);
/* "name,value": SDL's button name ("a", "guide", "dpup", ...) with 1 down
   or 0 up, or SDL's axis name ("leftx", "lefttrigger", ...) with its raw
   value (-32768..32767; a trigger rests at -32768). Unknown names and a pad
   not plugged are reported on standard error. */
void launcher_debug_pad_button(const char *arg);
void launcher_debug_pad_axis(const char *arg);

#ifdef __cplusplus
}
#endif

#endif

/* Window events of one VBlank: a close (or a quit signal) ends the run in
   order with status 0; the hotkeys of config.ini's [KeyMap] act (rewind,
   the save-state menu, volume, fullscreen, F11 too); gamepads come and go;
   keys and mouse buttons update the held-input state the pads are sampled
   from. Then player 1's gamepad hotkeys and the rewind frame note. */
#ifndef MORV_FRONTEND_HOST_EVENTS_H
#define MORV_FRONTEND_HOST_EVENTS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Drains the event queue and acts on it. */
void host_events_drain(void);
/* Gamepads read and the window pumped again: keys and mouse buttons still
   queued count as held (or released) now, and stay queued for the next
   drain, which acts on them. */
void host_events_catch_up_held(void);

#ifdef __cplusplus
}
#endif

#endif

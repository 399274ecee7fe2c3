/* Window events of one VBlank: a close (or a quit signal) ends the run in
   order with status 0; F11 or Alt+Return toggles fullscreen; keys and mouse
   buttons update the held-input state the pads are sampled from. */
#ifndef MORV_FRONTEND_HOST_EVENTS_H
#define MORV_FRONTEND_HOST_EVENTS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Drains the event queue and acts on it. */
void host_events_drain(void);

#ifdef __cplusplus
}
#endif

#endif

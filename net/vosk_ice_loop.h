/* The network library's one GLib main-loop thread, on which every libnice
   agent's sockets, timers and callbacks run. Shared by all agents: the first
   acquire starts it, the last release stops and joins it. */
#ifndef MORV_NET_VOSK_ICE_LOOP_H
#define MORV_NET_VOSK_ICE_LOOP_H

#include <glib.h>
#include <nice/agent.h>

/* The loop's context, running, or null when the thread cannot start. */
GMainContext *vosk_ice_loop_acquire(void);
void vosk_ice_loop_release(void);
/* Runs fn(data) on the loop thread and waits for it to return. Callers are
   never the loop thread itself. */
void vosk_ice_loop_run_sync(void (*fn)(void *), void *data);
/* On the loop thread: closes a libnice agent whose handlers are already
   disconnected (its TURN allocations are released at the server) and drops
   the reference. The last release waits a moment for closes under way. */
void vosk_ice_loop_close_agent(NiceAgent *agent);

#endif

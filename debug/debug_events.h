/* Asynchronous events (watchpoint hits): posted on the emulation thread and
   carried to the clients that opened the event stream, each as one line
   holding one JSON object with an "event" key and "dropped", the events
   lost so far. Up to 64 wait while nobody reads; later ones are counted
   as dropped. */
#ifndef MORV_DEBUG_DEBUG_EVENTS_H
#define MORV_DEBUG_DEBUG_EVENTS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#define DEBUG_EVENTS_PENDING_MAX 64

/* Forgets what waits and the dropped count (start-up). */
void debug_events_reset();
/* Queues the event `name` with `members`, further JSON members (each
   "key":value, comma-separated; may be empty). */
void debug_event_post(const char *name, const std::string &members);
/* Takes every waiting event as a whole line ('\n' ended), oldest first. */
void debug_events_take(std::vector<std::string> *lines);
/* Counts `n` events lost after they were taken (a reader that fell behind). */
void debug_events_lost(uint64_t n);
uint64_t debug_events_dropped();
size_t debug_events_pending();

#endif

/* The hand-off between the command thread and the emulation thread: one request
   slot and one reply, each request tagged with a sequence number. A reply
   reaches only the connection that posted its request; a reply finished
   after its client was told the machine is busy is dropped, and a request
   nobody took before the busy reply is withdrawn, so it never runs later. */
#ifndef MORV_DEBUG_DEBUG_HANDOFF_H
#define MORV_DEBUG_DEBUG_HANDOFF_H

#include <stddef.h>
#include <stdint.h>

#include <string>

/* Empties the slot and opens it (start-up). */
void debug_handoff_open();
/* Wakes a waiting submitter for good (shutdown). */
void debug_handoff_close();

/* Command thread: posts the line and waits up to timeout_ms for its reply. 1
   with the reply, 0 when busy (timed out) or closed. */
int debug_handoff_submit(const std::string &line, int timeout_ms, std::string *reply);

/* Emulation thread: takes the posted request, if any. */
int debug_handoff_take(std::string *line, uint64_t *seq);
/* Emulation thread: the reply of request `seq`; dropped when stale. */
void debug_handoff_finish(uint64_t seq, const char *reply, size_t length);
/* Replies dropped because their client had been answered busy. */
uint64_t debug_handoff_stale_drops();

#endif

/*
 * Holds posted events in a mutex-guarded queue until a reader drains them; the text is built at
 * posting but finished when taken, so "dropped" tells the losses known at delivery.
 */
#include "debug/debug_events.h"

#include <deque>
#include <mutex>

namespace {

struct Events {
  std::mutex m;
  std::deque<std::string> waiting;  // members after "event":NAME, without braces
  uint64_t dropped = 0;
};

Events s_ev;

}  // namespace

void debug_events_reset() {
  std::lock_guard<std::mutex> lock(s_ev.m);
  s_ev.waiting.clear();
  s_ev.dropped = 0;
}

void debug_event_post(const char *name, const std::string &members) {
  std::lock_guard<std::mutex> lock(s_ev.m);
  if (s_ev.waiting.size() >= DEBUG_EVENTS_PENDING_MAX) {
    s_ev.dropped++;
    return;
  }
  // Running out of memory while queuing counts as a lost event and does not reach the poster as an
  // exception.
  try {
    s_ev.waiting.push_back("\"event\":\"" + std::string(name) + "\"" + (members.empty() ? "" : "," + members));
  } catch (...) {
    s_ev.dropped++;
  }
}

void debug_events_take(std::vector<std::string> *lines) {
  std::lock_guard<std::mutex> lock(s_ev.m);
  while (!s_ev.waiting.empty()) {
    // The line is stored before the event is popped, so a failed push_back leaves that event
    // waiting.
    lines->push_back("{" + s_ev.waiting.front() + ",\"dropped\":" + std::to_string(s_ev.dropped) + "}\n");
    s_ev.waiting.pop_front();
  }
}

void debug_events_lost(uint64_t n) {
  std::lock_guard<std::mutex> lock(s_ev.m);
  s_ev.dropped += n;
}

uint64_t debug_events_dropped() {
  std::lock_guard<std::mutex> lock(s_ev.m);
  return s_ev.dropped;
}

size_t debug_events_pending() {
  std::lock_guard<std::mutex> lock(s_ev.m);
  return s_ev.waiting.size();
}

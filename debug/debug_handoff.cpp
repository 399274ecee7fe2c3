/*
 * Passes one request line at a time to the emulation thread and brings its reply back, with one
 * mutex over all the state. Submit fills the slot and sleeps, take empties the slot, and finish
 * stores the reply and wakes the sleeper. The sequence number ties the three together, and nothing
 * can be submitted until the hand-off has been opened.
 */
#include "debug/debug_handoff.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

struct Handoff {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  uint64_t next_seq = 0;
  bool posted = false;
  uint64_t posted_seq = 0;
  std::string posted_line;
  uint64_t waiting_seq = 0;  // the request a connection waits for; 0 none
  bool ready = false;
  std::string reply;
  uint64_t stale = 0;
};

Handoff s_h;

}  // namespace

void debug_handoff_open() {
  std::lock_guard<std::mutex> lock(s_h.m);
  s_h.open = true;
  // next_seq is not reset, so a reply to a request from before a reopening cannot match a newer
  // one.
  s_h.posted = s_h.ready = false;
  s_h.waiting_seq = 0;
  s_h.posted_line.clear();
  s_h.reply.clear();
}

// Leaves ready alone: a reply finished just before closing still reaches its submitter.
void debug_handoff_close() {
  {
    std::lock_guard<std::mutex> lock(s_h.m);
    s_h.open = false;
    s_h.posted = false;
  }
  s_h.cv.notify_all();
}

int debug_handoff_submit(const std::string &line, int timeout_ms, std::string *reply) {
  std::unique_lock<std::mutex> lock(s_h.m);
  if (!s_h.open) return 0;
  // Counting up first makes 1 the lowest number, which keeps 0 free to mean that nobody waits.
  const uint64_t seq = ++s_h.next_seq;
  s_h.posted = true;
  s_h.posted_seq = seq;
  s_h.posted_line = line;
  s_h.waiting_seq = seq;
  s_h.ready = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  const bool got = s_h.cv.wait_until(lock, deadline, [] { return s_h.ready || !s_h.open; }) && s_h.ready;
  s_h.waiting_seq = 0;
  if (got) {
    s_h.ready = false;
    if (reply) reply->swap(s_h.reply);
    s_h.reply.clear();
    return 1;
  }
  if (s_h.posted && s_h.posted_seq == seq) s_h.posted = false;
  return 0;
}

int debug_handoff_take(std::string *line, uint64_t *seq) {
  std::lock_guard<std::mutex> lock(s_h.m);
  if (!s_h.posted) return 0;
  s_h.posted = false;
  if (line) line->swap(s_h.posted_line);
  s_h.posted_line.clear();
  if (seq) *seq = s_h.posted_seq;
  return 1;
}

void debug_handoff_finish(uint64_t seq, const char *reply, size_t length) {
  {
    std::lock_guard<std::mutex> lock(s_h.m);
    if (!s_h.open || s_h.waiting_seq != seq) {
      s_h.stale++;
      return;
    }
    s_h.reply.assign(reply ? reply : "", reply ? length : 0);
    s_h.ready = true;
  }
  s_h.cv.notify_all();
}

uint64_t debug_handoff_stale_drops() {
  std::lock_guard<std::mutex> lock(s_h.m);
  return s_h.stale;
}

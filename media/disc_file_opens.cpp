/*
 * Keeps one process-wide tally that any thread may bump; relaxed ordering suffices because it
 * guards no other data.
 */
#include "media/disc_file_opens.h"

#include <atomic>

namespace {

std::atomic<uint64_t> s_opens{0};

}  // namespace

extern "C" {

void disc_file_opens_note(void) {
  s_opens.fetch_add(1, std::memory_order_relaxed);
}

uint64_t disc_file_opens_count(void) {
  return s_opens.load(std::memory_order_relaxed);
}

}  // extern "C"

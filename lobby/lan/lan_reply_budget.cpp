/*
 * Limits replies with two fixed-window counts, one shared by all sources and one per IPv4 address
 * in a table of 64 entries. Each request renews whichever windows have run out, and must pass both
 * limits before it is counted in either.
 */
#include "lobby/lan/lan_reply_budget.h"

namespace {

constexpr int kSources = 64;

struct SourceCount {
  uint32_t address;
  uint64_t window_ms;  // start of its window; 0: unused
  uint32_t count;
};

SourceCount s_sources[kSources];
uint64_t s_window_ms;
uint32_t s_window_count;

bool expired(uint64_t start, uint64_t now) {
  return start == 0 || now - start >= AE_LAN_REPLY_WINDOW_MS;
}

}  // namespace

bool ae_np_lan_reply_budget_take(const VoskSockAddr &from, uint64_t now_ms) {
  if (now_ms == 0) now_ms = 1;  // 0 marks an unused entry
  if (expired(s_window_ms, now_ms)) {
    s_window_ms = now_ms;
    s_window_count = 0;
  }
  if (s_window_count >= AE_LAN_REPLIES_PER_WINDOW) return false;
  const uint32_t address = from.sin_addr.s_addr;
  SourceCount *entry = nullptr, *spare = nullptr;
  for (SourceCount &c : s_sources) {
    // The scan does not stop at the first spare entry, since the address may still be listed
    // further on.
    if (c.window_ms != 0 && c.address == address) entry = &c;
    if (!spare && expired(c.window_ms, now_ms)) spare = &c;
  }
  if (entry && expired(entry->window_ms, now_ms)) *entry = SourceCount{address, now_ms, 0};
  if (!entry) {
    if (!spare) return false;  // every entry busy this window: a flood of sources
    *spare = SourceCount{address, now_ms, 0};
    entry = spare;
  }
  // A refusal leaves both counts alone: a fifth request from one address inside its 1000 ms does
  // not use up the shared 32.
  if (entry->count >= AE_LAN_REPLIES_PER_SOURCE) return false;
  entry->count++;
  s_window_count++;
  return true;
}

void ae_np_lan_reply_budget_reset(void) {
  for (SourceCount &c : s_sources) c = SourceCount{};
  s_window_ms = 0;
  s_window_count = 0;
}

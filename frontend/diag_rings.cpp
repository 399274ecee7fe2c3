/*
 * Keeps recent history in fixed arrays indexed by running totals. A writer stores at the total
 * modulo the ring size and then advances the total; a reader passes a sequence number, which is
 * checked against the same total before the slot is copied out. Load transitions are stored on
 * change only, stack samples at a fixed stride, and the latter are read as one JSON text.
 */
#include "frontend/diag_rings.h"

#include <cstdio>

extern "C" {
uint32_t g_stack_frame_now;
uint32_t g_stack_used_now_kb;
uint32_t g_stack_prof_seq;
}

namespace {

PresentRingEntry s_pres_ring[PRESENT_RING];
uint64_t s_pres_ring_total;

// Saturates instead of wrapping: -5 becomes 0 and 70000 becomes 65535.
uint16_t u16_of(int v) { return uint16_t(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v); }

LoadTransitionEntry s_load_transitions[LOAD_TRANSITION_RING];
uint64_t s_load_transition_total;
int s_last_read, s_last_load, s_last_accelerated;

struct StackSample {
  uint32_t frame, kb;
};
StackSample g_stack_prof[STACK_PROFILE_RING];

}  // namespace

extern "C" {

// The returned pointer aims into the ring itself, so what the caller writes through it becomes
// part of the stored entry. The slot is reused 4096 commits later.
PresentRingEntry *present_ring_commit(uint64_t frame, int kind, int width, int frame_height, int present_width) {
  PresentRingEntry &e = s_pres_ring[s_pres_ring_total % PRESENT_RING];
  e = PresentRingEntry{};
  e.frame = uint32_t(frame);
  e.source_width = u16_of(width);
  e.frame_height = u16_of(frame_height);
  e.present_width = u16_of(present_width);
  e.kind = uint8_t(kind);
  e.frames_since_tag = 0x7FFFFFFF;
  s_pres_ring_total++;
  return &e;
}

uint64_t present_ring_total(void) { return s_pres_ring_total; }

int present_ring_get(uint64_t seq, PresentRingEntry *out) {
  // `seq` is compared with the total first, which keeps the unsigned subtraction from wrapping.
  // With a total of 5000, entries 904 to 4999 can be read.
  if (!out || seq >= s_pres_ring_total || s_pres_ring_total - seq > PRESENT_RING) return 0;
  *out = s_pres_ring[seq % PRESENT_RING];
  return 1;
}

void load_transition_note(uint64_t frame, uint32_t ms, int read, int load, int accelerated, uint32_t run) {
  // Flags are reduced to 0 or 1 before the comparison, so a change from 1 to 5 is no transition. A
  // change of `run` alone adds no entry either.
  read = read != 0;
  load = load != 0;
  accelerated = accelerated != 0;
  if (read == s_last_read && load == s_last_load && accelerated == s_last_accelerated) return;
  LoadTransitionEntry &e = s_load_transitions[s_load_transition_total % LOAD_TRANSITION_RING];
  e = LoadTransitionEntry{};
  e.frame = uint32_t(frame);
  e.ms = ms;
  e.run = uint16_t(run > 0xFFFF ? 0xFFFF : run);
  e.read = uint8_t(read);
  e.load = uint8_t(load);
  e.accelerated = uint8_t(accelerated);
  s_load_transition_total++;
  s_last_read = read;
  s_last_load = load;
  s_last_accelerated = accelerated;
}

uint64_t load_transition_total(void) { return s_load_transition_total; }

int load_transition_get(uint64_t seq, LoadTransitionEntry *out) {
  if (!out || seq >= s_load_transition_total || s_load_transition_total - seq > LOAD_TRANSITION_RING) return 0;
  *out = s_load_transitions[seq % LOAD_TRANSITION_RING];
  return 1;
}

void stack_profile_sample(uint64_t frame) {
  g_stack_frame_now = uint32_t(frame);
  g_stack_used_now_kb = 0;
  if (frame % STACK_PROFILE_STRIDE != 0) return;
  g_stack_prof[g_stack_prof_seq % STACK_PROFILE_RING] = StackSample{uint32_t(frame), 0};
  g_stack_prof_seq++;
}

size_t stack_profile_json(char *buffer, size_t size) {
  const uint32_t count = g_stack_prof_seq < STACK_PROFILE_RING ? g_stack_prof_seq : STACK_PROFILE_RING;
  char head[160];
  const int hn = std::snprintf(head, sizeof head,
                               "{\"now\":{\"f\":%u,\"kb\":%u},\"max_kb\":0,\"stride\":%d,\"count\":%u,\"samples\":[",
                               g_stack_frame_now, g_stack_used_now_kb, STACK_PROFILE_STRIDE, count);
  // The 3 extra bytes hold the closing "]}" and the terminating zero.
  if (!buffer || hn < 0 || size < size_t(hn) + 3) return 0;
  size_t n = size_t(hn);
  std::snprintf(buffer, size, "%s", head);
  // After 600 samples `count` is 512 and `first` is 88, so the loop runs from sample 88 to 599.
  const uint32_t first = g_stack_prof_seq - count;
  // A sample takes at most 33 characters with its comma, so 48 free bytes rule out truncation and
  // still leave room for the ending. `n` therefore stays the true length.
  for (uint32_t i = 0; i < count && size - n >= 48; i++) {
    const StackSample &s = g_stack_prof[(first + i) % STACK_PROFILE_RING];
    n += size_t(std::snprintf(buffer + n, size - n, "%s{\"f\":%u,\"kb\":%u}", i ? "," : "", s.frame, s.kb));
  }
  n += size_t(std::snprintf(buffer + n, size - n, "]}"));
  return n;
}

// Resetting the totals is enough: the old entries stay in memory, but the readers refuse any
// sequence number at or above the total.
void diag_rings_clear(void) {
  s_pres_ring_total = 0;
  s_load_transition_total = 0;
  s_last_read = s_last_load = s_last_accelerated = 0;
  g_stack_prof_seq = 0;
  g_stack_frame_now = g_stack_used_now_kb = 0;
}

}  // extern "C"

// Diagnostic rings: notes on change only, the last 512 entries kept, and the
// stack profile's JSON within the buffer it is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/diag_rings.h"

// Feeds the ring one call at a time and checks which calls leave an entry. The first equals the
// cleared state and is dropped. Frame 2 turns read on and becomes entry 0, frame 3 repeats it and
// is dropped, frame 4 turns load on (entry 1) and frame 5 turns accelerated on (entry 2), hence a
// total of 3.
TEST(LoadTransitions, NotesOnlyChanges) {
  diag_rings_clear();
  load_transition_note(1, 10, 0, 0, 0, 0);  // same as the initial values
  EXPECT_EQ(load_transition_total(), 0u);
  load_transition_note(2, 20, 1, 0, 0, 0);
  load_transition_note(3, 30, 1, 0, 0, 0);
  load_transition_note(4, 40, 7, 1, 0, 70000);  // any non-zero read is on; run saturates
  load_transition_note(5, 50, 1, 1, 1, 5);
  ASSERT_EQ(load_transition_total(), 3u);
  LoadTransitionEntry e;
  ASSERT_EQ(load_transition_get(1, &e), 1);
  EXPECT_EQ(e.frame, 4u);
  EXPECT_EQ(e.ms, 40u);
  EXPECT_EQ(e.run, 0xFFFF);
  EXPECT_EQ(e.read, 1);
  EXPECT_EQ(e.load, 1);
  EXPECT_EQ(e.accelerated, 0);
  ASSERT_EQ(load_transition_get(2, &e), 1);
  EXPECT_EQ(e.frame, 5u);
  EXPECT_EQ(e.accelerated, 1);
  // Sequence numbers count from 0, so with three entries the number 3 is one past the newest.
  EXPECT_EQ(load_transition_get(3, &e), 0);
  // A null output is refused with 0 even though entry 0 exists.
  EXPECT_EQ(load_transition_get(0, nullptr), 0);
}

TEST(LoadTransitions, KeepsTheLast512) {
  diag_rings_clear();
  const uint64_t n = LOAD_TRANSITION_RING + 100;
  // The read flag alternates from 1 at i = 0, so it differs from the cleared state and then from
  // the call before; without that, repeats would be dropped and the total would fall short of n.
  for (uint64_t i = 0; i < n; i++) load_transition_note(i, 0, int(i & 1) ^ 1, 0, 0, 0);
  ASSERT_EQ(load_transition_total(), n);
  LoadTransitionEntry e;
  const struct {
    uint64_t seq;
    int ok;
  } cases[] = {{0, 0}, {99, 0}, {100, 1}, {n - 1, 1}, {n, 0}};
  // With 612 notes the ring holds 100 to 611: 99 was just overwritten, and 612 is not written yet.
  for (const auto &c : cases) {
    EXPECT_EQ(load_transition_get(c.seq, &e), c.ok) << c.seq;
    if (c.ok) {
      EXPECT_EQ(e.frame, uint32_t(c.seq));
    }
  }
}

TEST(PresentRing, KeepsTheLast4096WithTheirSizes) {
  diag_rings_clear();
  EXPECT_EQ(present_ring_total(), 0u);
  PresentRingEntry e;
  EXPECT_EQ(present_ring_get(0, &e), 0);
  const uint64_t n = PRESENT_RING + 10;
  for (uint64_t i = 0; i < n; i++) {
    // Commit hands back the stored entry itself, so a field known only later can still be filled
    // in place, as fallback is on the next line.
    PresentRingEntry *p = present_ring_commit(i, int(i % 4), 320 + int(i % 7), 240, 70000);
    if (i == n - 1) p->fallback = 1;
  }
  ASSERT_EQ(present_ring_total(), n);
  const struct {
    uint64_t seq;
    int ok;
  } cases[] = {{0, 0}, {9, 0}, {10, 1}, {n - 1, 1}, {n, 0}};
  for (const auto &c : cases) {
    EXPECT_EQ(present_ring_get(c.seq, &e), c.ok) << c.seq;
    if (!c.ok) continue;
    EXPECT_EQ(e.frame, uint32_t(c.seq));
    EXPECT_EQ(e.kind, c.seq % 4);
    // Entry 10, the oldest kept, has kind 10 % 4 = 2 and width 320 + 10 % 7 = 323, so a stale slot
    // would show up here.
    EXPECT_EQ(e.source_width, 320 + c.seq % 7);
    EXPECT_EQ(e.frame_height, 240);
    EXPECT_EQ(e.present_width, 0xFFFF) << "saturated";
    // No tag is noted in this test, and the count then reads as the largest int.
    EXPECT_EQ(e.frames_since_tag, 0x7FFFFFFF);
    EXPECT_EQ(e.fallback, c.seq == n - 1 ? 1 : 0);
  }
  EXPECT_EQ(present_ring_get(n - 1, nullptr), 0);
}

TEST(StackProfile, SamplesEvery128thFrameAndWraps) {
  diag_rings_clear();
  for (uint64_t f = 1; f <= 127; f++) stack_profile_sample(f);
  EXPECT_EQ(g_stack_prof_seq, 0u);
  // The current frame is updated on calls that take no sample too.
  EXPECT_EQ(g_stack_frame_now, 127u);
  char buf[24576];
  // The string is built from the returned length, not from a terminator.
  std::string json(buf, stack_profile_json(buf, sizeof buf));
  EXPECT_EQ(json, "{\"now\":{\"f\":127,\"kb\":0},\"max_kb\":0,\"stride\":128,\"count\":0,\"samples\":[]}");
  // 514 samples go in and 512 stay, so the oldest is the third, at frame 3 x 128 = 384, and the
  // newest is at 514 x 128 = 65792.
  for (uint64_t f = 128; f <= 128 * 514; f++) stack_profile_sample(f);
  EXPECT_EQ(g_stack_prof_seq, 514u);
  json.assign(buf, stack_profile_json(buf, sizeof buf));
  // The oldest kept sample is the third one; the newest the 514th.
  const std::string head = "{\"now\":{\"f\":65792,\"kb\":0},\"max_kb\":0,\"stride\":128,\"count\":512,\"samples\":[";
  ASSERT_EQ(json.substr(0, head.size()), head);
  EXPECT_EQ(json.substr(head.size(), 16), "{\"f\":384,\"kb\":0}");
  EXPECT_EQ(json.substr(json.size() - 20), "{\"f\":65792,\"kb\":0}]}");
}

TEST(StackProfile, StopsAddingSamplesNearTheBufferEnd) {
  diag_rings_clear();
  for (uint64_t f = 128; f <= 128 * 20; f += 128) stack_profile_sample(f);
  // Twenty samples need more than 340 characters by themselves, so 160 cut the list short.
  std::vector<char> small(160);
  const size_t n = stack_profile_json(small.data(), small.size());
  const std::string json(small.data(), n);
  ASSERT_LT(n, small.size());
  // Room for the closing brackets is kept back, so a shortened list is still closed.
  EXPECT_EQ(json.substr(json.size() - 2), "]}");
  EXPECT_NE(json.find("{\"f\":128,\"kb\":0}"), std::string::npos);
  EXPECT_EQ(json.find(",{\"f\":2560,"), std::string::npos);  // the newest sample did not fit
  char tiny[8];
  // Eight bytes cannot hold even the head, and the result is 0 rather than a fragment.
  EXPECT_EQ(stack_profile_json(tiny, sizeof tiny), 0u);
}

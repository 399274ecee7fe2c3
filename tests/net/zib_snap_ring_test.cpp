/*
 * Drives the snapshot ring through its C interface with small malloc'd buffers, checking which
 * ticks survive and who owns each buffer. A store that returns 1 takes the buffer over, a refused
 * one leaves it with the caller, and taking the oldest hands it back. Most checks store ticks
 * through a small owning wrapper, then compare the surviving ticks and the count. The save and
 * load test goes through callbacks that share a host record, and the last test covers the
 * millisecond clock.
 */
#include "net/zib_snap_ring.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

/* A malloc'd buffer whose first byte names it, with spare capacity. */
uint8_t *snapshot(uint8_t tag, size_t size = 16) {
  // Every byte carries the tag, not just the first, so a test can check the last byte of the
  // stored length too.
  auto *p = static_cast<uint8_t *>(std::malloc(size * 4));
  std::memset(p, tag, size * 4);
  return p;
}

// Owns the ring and destroys it at scope end, so don't copy it: both copies would destroy the same
// pointer.
struct Ring {
  ZibSnapRing *r;
  explicit Ring(uint32_t depth) : r(zib_snap_ring_create(depth)) {}
  ~Ring() { zib_snap_ring_destroy(r); }
  void store(std::initializer_list<uint32_t> ticks) {
    // ASSERT_EQ needs a function returning void, and a failure leaves this helper, not the calling
    // test.
    for (uint32_t t : ticks) ASSERT_EQ(zib_snap_ring_store(r, t, snapshot((uint8_t)t), 16), 1);
  }
  std::vector<uint32_t> ticks() const {
    std::vector<uint32_t> out;
    // Probes ticks 0 to 63 in turn, so the result is ascending whatever the storing order, and a
    // larger tick would not show up.
    for (uint32_t t = 0; t < 64; t++)
      if (zib_snap_ring_has(r, t)) out.push_back(t);
    return out;
  }
};

TEST(SnapRing, DepthDefaultsAndCap) {
  Ring a(0), b(1000), c(7);
  EXPECT_EQ(zib_snap_ring_depth(a.r), 40u);
  EXPECT_EQ(zib_snap_ring_depth(b.r), 512u);
  EXPECT_EQ(zib_snap_ring_depth(c.r), 7u);
  EXPECT_EQ(zib_snap_ring_count(c.r), 0u);
}

TEST(SnapRing, FullRingEvictsSmallestTickAndReplacesKnownTick) {
  struct Case {
    std::initializer_list<uint32_t> stored;
    std::vector<uint32_t> left;
  };
  // With depth 3, the last row loses 10 to 13, 11 to 14 and 12 to 15.
  const Case cases[] = {
      {{10, 11, 12, 13}, {11, 12, 13}},
      {{12, 10, 11, 13}, {11, 12, 13}},  // smallest, not first stored
      {{10, 11, 12, 11}, {10, 11, 12}},  // same tick again: replaced, nothing evicted
      {{10, 11, 12, 13, 14, 15}, {13, 14, 15}},
  };
  for (const Case &c : cases) {
    Ring ring(3);
    ring.store(c.stored);
    EXPECT_EQ(ring.ticks(), c.left);
    EXPECT_EQ(zib_snap_ring_count(ring.r), 3u);
  }
}

TEST(SnapRing, StoreOfKnownTickHandsOverTheNewBuffer) {
  Ring ring(3);
  ring.store({10, 11});
  // 0xAB differs from the tag 11 of the first buffer, so the byte read below can't come from the
  // replaced one.
  ASSERT_EQ(zib_snap_ring_store(ring.r, 11, snapshot(0xAB, 8), 8), 1);
  uint64_t size = 0;
  const uint8_t *p = zib_snap_ring_peek(ring.r, 11, &size);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(p[7], 0xAB);
  EXPECT_EQ(zib_snap_ring_count(ring.r), 2u);
}

TEST(SnapRing, StoredBuffersShrinkToTheirLength) {
  Ring ring(2);
  auto *big = static_cast<uint8_t *>(std::malloc(4u << 20));  // a writer's grown buffer
  std::memset(big, 7, 4096);
  ASSERT_EQ(zib_snap_ring_store(ring.r, 1, big, 4096), 1);
  uint64_t size = 0;
  const uint8_t *p = zib_snap_ring_peek(ring.r, 1, &size);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, 4096u);
  // The bound sits far above 4096 to allow for allocator rounding, yet well below the 4 MiB first
  // allocated.
  EXPECT_LT(malloc_usable_size(const_cast<uint8_t *>(p)), (size_t)(1u << 20));
  EXPECT_EQ(p[4095], 7);
}

TEST(SnapRing, RefusedStoreLeavesTheBuffer) {
  Ring ring(2);
  uint8_t *mine = snapshot(1);
  EXPECT_EQ(zib_snap_ring_store(ring.r, 5, mine, 0), 0);
  EXPECT_EQ(zib_snap_ring_store(ring.r, 5, nullptr, 16), 0);
  EXPECT_EQ(zib_snap_ring_store(nullptr, 5, mine, 16), 0);
  EXPECT_EQ(zib_snap_ring_count(ring.r), 0u);
  mine[0] = 2;  // still ours (the sanitizers see a use after free otherwise)
  std::free(mine);
}

TEST(SnapRing, PeekOfAbsentTick) {
  Ring ring(4);
  ring.store({3});
  // Starts nonzero so that the 0 expected below has to be written by the peek.
  uint64_t size = 99;
  EXPECT_EQ(zib_snap_ring_peek(ring.r, 4, &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(zib_snap_ring_peek(nullptr, 3, &size), nullptr);
}

TEST(SnapRing, DropAfterKeepsTheGivenTick) {
  Ring ring(8);
  ring.store({10, 11, 12, 13});
  EXPECT_EQ(zib_snap_ring_drop_after(ring.r, 11), 2u);
  EXPECT_EQ(ring.ticks(), (std::vector<uint32_t>{10, 11}));
  EXPECT_EQ(zib_snap_ring_count(ring.r), 2u);
  EXPECT_EQ(zib_snap_ring_drop_tick(ring.r, 10), 1);
  EXPECT_EQ(zib_snap_ring_drop_tick(ring.r, 10), 0);
  EXPECT_EQ(ring.ticks(), (std::vector<uint32_t>{11}));
}

TEST(SnapRing, FreedSlotsAreReusedFromNext) {
  Ring ring(3);
  ring.store({1, 2, 3});
  ASSERT_EQ(zib_snap_ring_drop_tick(ring.r, 2), 1);
  ring.store({4});  // takes the freed slot: nothing evicted
  EXPECT_EQ(ring.ticks(), (std::vector<uint32_t>{1, 3, 4}));
}

TEST(SnapRing, TakeOldestHandsOverItsBuffer) {
  Ring ring(3);
  uint64_t size = 5;
  EXPECT_EQ(zib_snap_ring_take_oldest(ring.r, &size), nullptr);
  EXPECT_EQ(size, 0u);
  ring.store({12, 10, 11});
  uint8_t *p = zib_snap_ring_take_oldest(ring.r, &size);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 10);
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(ring.ticks(), (std::vector<uint32_t>{11, 12}));
  EXPECT_EQ(zib_snap_ring_count(ring.r), 2u);
  // The bytes still carry tag 10; the ring goes by the tick passed in, not by the contents.
  EXPECT_EQ(zib_snap_ring_store(ring.r, 13, p, size), 1);  // the next snapshot in the same buffer
  EXPECT_EQ(ring.ticks(), (std::vector<uint32_t>{11, 12, 13}));
}

TEST(SnapRing, OldestAndNewest) {
  Ring ring(5);
  EXPECT_EQ(zib_snap_ring_oldest_tick(ring.r), 0u);
  EXPECT_EQ(zib_snap_ring_newest_tick(ring.r), 0u);
  ring.store({30, 7, 0xFFFFFFF0u, 12});
  EXPECT_EQ(zib_snap_ring_oldest_tick(ring.r), 7u);
  EXPECT_EQ(zib_snap_ring_newest_tick(ring.r), 0xFFFFFFF0u);  // unsigned, no wrap handling
  zib_snap_ring_clear(ring.r);
  EXPECT_EQ(zib_snap_ring_count(ring.r), 0u);
  EXPECT_EQ(zib_snap_ring_newest_tick(ring.r), 0u);
}

struct Host {
  std::vector<uint32_t> loaded;
  int fail_save = 0;
};

// On failure it returns before touching the outputs, so no buffer changes hands.
int save_cb(void *user, uint32_t tick, uint8_t **buffer, uint64_t *size) {
  if (static_cast<Host *>(user)->fail_save) return 0;
  *buffer = snapshot((uint8_t)tick, 4);
  *size = 4;
  return 1;
}

int load_cb(void *user, uint32_t tick, const uint8_t *buffer, uint64_t size) {
  static_cast<Host *>(user)->loaded.push_back(tick);
  // The 7 is distinct from a plain 1, which shows that the load passes the callback's own result
  // through.
  return size == 4 && buffer[0] == (uint8_t)tick ? 7 : 0;
}

TEST(SnapRing, SaveAndLoadThroughCallbacks) {
  Ring ring(2);
  Host host;
  const ZibSnapCallbacks cb{&host, save_cb, load_cb};
  EXPECT_EQ(zib_snap_ring_save(ring.r, 21, &cb), 1);
  EXPECT_EQ(zib_snap_ring_load(ring.r, 21, &cb), 7);
  EXPECT_EQ(zib_snap_ring_load(ring.r, 22, &cb), 0);
  // Tick 22 was never saved, so its load returned 0 without calling back.
  EXPECT_EQ(host.loaded, (std::vector<uint32_t>{21}));
  EXPECT_TRUE(zib_snap_ring_has(ring.r, 21));  // a load keeps the snapshot
  host.fail_save = 1;
  EXPECT_EQ(zib_snap_ring_save(ring.r, 23, &cb), 0);
  EXPECT_EQ(zib_snap_ring_count(ring.r), 1u);
}

TEST(SnapRing, NullRingAnswersZero) {
  EXPECT_EQ(zib_snap_ring_depth(nullptr), 0u);
  EXPECT_EQ(zib_snap_ring_count(nullptr), 0u);
  EXPECT_EQ(zib_snap_ring_has(nullptr, 1), 0);
  EXPECT_EQ(zib_snap_ring_drop_tick(nullptr, 1), 0);
  EXPECT_EQ(zib_snap_ring_drop_after(nullptr, 1), 0u);
  zib_snap_ring_clear(nullptr);
  zib_snap_ring_destroy(nullptr);
}

TEST(SnapRing, MonotonicClockDoesNotGoBack) {
  const uint32_t a = zib_mono_ms();
  const uint32_t b = zib_mono_ms();
  // Unsigned subtraction stays right across a wrap, while a step back of 1 ms gives 4294967295 and
  // fails.
  EXPECT_LE((uint32_t)(b - a), 60000u);
}

}  // namespace

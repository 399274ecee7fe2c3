// The machine's audio ring: frames come out oldest first and whole across the
// wrap, a writer that laps the reader drops the oldest, and reset empties it.
#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"
#include "machine/machine_internal.h"

namespace {

constexpr int kCap = PSX_MACHINE_AUDIO_RING_FRAMES;

/* Writes frames numbered from `first` (left = number, right = -number, low
   16 bits) as the SPU clock does: into the room the ring offers. */
void write_frames(int first, int count) {
  int done = 0;
  while (done < count) {
    int n = 0;
    s16 *room = psx_audio_ring_room(count - done, &n);
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; i++) {
      room[2 * i] = (s16)(first + done + i);
      room[2 * i + 1] = (s16) - (first + done + i);
    }
    psx_audio_ring_commit(n);
    done += n;
  }
}

void expect_frames(const std::vector<s16> &got, int first, int count) {
  ASSERT_EQ(got.size(), 2u * (size_t)count);
  for (int i = 0; i < count; i++) {
    ASSERT_EQ(got[2 * i], (s16)(first + i)) << "frame " << i;
    ASSERT_EQ(got[2 * i + 1], (s16) - (first + i)) << "frame " << i;
  }
}

std::vector<s16> read_frames(int max) {
  std::vector<s16> out(2 * (size_t)max);
  const int n = psx_machine_audio_read(out.data(), max);
  out.resize(2 * (size_t)n);
  return out;
}

struct AudioRing : ::testing::Test {
  void SetUp() override { psx_audio_ring_reset(); }
};

TEST_F(AudioRing, RoomStopsAtTheEndOfTheStore) {
  write_frames(0, kCap - 3);
  int n = 0;
  psx_audio_ring_room(10, &n);
  EXPECT_EQ(n, 3);
  psx_audio_ring_room(2, &n);
  EXPECT_EQ(n, 2);
}

TEST_F(AudioRing, ReadsOldestFirstInPiecesAndAcrossTheWrap) {
  write_frames(0, kCap - 100);
  EXPECT_EQ(psx_machine_audio_available(), kCap - 100);
  expect_frames(read_frames(kCap - 200), 0, kCap - 200);
  write_frames(kCap - 100, 300);  // wraps 200 frames to the front
  EXPECT_EQ(psx_machine_audio_available(), 400);
  expect_frames(read_frames(1000), kCap - 200, 400);
  EXPECT_EQ(psx_machine_audio_available(), 0);
  EXPECT_TRUE(read_frames(5).empty());
  EXPECT_EQ(psx_machine_audio_dropped(), 0u);
}

TEST_F(AudioRing, AWriterThatLapsTheReaderDropsTheOldest) {
  write_frames(0, kCap + 500);
  EXPECT_EQ(psx_machine_audio_available(), kCap);
  EXPECT_EQ(psx_machine_audio_dropped(), 500u);
  expect_frames(read_frames(kCap), 500, kCap);
}

TEST_F(AudioRing, NothingIsReadIntoNoBufferOrNoRoom) {
  write_frames(0, 10);
  EXPECT_EQ(psx_machine_audio_read(nullptr, 10), 0);
  s16 one[2];
  EXPECT_EQ(psx_machine_audio_read(one, 0), 0);
  EXPECT_EQ(psx_machine_audio_available(), 10);
}

TEST_F(AudioRing, ResetEmptiesTheRingAndItsDropCount) {
  write_frames(0, kCap + 1);
  psx_audio_ring_reset();
  EXPECT_EQ(psx_machine_audio_available(), 0);
  EXPECT_EQ(psx_machine_audio_dropped(), 0u);
  write_frames(7, 2);
  expect_frames(read_frames(4), 7, 2);
}

}  // namespace

/* The machine's audio ring: interleaved stereo frames in one fixed store.
   Positions are running frame counts, so full and empty need no flag; a
   writer that laps the reader drops the oldest frames. */
#include <cstring>

#include "machine/machine.h"
#include "machine/machine_internal.h"

namespace {
constexpr u64 kCap = PSX_MACHINE_AUDIO_RING_FRAMES;
static_assert((kCap & (kCap - 1)) == 0, "the ring's capacity is a power of two");
s16 s_store[2 * kCap];
u64 s_write;
u64 s_read;
u64 s_dropped;
}  // namespace

extern "C" {

void psx_audio_ring_reset(void) {
  s_write = 0;
  s_read = 0;
  s_dropped = 0;
}

s16 *psx_audio_ring_room(int want, int *frames) {
  const u64 at = s_write & (kCap - 1);
  const u64 room = kCap - at;
  *frames = want < 0 ? 0 : (u64)want < room ? want : (int)room;
  return &s_store[2 * at];
}

void psx_audio_ring_commit(int frames) {
  if (frames <= 0) return;
  s_write += (u64)frames;
  if (s_write - s_read > kCap) {
    s_dropped += s_write - s_read - kCap;
    s_read = s_write - kCap;
  }
}

int psx_machine_audio_available(void) {
  return (int)(s_write - s_read);
}

u64 psx_machine_audio_dropped(void) {
  return s_dropped;
}

int psx_machine_audio_read(s16 *frames, int max) {
  if (!frames || max <= 0) return 0;
  int done = 0;
  while (done < max && s_read < s_write) {
    const u64 at = s_read & (kCap - 1);
    u64 n = s_write - s_read;
    if (n > kCap - at) n = kCap - at;
    if (n > (u64)(max - done)) n = (u64)(max - done);
    std::memcpy(frames + 2 * done, &s_store[2 * at], n * 2 * sizeof(s16));
    s_read += n;
    done += (int)n;
  }
  return done;
}

}  // extern "C"

// The verified-tip pin and the fork cap; see the header.
#include "netplay/psx_netplay_rb_pin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "netplay/psx_netplay_rb_state.h"
#include "util/psx_log.h"

namespace {

// Owns `data`, a malloc'd block; `tick` and `size` mean something only while it is non-null.
struct Pin {
  uint8_t *data;
  size_t size;
  uint32_t tick;
  uint32_t fork_cap;
} p;

}  // namespace

extern "C" {

int pin_baseline_from_ring(uint32_t tick) {
  uint64_t size = 0;
  const uint8_t *image = g_rb.ring ? zib_snap_ring_peek(g_rb.ring, tick, &size) : nullptr;
  if (!image || !size) return 0;
  uint8_t *copy = static_cast<uint8_t *>(std::malloc(size_t(size)));
  if (!copy) return 0;
  std::memcpy(copy, image, size_t(size));
  // The old pin is freed only once the new copy is complete, so a failure above leaves it usable.
  std::free(p.data);
  p.data = copy;
  p.size = size_t(size);
  p.tick = tick;
  psx_log(PSX_LOG_INFO, "morvathen: rb baseline pinned tick=%u bytes=%zu\n", tick, p.size);
  std::fflush(stderr);
  return 1;
}

int psx_netplay_rb_pin_valid_for(uint32_t tick) {
  // The data test is needed because `tick` is also 0 when nothing is pinned.
  return p.data && p.tick == tick;
}

const uint8_t *psx_netplay_rb_pin_image(uint32_t tick, size_t *size) {
  // On a miss `*size` is left as it was. The returned pointer is borrowed: the next successful pin
  // or a reset frees it.
  if (!psx_netplay_rb_pin_valid_for(tick)) return nullptr;
  if (size) *size = p.size;
  return p.data;
}

int psx_netplay_rb_pin_tick(uint32_t *tick) {
  if (tick) *tick = p.data ? p.tick : 0;
  return p.data != nullptr;
}

uint32_t psx_netplay_rb_baseline_fork_cap(void) {
  return p.fork_cap;
}

void psx_netplay_rb_fork_cap_note(uint32_t load, const char *what) {
  // The cap only falls until it is cleared: at 120, a note of 130 or 120 is ignored and 90 lowers
  // it.
  if (!load || (p.fork_cap && load >= p.fork_cap)) return;
  p.fork_cap = load;
  psx_log(PSX_LOG_INFO, "morvathen: rb fork cap \xE2\x80\x94 next load must be < %u (%s)\n", load, what);
  std::fflush(stderr);
}

void psx_netplay_rb_fork_cap_clear(void) {
  p.fork_cap = 0;
}

void psx_netplay_rb_pin_reset(void) {
  std::free(p.data);
  p = Pin{};
}

}  // extern "C"

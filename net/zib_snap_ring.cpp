/*
 * Holds a bounded set of state snapshots, one heap buffer per tick, and evicts the smallest tick
 * when a new one finds no free slot. Ownership is what tells the calls apart: a successful store
 * takes the buffer over, peek lends it until its slot is replaced or dropped, and taking the
 * oldest hands it to the caller to free. Saving and loading move a state between the callbacks and
 * the slots. Nothing here locks, so callers that share a ring must serialise their calls.
 */
#include "net/zib_snap_ring.h"

#include <time.h>

#include <cstdlib>

namespace {

/* The used slot of the tick with the lowest index, or -1. */
int find(const ZibSnapRing *ring, uint32_t tick) {
  for (uint32_t i = 0; i < ring->depth; i++)
    if (ring->slots[i].used && ring->slots[i].tick == tick) return (int)i;
  return -1;
}

// Frees the slot's buffer, so a caller that wants to keep it must null the pointer first.
void release(ZibSnapRing *ring, ZibSnapSlot &slot) {
  std::free(slot.buffer);
  slot = ZibSnapSlot{};
  if (ring->count) ring->count--;
}

/* Buffers come in with the capacity their writer grew them to. */
uint8_t *shrink(uint8_t *buffer, uint64_t size) {
  void *p = std::realloc(buffer, (size_t)size);
  // When realloc fails the old block is still valid and is kept at its larger capacity.
  return p ? static_cast<uint8_t *>(p) : buffer;
}

void fill(ZibSnapSlot &slot, uint32_t tick, uint8_t *buffer, uint64_t size) {
  slot.used = 1;
  slot.tick = tick;
  slot.buffer = shrink(buffer, size);
  slot.size = size;
}

}  // namespace

extern "C" {

ZibSnapRing *zib_snap_ring_create(uint32_t depth) {
  if (depth == 0) depth = ZIB_SNAP_RING_DEFAULT_DEPTH;
  if (depth > ZIB_SNAP_RING_MAX_DEPTH) depth = ZIB_SNAP_RING_MAX_DEPTH;
  ZibSnapRing *ring = static_cast<ZibSnapRing *>(std::calloc(1, sizeof(ZibSnapRing)));
  if (!ring) return nullptr;
  ring->slots = static_cast<ZibSnapSlot *>(std::calloc(depth, sizeof(ZibSnapSlot)));
  if (!ring->slots) {
    std::free(ring);
    return nullptr;
  }
  ring->depth = depth;
  return ring;
}

void zib_snap_ring_clear(ZibSnapRing *ring) {
  if (!ring) return;
  for (uint32_t i = 0; i < ring->depth; i++) {
    std::free(ring->slots[i].buffer);
    ring->slots[i] = ZibSnapSlot{};
  }
  ring->count = 0;
  ring->next = 0;
}

void zib_snap_ring_destroy(ZibSnapRing *ring) {
  if (!ring) return;
  zib_snap_ring_clear(ring);
  std::free(ring->slots);
  std::free(ring);
}

uint32_t zib_snap_ring_depth(const ZibSnapRing *ring) {
  return ring ? ring->depth : 0;
}

uint32_t zib_snap_ring_count(const ZibSnapRing *ring) {
  return ring ? ring->count : 0;
}

int zib_snap_ring_has(const ZibSnapRing *ring, uint32_t tick) {
  return ring && find(ring, tick) >= 0 ? 1 : 0;
}

// On 1 the ring owns buffer; on 0 it remains the caller's. It must come from malloc, calloc or
// realloc, since it is reallocated and freed here.
int zib_snap_ring_store(ZibSnapRing *ring, uint32_t tick, uint8_t *buffer, uint64_t size) {
  if (!ring || !buffer || size == 0) return 0;
  // Reusing the slot keeps each tick unique and leaves count and next alone.
  if (const int at = find(ring, tick); at >= 0) {
    ZibSnapSlot &slot = ring->slots[at];
    std::free(slot.buffer);
    fill(slot, tick, buffer, size);
    return 1;
  }
  if (ring->count < ring->depth) {
    // Starts at next and wraps: with depth 4 and next 2, slots 2, 3, 0 and 1 are tried. Dropped
    // ticks can leave gaps anywhere, so the slot at next need not be free.
    for (uint32_t k = 0; k < ring->depth; k++) {
      const uint32_t i = (ring->next + k) % ring->depth;
      if (ring->slots[i].used) continue;
      fill(ring->slots[i], tick, buffer, size);
      ring->count++;
      ring->next = (i + 1) % ring->depth;
      return 1;
    }
  }
  /* Full: the smallest tick goes (among equal ticks the highest index). */
  uint32_t victim = 0;
  for (uint32_t i = 1; i < ring->depth; i++)
    if (ring->slots[i].tick <= ring->slots[victim].tick) victim = i;
  std::free(ring->slots[victim].buffer);
  fill(ring->slots[victim], tick, buffer, size);
  ring->next = (victim + 1) % ring->depth;
  return 1;
}

const uint8_t *zib_snap_ring_peek(const ZibSnapRing *ring, uint32_t tick, uint64_t *size) {
  const int at = ring ? find(ring, tick) : -1;
  if (size) *size = at >= 0 ? ring->slots[at].size : 0;
  return at >= 0 ? ring->slots[at].buffer : nullptr;
}

int zib_snap_ring_save(ZibSnapRing *ring, uint32_t tick, const ZibSnapCallbacks *cb) {
  if (!ring || !cb || !cb->save_state) return 0;
  uint8_t *buffer = nullptr;
  uint64_t size = 0;
  if (!cb->save_state(cb->user, tick, &buffer, &size) || !buffer || size == 0) return 0;
  return zib_snap_ring_store(ring, tick, buffer, size);
}

int zib_snap_ring_load(const ZibSnapRing *ring, uint32_t tick, const ZibSnapCallbacks *cb) {
  if (!ring || !cb || !cb->load_state) return 0;
  uint64_t size = 0;
  const uint8_t *buffer = zib_snap_ring_peek(ring, tick, &size);
  return buffer && size ? cb->load_state(cb->user, tick, buffer, size) : 0;
}

int zib_snap_ring_drop_tick(ZibSnapRing *ring, uint32_t tick) {
  const int at = ring ? find(ring, tick) : -1;
  if (at < 0) return 0;
  release(ring, ring->slots[at]);
  return 1;
}

uint8_t *zib_snap_ring_take_oldest(ZibSnapRing *ring, uint64_t *size) {
  int at = -1;
  for (uint32_t i = 0; ring && i < ring->depth; i++)
    if (ring->slots[i].used && (at < 0 || ring->slots[i].tick < ring->slots[at].tick)) at = (int)i;
  if (size) *size = at >= 0 ? ring->slots[at].size : 0;
  if (at < 0) return nullptr;
  uint8_t *buffer = ring->slots[at].buffer;
  // Nulled so that release does not free what the caller now owns.
  ring->slots[at].buffer = nullptr;
  release(ring, ring->slots[at]);
  return buffer;
}

uint32_t zib_snap_ring_drop_after(ZibSnapRing *ring, uint32_t tick) {
  if (!ring) return 0;
  uint32_t dropped = 0;
  for (uint32_t i = 0; i < ring->depth; i++) {
    // The given tick itself stays: with 10, 11 and 12 stored, dropping after 11 removes only 12.
    if (!ring->slots[i].used || ring->slots[i].tick <= tick) continue;
    release(ring, ring->slots[i]);
    dropped++;
  }
  return dropped;
}

// An empty ring gives 0, which can also be a stored tick; zib_snap_ring_count tells the two apart.
uint32_t zib_snap_ring_oldest_tick(const ZibSnapRing *ring) {
  uint32_t best = 0;
  bool any = false;
  for (uint32_t i = 0; ring && i < ring->depth; i++) {
    if (!ring->slots[i].used || (any && ring->slots[i].tick >= best)) continue;
    best = ring->slots[i].tick;
    any = true;
  }
  return best;
}

uint32_t zib_snap_ring_newest_tick(const ZibSnapRing *ring) {
  uint32_t best = 0;
  for (uint32_t i = 0; ring && i < ring->depth; i++)
    if (ring->slots[i].used && ring->slots[i].tick > best) best = ring->slots[i].tick;
  return best;
}

uint32_t zib_mono_ms(void) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // 2 s and 345678901 ns give 2345. The value wraps after 2^32 ms, about 49.7 days; differences
  // taken in uint32_t stay right across one wrap.
  return (uint32_t)((uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u);
}

}  // extern "C"

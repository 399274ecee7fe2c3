/*
 * Finds an input by the low seven bits of its tick and compares the stored tick, as ticks 5 and
 * 133 share slot 5.
 */
#include "net/vosk_rings.h"

#include <string.h>

extern "C" {

void vosk_ring_clear(VoskInputRing *ring) {
  if (ring) memset(ring, 0, sizeof *ring);
}

void vosk_ring_store(VoskInputRing *ring, const VoskInputSlot *slot) {
  if (ring && slot && slot->valid) ring->slots[slot->tick & (VOSK_RING_SLOTS - 1)] = *slot;
}

int vosk_ring_has(const VoskInputRing *ring, uint32_t tick) {
  if (!ring) return 0;
  const VoskInputSlot &s = ring->slots[tick & (VOSK_RING_SLOTS - 1)];
  return s.valid && s.tick == tick;
}

int vosk_ring_get(const VoskInputRing *ring, uint32_t tick, VoskInputSlot *out) {
  if (!out || !vosk_ring_has(ring, tick)) return 0;
  *out = ring->slots[tick & (VOSK_RING_SLOTS - 1)];
  return 1;
}

// An empty ring gives 0, as does one holding only tick 0; vosk_ring_has tells them apart.
uint32_t vosk_ring_highest_valid(const VoskInputRing *ring) {
  uint32_t best = 0;
  if (!ring) return 0;
  for (const VoskInputSlot &s : ring->slots)
    if (s.valid && s.tick > best) best = s.tick;
  return best;
}

}  // extern "C"

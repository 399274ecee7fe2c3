/* The 128-tick input ring: the slot of tick t is t & 127, a newer tick on an
   occupied slot replaces it. Every function accepts a null ring or slot. */
#ifndef MORV_NET_VOSK_RINGS_H
#define MORV_NET_VOSK_RINGS_H

#include "net/vosk_protocol.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VOSK_RING_SLOTS 128u

typedef struct VoskInputRing {
  VoskInputSlot slots[VOSK_RING_SLOTS];
} VoskInputRing;

void vosk_ring_clear(VoskInputRing *ring);
/* Stores a copy when the slot's valid flag is set. */
void vosk_ring_store(VoskInputRing *ring, const VoskInputSlot *slot);
/* 1 and a copy when the ring holds exactly that tick. */
int vosk_ring_get(const VoskInputRing *ring, uint32_t tick, VoskInputSlot *out);
int vosk_ring_has(const VoskInputRing *ring, uint32_t tick);
uint32_t vosk_ring_highest_valid(const VoskInputRing *ring);

#ifdef __cplusplus
}
#endif

#endif

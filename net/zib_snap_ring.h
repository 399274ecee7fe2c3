/* A ring of machine snapshots keyed by a 32-bit tick (the frame or input
   tick each was taken at): rewind keeps its history in one, rollback the
   states it may return to in another. A fixed set of slots scanned on every
   call; a full ring replaces the snapshot with the smallest tick. The ring
   owns the buffers stored in it (malloc'd; freed with free) and shrinks each
   to its length when it takes it. Ticks compare as unsigned numbers. One
   owner, no lock. */
#ifndef MORV_NET_ZIB_SNAP_RING_H
#define MORV_NET_ZIB_SNAP_RING_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZIB_SNAP_RING_DEFAULT_DEPTH 40u
#define ZIB_SNAP_RING_MAX_DEPTH 512u

typedef struct ZibSnapSlot {
  uint32_t used; /* 0 / 1 */
  uint32_t tick;
  uint8_t *buffer;
  uint64_t size;
} ZibSnapSlot;

typedef struct ZibSnapRing {
  ZibSnapSlot *slots; /* depth records */
  uint32_t depth;
  uint32_t count; /* used slots */
  uint32_t next;  /* where the search for a free slot starts */
} ZibSnapRing;

/* The snapshot callbacks (the leading entries of the rollback host's
   callback record): save_state hands over a malloc'd buffer and returns
   non-zero on success; load_state's result is passed through. */
typedef struct ZibSnapCallbacks {
  void *user;
  int (*save_state)(void *user, uint32_t tick, uint8_t **buffer, uint64_t *size);
  int (*load_state)(void *user, uint32_t tick, const uint8_t *buffer, uint64_t size);
} ZibSnapCallbacks;

/* Depth 0 means 40, more than 512 is cut to 512; NULL when out of memory. */
ZibSnapRing *zib_snap_ring_create(uint32_t depth);
void zib_snap_ring_destroy(ZibSnapRing *ring);
void zib_snap_ring_clear(ZibSnapRing *ring);
uint32_t zib_snap_ring_depth(const ZibSnapRing *ring);
uint32_t zib_snap_ring_count(const ZibSnapRing *ring);
int zib_snap_ring_has(const ZibSnapRing *ring, uint32_t tick);
/* 1: the ring owns the buffer (a tick already held gets the new buffer; a
   full ring evicts its smallest tick). 0 (no ring, no buffer, size 0): the
   buffer stays with the caller. */
int zib_snap_ring_store(ZibSnapRing *ring, uint32_t tick, uint8_t *buffer, uint64_t size);
/* The buffer of the tick, left in the ring; NULL and *size 0 when absent. */
const uint8_t *zib_snap_ring_peek(const ZibSnapRing *ring, uint32_t tick, uint64_t *size);
int zib_snap_ring_save(ZibSnapRing *ring, uint32_t tick, const ZibSnapCallbacks *cb);
int zib_snap_ring_load(const ZibSnapRing *ring, uint32_t tick, const ZibSnapCallbacks *cb);
int zib_snap_ring_drop_tick(ZibSnapRing *ring, uint32_t tick);
/* Takes the snapshot with the smallest tick out of the ring and hands its
   buffer (and size) to the caller, who may write the next snapshot into it;
   NULL and *size 0 when the ring is empty. */
uint8_t *zib_snap_ring_take_oldest(ZibSnapRing *ring, uint64_t *size);
/* Drops every snapshot newer than the tick; returns how many. */
uint32_t zib_snap_ring_drop_after(ZibSnapRing *ring, uint32_t tick);
/* Smallest / largest stored tick; 0 for an empty ring. */
uint32_t zib_snap_ring_oldest_tick(const ZibSnapRing *ring);
uint32_t zib_snap_ring_newest_tick(const ZibSnapRing *ring);
/* Monotonic milliseconds, truncated to 32 bits (callers compare differences). */
uint32_t zib_mono_ms(void);

#ifdef __cplusplus
}
#endif

#endif

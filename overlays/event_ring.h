/* The event ring: the last 65,536 interrupt, DMA and execution-mode events
   with the execution context at the time, for the diagnostic commands. */
#ifndef MORV_OVERLAYS_EVENT_RING_H
#define MORV_OVERLAYS_EVENT_RING_H

#include <stddef.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define EVENT_RING_SIZE 65536u

typedef enum EventRingKind {
  EVENT_RING_NONE = 0,
  EVENT_RING_IRQ_DELIVER = 1,
  EVENT_RING_IRQ_GATE = 2,
  EVENT_RING_ISTAT_RAISE = 3,
  EVENT_RING_ISTAT_CHANGE = 4,
  EVENT_RING_DMA_KICK = 5,
  EVENT_RING_DMA_DONE = 6,
  EVENT_RING_MODE = 7,
  EVENT_RING_DMA_SCHED = 8,
  EVENT_RING_ENQ = 9,
  EVENT_RING_DEQ = 10,
} EventRingKind;

typedef struct EventRingRecord {
  u64 seq, cycle;
  u32 pc, func, ovl, istat, imask, aux;
  u16 kind;
  u8 mode; /* 1 recompiled code, 2 native overlay, 3 interpreter */
  u8 detail;
} EventRingRecord;

void event_ring_record(int kind, u32 detail);
void event_ring_record_aux(int kind, u32 detail, u32 aux);
void event_ring_clear(void);
/* Retained events oldest first into path ("event_ring.json" when null);
   the number written, -1 when the file cannot be written (an old file stays
   as it was). */
int event_ring_dump_file(const char *path);
/* The last n events (n < 1: 256) as {"total":..,"events":[..]}. */
size_t event_ring_dump_json(char *buf, size_t size, int n);
u64 event_ring_total(void);

#ifdef __cplusplus
}
#endif

#endif

/* Memory-card data writes: a one-shot trace of the first RAM store of the
   byte the CPU has just read from a card, in a ring of 4,096 records. */
#ifndef MORV_OVERLAYS_CARD_DATA_WRITES_H
#define MORV_OVERLAYS_CARD_DATA_WRITES_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CARD_DATA_WRITES_CAP 4096

typedef struct CardDataWrite {
  u64 seq, cycle;
  u32 addr, store_pc, func, value;
  u16 state;
  u8 idx, size, slot;
} CardDataWrite;

void card_data_writes_arm(u32 value, u32 state, u32 idx, u32 slot);
/* 1 when the store made a record (armed, and its low byte is the armed value). */
int card_data_writes_check(u32 addr, u32 value, u32 size);
/* min(total, 4096); the ring, the total and the head (each out may be null). */
int card_data_writes_get(const CardDataWrite **ring, u64 *total, u32 *head);
void card_data_writes_reset(void);

#ifdef __cplusplus
}
#endif

#endif

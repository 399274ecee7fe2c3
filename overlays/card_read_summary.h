/* Memory-card read summaries: the first 32 completed card reads with the
   execution context and the start of the sector data. */
#ifndef MORV_OVERLAYS_CARD_READ_SUMMARY_H
#define MORV_OVERLAYS_CARD_READ_SUMMARY_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CARD_READ_SUMMARY_CAP 32

typedef struct CardReadSummary {
  u64 seq, cycle;
  u32 func, store_pc;
  u16 sector;
  u8 slot, cmd, checksum, data_idx;
  u32 dest;
  u8 data[16];
} CardReadSummary;

/* Kept while fewer than 32 are held; data16 may be null. */
void card_read_summary_record(u32 slot, u32 cmd, u32 sector, u32 checksum, u32 data_idx, const u8 *data16);
int card_read_summary_get(const CardReadSummary **out);
void card_read_summary_reset(void);
void card_read_summary_set_dest(u32 dest);

#ifdef __cplusplus
}
#endif

#endif

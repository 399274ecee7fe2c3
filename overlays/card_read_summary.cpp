/*
 * Completed reads fill a fixed array in order, and once it is full further ones are dropped until
 * a reset. The destination comes in a separate call, which writes to the newest record.
 */
#include "overlays/card_read_summary.h"

#include <cstring>

#include "core/psx_cycles.h"
#include "core/psx_generated.h"

namespace {
CardReadSummary s_reads[CARD_READ_SUMMARY_CAP];
int s_read_count;
u64 s_read_seq;
}  // namespace

extern "C" {

void card_read_summary_record(u32 slot, u32 cmd, u32 sector, u32 checksum, u32 data_idx, const u8 *data16) {
  if (s_read_count >= CARD_READ_SUMMARY_CAP) return;
  CardReadSummary &r = s_reads[s_read_count++];
  // Clears the slot, so dest stays 0 until it is set and data stays zero when data16 is null.
  r = CardReadSummary{};
  r.seq = s_read_seq++;
  r.cycle = psx_get_cycle_count();
  r.func = g_cpu_where.func_addr;
  r.store_pc = g_cpu_where.last_store_pc;
  r.sector = (u16)sector;
  r.slot = (u8)slot;
  r.cmd = (u8)cmd;
  r.checksum = (u8)checksum;
  r.data_idx = (u8)data_idx;
  if (data16) std::memcpy(r.data, data16, sizeof r.data);
}

int card_read_summary_get(const CardReadSummary **out) {
  if (out) *out = s_reads;
  return s_read_count;
}

void card_read_summary_reset(void) {
  s_read_count = 0;
  s_read_seq = 0;
  std::memset(s_reads, 0, sizeof s_reads);
}

void card_read_summary_set_dest(u32 dest) {
  if (s_read_count) s_reads[s_read_count - 1].dest = dest;
}

}  // extern "C"

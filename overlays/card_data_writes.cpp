/*
 * Arming holds one byte value with its card context, and a later checked store whose low byte
 * equals it becomes a record with the cycle and the storing function. That match disarms the
 * trace, so each arm gives at most one record, while other stores leave it armed.
 */
#include "overlays/card_data_writes.h"

#include <cstring>

#include "core/psx_cycles.h"
#include "core/psx_generated.h"

namespace {
CardDataWrite s_writes[CARD_DATA_WRITES_CAP];
u32 s_head;
u64 s_total;
struct {
  u8 value, idx, slot;
  u16 state;
  bool armed;
} s_arm;
}  // namespace

extern "C" {

// Arming again before a match replaces the waiting value and its context.
void card_data_writes_arm(u32 value, u32 state, u32 idx, u32 slot) {
  s_arm.value = (u8)value;
  s_arm.state = (u16)state;
  s_arm.idx = (u8)idx;
  s_arm.slot = (u8)slot;
  s_arm.armed = true;
}

int card_data_writes_check(u32 addr, u32 value, u32 size) {
  if (!s_arm.armed || (value & 0xFFu) != s_arm.value) return 0;
  CardDataWrite &w = s_writes[s_head];
  w.seq = s_total++;
  w.cycle = psx_get_cycle_count();
  w.addr = addr;
  w.store_pc = g_cpu_where.last_store_pc;
  w.func = g_cpu_where.func_addr;
  w.value = value;
  w.state = s_arm.state;
  w.idx = s_arm.idx;
  w.size = (u8)size;
  w.slot = s_arm.slot;
  s_arm.armed = false;
  // After slot 4095 the head returns to 0 and the oldest record is overwritten next.
  s_head = (s_head + 1) % CARD_DATA_WRITES_CAP;
  return 1;
}

int card_data_writes_get(const CardDataWrite **ring, u64 *total, u32 *head) {
  if (ring) *ring = s_writes;
  if (total) *total = s_total;
  if (head) *head = s_head;
  return (int)(s_total < CARD_DATA_WRITES_CAP ? s_total : CARD_DATA_WRITES_CAP);
}

void card_data_writes_reset(void) {
  std::memset(s_writes, 0, sizeof s_writes);
  s_total = 0;
  s_head = 0;
  s_arm.armed = false;
}

}  // extern "C"

/*
 * Records device register accesses in two rings, one for reads that fall in listed address ranges
 * and one for writes. Arming a ring allocates it if needed and raises the shared flag in
 * g_psx_mem; debug_mmio_trace_access then stores each accepted access with the CPU and interrupt
 * state of that moment. Records are filed under a running sequence number, by which debug_mmio_at
 * finds them again until they are overwritten. debug_mmio_trace_start has to run before use to set
 * the default ranges.
 */
#include "debug/debug_mmio_trace.h"

#include <memory>
#include <new>

#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_debug_hooks.h"
#include "core/psx_generated.h"
#include "debug/debug_server.h"

namespace {

struct Ring {
  std::unique_ptr<DebugMmioRecord[]> records;
  // Counts the records since the last clear and is also the next sequence number, so the newest
  // record is total - 1.
  u64 total;
  bool armed;
};

Ring s_rings[2];
DebugMmioRange s_ranges[DEBUG_MMIO_RANGES];
int s_range_count;

void refresh_hook() {
  // Both rings share one flag, so the hook can be called for an access whose own ring is disarmed
  // and must test that itself.
  g_psx_mem.mmio_trace = s_rings[DEBUG_MMIO_READS].armed || s_rings[DEBUG_MMIO_WRITES].armed ? 1 : 0;
}

// The upper end is exclusive: the range 0x1F801800 to 0x1F801804 takes 0x1F801803 but not
// 0x1F801804. The start address of the access decides, not its width.
bool in_read_range(u32 p) {
  for (int i = 0; i < s_range_count; i++)
    if (p >= s_ranges[i].lo && p < s_ranges[i].hi) return true;
  return false;
}

}  // namespace

void debug_mmio_trace_start() {
  s_ranges[0] = DebugMmioRange{0x1F801800u, 0x1F801804u};
  s_ranges[1] = DebugMmioRange{0x1F801070u, 0x1F801078u};
  s_range_count = 2;
  for (Ring &r : s_rings) {
    r.total = 0;
    r.armed = false;
  }
  refresh_hook();
}

void debug_mmio_trace_access(u32 write, u32 address, u32 value, u32 width) {
  Ring &ring = s_rings[write ? DEBUG_MMIO_WRITES : DEBUG_MMIO_READS];
  // The armed test also guards the memory, since records is null until the first arming.
  if (!ring.armed || (!write && !in_read_range(address))) return;
  const CPUState *cpu = debug_cpu_ptr;
  auto reg = [&](int r) { return cpu ? cpu->gpr[r] : 0u; };
  // The fields are filled by position and must follow the order of DebugMmioRecord. A read has no
  // store PC and records 0 there.
  ring.records[ring.total % DEBUG_MMIO_RING] = DebugMmioRecord{ring.total,
                                                               address,
                                                               value,
                                                               g_cpu_where.func_addr,
                                                               write ? g_cpu_where.last_store_pc : 0,
                                                               debug_guest_pc(),
                                                               reg(31),
                                                               reg(29),
                                                               reg(4),
                                                               reg(5),
                                                               reg(6),
                                                               reg(7),
                                                               cpu ? cpu->cop0[12] : 0,
                                                               cpu ? cpu->cop0[14] : 0,
                                                               interrupts_get_i_stat(),
                                                               interrupts_get_i_mask(),
                                                               (u32)debug_server_frame_count(),
                                                               (u8)width};
  ring.total++;
}

int debug_mmio_range_count() {
  return s_range_count;
}

DebugMmioRange debug_mmio_range(int slot) {
  return slot >= 0 && slot < s_range_count ? s_ranges[slot] : DebugMmioRange{0, 0};
}

int debug_mmio_range_add(DebugMmioRange r) {
  if (s_range_count >= DEBUG_MMIO_RANGES) return -1;
  // Arming comes before the range is stored, so a failed allocation leaves the table as it was.
  if (!debug_mmio_arm(DEBUG_MMIO_READS, true)) return -2;
  s_ranges[s_range_count] = r;
  return s_range_count++;
}

size_t debug_mmio_arm(int which, bool on) {
  Ring &ring = s_rings[which];
  if (on && !ring.records) ring.records.reset(new (std::nothrow) DebugMmioRecord[DEBUG_MMIO_RING]);
  if (on && !ring.records) return 0;
  ring.armed = on;
  refresh_hook();
  // Disarming keeps the memory and its records, so it too returns the size. A 0 means failure only
  // when arming.
  return ring.records ? (size_t)DEBUG_MMIO_RING * sizeof(DebugMmioRecord) : 0;
}

bool debug_mmio_allocated(int which) {
  return s_rings[which].records != nullptr;
}

u64 debug_mmio_total(int which) {
  return s_rings[which].total;
}

const DebugMmioRecord *debug_mmio_at(int which, u64 seq) {
  const Ring &ring = s_rings[which];
  // With a total of 262145, sequence 0 is overwritten and 1 is the oldest left. Testing seq
  // against total first keeps the subtraction from wrapping.
  if (!ring.records || seq >= ring.total || ring.total - seq > DEBUG_MMIO_RING) return nullptr;
  return &ring.records[seq % DEBUG_MMIO_RING];
}

void debug_mmio_clear(int which) {
  // Resetting the count is enough to make the old records unreachable. The ring stays armed or
  // disarmed, and numbering starts again at 0.
  s_rings[which].total = 0;
}

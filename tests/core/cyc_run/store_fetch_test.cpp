// A store at the last word of a cached line reaches a device register only
// after the fetch of the next instruction: a refill of the next line is
// charged before the write, and the fetch proper then hits.
#include "core/device_events.h"
#include "tests/core/core_fixture.h"

namespace {

using StoreFetch = CoreMachine;

constexpr u32 kT2Count = 0x1F801120u, kT2ModeKseg1 = 0xBF801124u, kT2Target = 0x1F801128u;

TEST_F(StoreFetch, NextLineRefillComesBeforeADeviceStore) {
  ASSERT_EQ(psx_icache_enabled(), 1);
  struct Case {
    const char *what;
    u32 address;  // the store's
    u32 next_pc;
    bool next_cached_before;
    bool isolated;
    u32 before_write;  // cycles charged by the store before its write
  } cases[] = {
      {"device store, next line cold", kT2ModeKseg1, 0x80001010u, false, false, 7},
      {"device store, next line cached", kT2ModeKseg1, 0x80001010u, true, false, 0},
      {"device store, next line cold through KUSEG", kT2ModeKseg1, 0x00001010u, false, false, 7},
      {"device store, uncached code after it", kT2ModeKseg1, 0xA0001010u, false, false, 0},
      {"RAM store", 0x80020000u, 0x80001010u, false, false, 0},
      {"device store with the cache isolated", kT2ModeKseg1, 0x80001010u, false, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    psx_icache_reset();
    if (c.next_cached_before) psx_icache_fetch_miss(&cpu, c.next_pc);
    psx_devices_mmio_sync();
    timers_write(kT2Target, 0xFFFFu);
    timers_write(kT2ModeKseg1, 0);
    const u64 start = now();
    cpu.cop0[PSX_COP0_SR] = c.isolated ? 0x10000u : 0u;
    psx_cyc_fetch_before_store(&cpu, c.address, c.next_pc);
    psx_cyc_store_half(&cpu, c.address, 0);
    cpu.cop0[PSX_COP0_SR] = 0;
    psx_devices_mmio_sync();
    EXPECT_EQ(now() - start, c.before_write);
    EXPECT_EQ(timers_read(kT2Count), 0u);  // a mode write restarts it after any refill
    const u64 fetch_start = now();
    psx_icache_fetch_miss(&cpu, c.next_pc);
    const bool refilled_first = c.before_write != 0 || c.next_cached_before;
    const u64 fetch_cost = refilled_first ? 0 : c.next_pc >= 0xA0000000u ? 4 : 7;
    EXPECT_EQ(now() - fetch_start, fetch_cost);
  }
}

}  // namespace

// BIOS backends: the registry, the unit dispatcher's call vectors, address
// folding and return protocol, and the bridge into compiled game code.
#include <cstdlib>

#include "core/device_events.h"
#include "core/dirty_ram.h"
#include "core/dispatch_tails.h"
#include "core/fntrace.h"
#include "core/psx_bios_backend.h"
#include "core/psx_scheduler.h"
#include "core/traps.h"
#include "core_fixture.h"
#include "tests/core/machine/run_options_scope.h"

extern "C" {
extern int g_test_hits[8];
extern const PsxBiosBackend TestBIOS_psx_bios_backend;
}

namespace {
int g_game_hits;
u32 g_game_resume_seen;

struct Dispatch : CoreMachine {
  ScopedRunOptions run;
  // Unknown targets are recorded and the run goes on (traps take the option at their reset).
  void survive_unknown_dispatch() {
    run.options.fail_fast_unknown_dispatch = 0;
    run.apply();
    psx_traps_reset();
  }
  void SetUp() override {
    CoreMachine::SetUp();
    for (int &h : g_test_hits) h = 0;
    g_game_hits = 0;
    g_game_resume_seen = 0;
    ASSERT_EQ(psx_bios_activate(&TestBIOS_psx_bios_backend), 1);
    psx_devices_service_to_now();
  }
  void TearDown() override {
    psx_game_tables_override(nullptr);
    CoreMachine::TearDown();
  }
};

// The registry as the build seeds it, no backend active.
struct Registry : ::testing::Test {
  void SetUp() override { psx_bios_registry_reset(); }
  void TearDown() override { psx_bios_registry_reset(); }
};
void game_fn(CPUState *ctx) {
  g_game_hits++;
  g_game_resume_seen = ctx->pc;
  ctx->pc = 0;
}

const PsxGameCodeRange kRanges[2] = {{0x80010000, 0x40}, {0x80010040, 0x20}};
const PsxGameDispatchEntry kEntries[3] = {
    {0x80010000, 0, 0, 1, game_fn},
    {0x80010010, 0x80010010, 0, 1, game_fn},  // mid-function resume label
    {0x80010040, 0, 1, 1, game_fn},
};
/* Word slots from 0x80010000: entry 1 at +0, 2 at +0x10, 3 at +0x40; slot +0x20
   names entry 1 although 0x80010020 is inside it; slot +0x30 is a corrupt 9. */
u16 kIndex[0x20];
PsxGameTables make_tables() {
  for (u16 &v : kIndex) v = 0;
  kIndex[0] = 1;
  kIndex[4] = 2;
  kIndex[8] = 1;
  kIndex[12] = 9;
  kIndex[16] = 3;
  return PsxGameTables{kIndex, 0x20, 0x80010000, kEntries, 3, kRanges, 2, 0x10000, 0x90000, 0x80010000};
}
}  // namespace

TEST_F(Dispatch, B0VectorWithAddiuShapeCostsThreeInstructions) {
  psx_write_word(0xB0, 0x240805C4);  // addiu t0, zero, 0x5C4
  psx_write_word(0xB4, 0x01000008);  // jr t0
  psx_write_word(0xB8, 0);
  psx_write_word(0xBC, 0);
  psx_dispatch(&cpu, 0xB0);
  EXPECT_EQ(cpu.gpr[8], 0x5C4u);
  EXPECT_EQ(g_test_hits[1], 1);
  EXPECT_EQ(psx_get_cycle_count(), 3u + 7u);  // three steps and one cache line filled from its first word
  EXPECT_EQ(g_psx_dispatch.depth, 0);
}

TEST_F(Dispatch, A0VectorWithLuiShapeCostsFourInstructions) {
  psx_write_word(0xA0, 0x3C080000);  // lui t0, 0
  psx_write_word(0xA4, 0x250805C4);  // addiu t0, t0, 0x5C4
  psx_write_word(0xA8, 0x01000008);
  psx_write_word(0xAC, 0);
  psx_dispatch(&cpu, 0x800000A0);
  EXPECT_EQ(cpu.gpr[8], 0x5C4u);
  EXPECT_EQ(g_test_hits[1], 1);
  EXPECT_EQ(psx_get_cycle_count(), 4u + 7u);  // four steps and one cache line filled from its first word
}

TEST_F(Dispatch, KernelRomAddressesFoldOntoTheRamCopy) {
  cpu.gpr[31] = 0;
  psx_dispatch(&cpu, 0xBFC10000);  // ROM copy of RAM 0x500
  EXPECT_EQ(g_test_hits[0], 1);
  psx_dispatch(&cpu, 0xBFC00000);
  EXPECT_EQ(g_test_hits[3], 1);
  EXPECT_EQ(g_cpu_where.func_addr, 0x1FC00000u);
}

// Every table dispatch lands in the dispatch ring the reports show.
TEST_F(Dispatch, TableDispatchesFeedTheDispatchRing) {
  psx_dispatch_tails_reset();
  cpu.gpr[31] = 0;
  psx_dispatch(&cpu, 0xBFC10000);
  psx_dispatch(&cpu, 0xBFC00000);
  u32 tail[4] = {};
  ASSERT_EQ(psx_dispatch_ring_tail(tail, 4), 2u);
  EXPECT_EQ(tail[0], 0x500u);  // the RAM copy's row
  EXPECT_EQ(tail[1], 0x1FC00000u);
  EXPECT_EQ(psx_dispatch_ring_total(), 2u);
}

TEST_F(Dispatch, CallReturningWithTheStackMovedOutOfScratchpadCountsAsReturned) {
  cpu.gpr[29] = 0x1F800200;
  cpu.gpr[31] = 0x80001234;
  psx_dispatch_call(&cpu, 0x80000600, 0x80001234);
  EXPECT_EQ(g_test_hits[2], 1);
  EXPECT_EQ(cpu.pc, 0u);
  EXPECT_EQ(g_psx_dispatch.depth, 0);
  EXPECT_EQ(g_psx_dispatch.bail_first, 0u);
}

TEST_F(Dispatch, CallerReturningElsewhereUnwindsByBail) {
  survive_unknown_dispatch();
  cpu.gpr[29] = 0x801FF000;
  cpu.gpr[31] = 0x80000700;
  psx_dispatch_call(&cpu, 0x5C4, 0x80001234);  // leaves pc 0 with ra != return_pc
  EXPECT_EQ(g_test_hits[4], 1);                // the bail continued at ra
  EXPECT_EQ(g_psx_dispatch.bail_first, 1u);
  EXPECT_EQ(g_psx_dispatch.bail_flattened, 1u);
  EXPECT_EQ(g_psx_dispatch.call_bail, 0u);
  EXPECT_EQ(g_psx_dispatch.depth, 0);
}

TEST_F(Dispatch, BailToANullLinkRegisterEndsTheDispatch) {
  cpu.gpr[29] = 0x801FF000;
  cpu.gpr[31] = 0;
  psx_dispatch_call(&cpu, 0x5C4, 0x80001234);
  EXPECT_EQ(cpu.pc, 0u);
  EXPECT_EQ(g_psx_dispatch.depth, 0);
}

TEST_F(Dispatch, UnknownTargetIsRecordedAndTheRunGoesOnWithoutFailFast) {
  survive_unknown_dispatch();
  psx_dispatch(&cpu, 0x80003000);
  EXPECT_EQ(cpu.pc, 0u);
  EXPECT_EQ(psx_pc0_reason(), 4u);
}

// 0x900 and 0x500 share a slot of the dispatcher's memo of table searches.
TEST_F(Dispatch, AddressesSharingAMemoSlotEachFindTheirOwnRow) {
  survive_unknown_dispatch();
  cpu.gpr[31] = 0;
  for (int round = 1; round <= 2; round++) {
    psx_pc0_reason_set(0);
    psx_dispatch(&cpu, 0x80000900);
    EXPECT_EQ(psx_pc0_reason(), 4u);  // unknown
    psx_dispatch(&cpu, 0x80000500);
    EXPECT_EQ(g_test_hits[0], round);
  }
}

TEST_F(Dispatch, UnknownTargetStopsTheRunByDefault) {
  EXPECT_EXIT(psx_dispatch(&cpu, 0x80003000), ::testing::ExitedWithCode(1), "");
}

TEST_F(Dispatch, GameCodeIsReachedThroughItsTables) {
  const PsxGameTables t = make_tables();
  psx_game_tables_override(&t);
  // Compiled game code runs only against a reference image of its text.
  dirty_ram_register_text_image(0x10000, memory_get_ram_ptr() + 0x10000, 0x1000);
  EXPECT_TRUE(psx_game_is_function_entry(0x80010000));
  EXPECT_TRUE(psx_game_is_function_entry(0x80010040));
  EXPECT_FALSE(psx_game_is_function_entry(0x80010020));  // inside a function
  EXPECT_FALSE(psx_game_is_function_entry(0xA0010000));  // other segment
  EXPECT_FALSE(psx_game_is_function_entry(0x80010002));
  EXPECT_TRUE(psx_game_address_in_text(0xA0012000));
  EXPECT_FALSE(psx_game_address_in_text(0x80090000));
  EXPECT_TRUE(psx_game_text_native_ok(0x80010040));

  fntrace_set_game_range(0x80010000, 0);
  EXPECT_FALSE(fntrace_is_game_started());
  psx_dispatch(&cpu, 0x80010010);
  EXPECT_EQ(g_game_hits, 1);
  EXPECT_EQ(g_game_resume_seen, 0x80010010u);
  EXPECT_TRUE(fntrace_is_game_started());
}

TEST_F(Dispatch, IndexValueBeyondTheEntryCountIsNoEntry) {
  const PsxGameTables t = make_tables();
  psx_game_tables_override(&t);
  EXPECT_FALSE(psx_game_is_function_entry(0x80010030));
  EXPECT_EQ(psx_dispatch_game_compiled(&cpu, 0x80010030), 0);
  EXPECT_EQ(g_game_hits, 0);
}

TEST_F(Registry, NinthBackendIsRefusedAndKnownOnesAreAccepted) {
  static PsxBiosImage images[9];
  static PsxBiosBackend backends[9];
  const u32 seeded = psx_bios_registry_seeded_count();
  u32 n = seeded;
  for (int i = 0; i < 9; i++) {
    images[i] = PsxBiosImage{};
    images[i].bundled = 1;
    images[i].crc32 = 0xABC00000u + (u32)i;
    backends[i] = PsxBiosBackend{};
    backends[i].image = &images[i];
    const int ok = psx_bios_register(&backends[i]);
    if (n < PSX_BIOS_REGISTRY_MAX) {
      EXPECT_EQ(ok, 1);
      n++;
    } else {
      EXPECT_EQ(ok, 0);
    }
  }
  EXPECT_EQ(psx_bios_registry_seeded_count(), (u32)PSX_BIOS_REGISTRY_MAX);
  EXPECT_EQ(psx_bios_register(&backends[0]), 1);
  EXPECT_EQ(psx_bios_registry_seeded_count(), (u32)PSX_BIOS_REGISTRY_MAX);
  EXPECT_EQ(psx_bios_find_crc(0xABC00001u), &backends[1]);
  PsxBiosBackend no_image{};
  EXPECT_EQ(psx_bios_register(&no_image), 0);
  EXPECT_EQ(psx_bios_activate(&no_image), 0);
}

TEST_F(Registry, SelectableMeansSomeImageIsNotBundled) {
  EXPECT_EQ(psx_bios_register(&TestBIOS_psx_bios_backend), 1);
  EXPECT_EQ(psx_bios_has_selectable(), 1);
  EXPECT_EQ(psx_bios_find("TEST"), &TestBIOS_psx_bios_backend);
  EXPECT_EQ(psx_bios_find("TES"), nullptr);
}

TEST_F(Registry, DispatchWithoutActiveBackendDoesNothing) {
  CPUState c{};
  c.pc = 0x1234;
  psx_dispatch(&c, 0xBFC00000);
  psx_dispatch_call(&c, 0xBFC00000, 4);
  EXPECT_EQ(c.pc, 0x1234u);
}

// A dispatch checks the text and then enters it. What happens in between
// (a store into the function, a marked range) is seen by the entry; with
// nothing in between the entry runs on the check's verdict.
TEST_F(Dispatch, TextChangedBetweenTheCheckAndTheEntryIsNotRun) {
  const PsxGameTables t = make_tables();
  psx_game_tables_override(&t);
  dirty_ram_register_text_image(0x10000, memory_get_ram_ptr() + 0x10000, 0x1000);
  ASSERT_TRUE(psx_game_text_native_ok(0x80010000));
  EXPECT_EQ(psx_dispatch_game_compiled(&cpu, 0x80010000), 1);
  EXPECT_EQ(g_game_hits, 1);

  ASSERT_TRUE(psx_game_text_native_ok(0x80010000));
  psx_write_word(0x80010008, 0x24020001u);  // not the image's word
  EXPECT_EQ(psx_dispatch_game_compiled(&cpu, 0x80010000), 0);
  EXPECT_EQ(g_game_hits, 1);

  ASSERT_TRUE(psx_game_text_native_ok(0x80010040));
  memory_get_ram_ptr()[0x10044] ^= 0xFFu;  // a device writing RAM marks what it wrote
  dirty_ram_mark_executable_range(0x10044, 1);
  EXPECT_EQ(psx_dispatch_game_compiled(&cpu, 0x80010040), 0);
  EXPECT_EQ(g_game_hits, 1);
}

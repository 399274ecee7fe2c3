// Kept text verdicts: a function whose text passed its comparison is compared
// again only after a store into its own 64-byte blocks or another change of
// the guard; stores elsewhere in its page leave the verdict standing.
#include <cstring>
#include <functional>

#include "core/dirty_ram.h"
#include "core/psx_bios_backend.h"
#include "../core_fixture.h"

namespace {
/* The text image is one page at 0x10000 whose last 0x800 bytes are data: the
   overlay floor lies inside the page, so the page itself always counts as
   dirty and page-level tracking cannot spare a comparison. */
constexpr u32 kText = 0x10000, kTextSize = 0x800, kFloor = 0x10800;
const PsxGameCodeRange kFn[1] = {{0x80010100u, 0x80}};  // blocks 0x10100..0x1017F

struct TextVerdict : CoreMachine {
  u32 saved_floor = 0;
  PsxTextVerdict kept{};
  u8 *ram = nullptr;
  void SetUp() override {
    CoreMachine::SetUp();
    saved_floor = g_dirty_ram.overlay_region_floor;
    g_dirty_ram.overlay_region_floor = kFloor;
    ram = memory_get_ram_ptr();
    for (u32 i = 0; i < kTextSize; i += 4) psx_write_word(0x80000000u + kText + i, 0x24000000u + i);
    dirty_ram_register_text_image(kText, ram + kText, kTextSize);
  }
  void TearDown() override {
    g_dirty_ram.overlay_region_floor = saved_floor;
    CoreMachine::TearDown();
  }
  u64 mismatches() const {
    u64 n = 0;
    dirty_ram_text_exact_mismatch_stats(&n, nullptr);
    return n;
  }
  int check() { return dirty_ram_text_native_ok_ranges_kept(kFn, 1, &kept); }
};

TEST_F(TextVerdict, KeptAnswerEqualsTheFullTestAndFailuresAreNotKept) {
  ASSERT_EQ(check(), 1);
  EXPECT_EQ(check(), 1);
  psx_write_word(0x80010140u, 0x00000000u);  // not the image's word
  EXPECT_EQ(dirty_ram_text_native_ok_ranges(kFn, 1), 0);
  EXPECT_EQ(check(), 0);
  EXPECT_EQ(check(), 0);  // a failure is compared and counted every time
  EXPECT_EQ(mismatches(), 3u);
  psx_write_word(0x80010140u, 0x24000140u);  // undone
  EXPECT_EQ(check(), 1);
}

// A byte changed behind the guard's back shows whether a check compared.
TEST_F(TextVerdict, StoresOutsideTheFunctionsBlocksDoNotCompareAgain) {
  ASSERT_EQ(check(), 1);
  ram[0x10110] ^= 0xFFu;
  psx_write_word(0x800100FCu, 0x11111111u);  // the block before the function
  psx_write_word(0x80010180u, 0x22222222u);  // the block after it
  psx_write_word(0x80010900u, 0x33333333u);  // data past the text, same page
  psx_write_byte(0x80020000u, 0x44u);        // elsewhere in RAM
  EXPECT_EQ(check(), 1);
  EXPECT_EQ(mismatches(), 0u);
}

TEST_F(TextVerdict, ChangesThatMakeTheFunctionBeComparedAgain) {
  const std::pair<const char *, std::function<void()>> kCases[] = {
      {"a store of the image's own value into the function", [] { psx_write_word(0x80010104u, 0x24000104u); }},
      {"a byte store into its last block", [] { psx_write_byte(0xA001017Fu, 0x24u); }},
      {"a marked range elsewhere (the dirty set moved)", [] { dirty_ram_mark_executable_range(0x30000u, 4); }},
      {"a store into the low kernel pages", [] { psx_write_word(0x80002000u, 1u); }},
      {"the overlay floor moved", [] { g_dirty_ram.overlay_region_floor = kFloor - 0x400u; }},
      {"the runtime wrote RAM itself", [] { dirty_ram_note_host_write(0x10100u, 1); }},
      {"a RAM restore", [] { overlay_watch_invalidate_after_ram_restore(); }},
  };
  for (const auto &[what, change] : kCases) {
    SCOPED_TRACE(what);
    ram[0x10110] = 0x10;  // the image's byte
    kept = PsxTextVerdict{};
    ASSERT_EQ(check(), 1);
    ram[0x10110] ^= 0xFFu;  // behind the guard's back
    const u64 before = mismatches();
    change();
    EXPECT_EQ(check(), 0);
    EXPECT_EQ(mismatches(), before + 1);
    g_dirty_ram.overlay_region_floor = kFloor;
  }
}

TEST_F(TextVerdict, BlessedReferenceIsComparedAgain) {
  ASSERT_EQ(check(), 1);
  const u8 other[4] = {1, 2, 3, 4};
  dirty_ram_text_bless(0x10120u, other, 4);  // RAM still holds the old bytes
  EXPECT_EQ(check(), 0);
}

// The bridge keeps one verdict per dispatch entry: a store into one function
// leaves the other's verdict standing.
TEST_F(TextVerdict, BridgeKeepsOneVerdictPerFunction) {
  static const PsxGameCodeRange ranges[2] = {{0x80010000u, 0x40}, {0x80010100u, 0x80}};
  static void (*const fn)(CPUState *) = [](CPUState *c) { c->pc = 0; };
  static const PsxGameDispatchEntry entries[2] = {{0x80010000u, 0, 0, 1, fn}, {0x80010100u, 0, 1, 1, fn}};
  static u16 index[0x41];
  index[0] = 1;
  index[0x40] = 2;
  const PsxGameTables t{index, 0x41, 0x80010000u, entries, 2, ranges, 2, kText, kText + kTextSize, 0x80010000u};
  psx_game_tables_override(&t);
  ASSERT_TRUE(psx_game_text_native_ok(0x80010000u));
  ASSERT_TRUE(psx_game_text_native_ok(0x80010100u));
  ram[0x10010] ^= 0xFFu;
  ram[0x10110] ^= 0xFFu;
  psx_write_word(0x80010100u, 0x24000100u);  // the image's value, into the second function
  EXPECT_TRUE(psx_game_text_native_ok(0x80010000u));
  EXPECT_FALSE(psx_game_text_native_ok(0x80010100u));
  EXPECT_EQ(psx_dispatch_game_compiled(&cpu, 0x80010100u), 0);
  psx_game_tables_override(nullptr);
}
}  // namespace

namespace {
// Kept failures end only when a byte that differed from the image gets its
// image value back: the guard counts such stores, and only those.
TEST_F(TextVerdict, RestoreCountMovesOnlyWhenADifferingByteGetsItsImageValueBack) {
  struct Case {
    const char *what;
    u32 before;  // the word at 0x80010200 before the store (the image holds 0x24000200)
    u32 address, value, width;
    bool restores;
  };
  const Case kCases[] = {
      {"another value over a differing word", 0x11111111u, 0x80010200u, 0x22222222u, 4, false},
      {"another value over the image's word", 0x24000200u, 0x80010200u, 0x22222222u, 4, false},
      {"the image's word over the image's word", 0x24000200u, 0x80010200u, 0x24000200u, 4, false},
      {"the image's word over a differing word", 0x11111111u, 0x80010200u, 0x24000200u, 4, true},
      {"one differing byte of four put back", 0x24000211u, 0x80010200u, 0x24000200u, 4, true},
      {"the image's byte over a differing byte", 0x24110200u, 0x80010202u, 0x00u, 1, true},
      {"a differing byte beside the one restored", 0x24001100u, 0x80010202u, 0x00u, 1, false},
      {"the image's half over a differing half", 0x11110200u, 0x80010202u, 0x2400u, 2, true},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    std::memcpy(ram + 0x10200, &c.before, 4);  // behind the guard's back
    const u64 before = g_dirty_ram.text_guard.restores, stores = g_dirty_ram.text_guard.stores;
    if (c.width == 4) psx_write_word(c.address, c.value);
    if (c.width == 2) psx_write_half(c.address, c.value);
    if (c.width == 1) psx_write_byte(c.address, c.value);
    EXPECT_EQ(g_dirty_ram.text_guard.stores, stores + 1);
    EXPECT_EQ(g_dirty_ram.text_guard.restores, before + (c.restores ? 1u : 0u));
  }
}

// A store across the image's end: only its byte inside counts.
TEST_F(TextVerdict, StoreAcrossTheImagesEndRestoresOnlyInside) {
  const u32 last = kText + kTextSize - 1;  // the image's last byte; the next one lies past it
  const u8 image = ram[last];
  ram[last + 1] = 0x55u;
  const u64 before = g_dirty_ram.text_guard.restores;
  psx_write_half(0x80000000u + last, image);  // the outside byte changes, the inside one stays
  EXPECT_EQ(g_dirty_ram.text_guard.restores, before);
  ram[last] ^= 0xFFu;
  psx_write_half(0x80000000u + last, image | 0x5500u);
  EXPECT_EQ(g_dirty_ram.text_guard.restores, before + 1);
  EXPECT_EQ(ram[last], image);
}
}  // namespace

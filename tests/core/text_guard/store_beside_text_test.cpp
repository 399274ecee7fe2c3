// Stores on the page the text image shares with data: data beside the text
// only moves the page's generation; a store reaching the text, and stores the
// other owners of the page need (executed code, watched code, the traced
// word), are still seen.
#include <functional>

#include "core/dirty_ram.h"
#include "core/psx_store_filter.h"
#include "../core_fixture.h"

namespace {
/* Text 0x10000..0x107FF, data after it up to the end of the page. */
constexpr u32 kText = 0x10000, kTextSize = 0x800;
const PsxGameCodeRange kAll[1] = {{0x80010000u, kTextSize}};

struct StoreBesideText : CoreMachine {
  u8 *ram = nullptr;
  void SetUp() override {
    CoreMachine::SetUp();
    ram = memory_get_ram_ptr();
    for (u32 i = 0; i < kTextSize; i += 4) psx_write_word(0x80000000u + kText + i, 0x24000000u + i);
    dirty_ram_register_text_image(kText, ram + kText, kTextSize);
  }
  static bool text_page_modified() { return (dirty_ram_text_modified_bitmap_word(0) >> 16) & 1u; }
};

TEST_F(StoreBesideText, DataBesideTheTextMovesOnlyThePageGeneration) {
  const u32 gen = dirty_ram_page_gen(kText);
  psx_write_word(0x80010900u, 0xDEADBEEFu);
  psx_write_half(0xA0010A02u, 0x1234u);
  psx_write_byte(0x00010FFFu, 0x56u);
  psx_write_word(0x80010800u, 0x01020304u);  // the first word past the text
  EXPECT_EQ(dirty_ram_page_gen(kText), gen + 4);
  EXPECT_EQ(psx_read_word(0x80010900u), 0xDEADBEEFu);
  EXPECT_EQ(psx_read_half(0x80010A02u), 0x1234u);
  EXPECT_EQ(psx_read_byte(0x80010FFFu), 0x56u);
  EXPECT_EQ(psx_read_word(0x80010800u), 0x01020304u);
  EXPECT_FALSE(text_page_modified());
  EXPECT_EQ(dirty_ram_text_native_ok_ranges(kAll, 1), 1);
}

TEST_F(StoreBesideText, AStoreIntoTheTextAfterDataBesideItIsSeen) {
  const std::pair<const char *, std::function<void()>> kCases[] = {
      {"a word into the text", [] { psx_write_word(0x80010100u, 0u); }},
      {"the last byte of the text", [] { psx_write_byte(0x800107FFu, 0xFFu); }},
      {"a half over the end of the text", [] { psx_write_half(0x800107FFu, 0xFFFFu); }},
  };
  for (const auto &[what, store] : kCases) {
    SCOPED_TRACE(what);
    memory_reset();
    for (u32 i = 0; i < kTextSize; i += 4) psx_write_word(0x80000000u + kText + i, 0x24000000u + i);
    dirty_ram_register_text_image(kText, ram + kText, kTextSize);
    PsxTextVerdict kept{};
    ASSERT_EQ(dirty_ram_text_native_ok_ranges_kept(kAll, 1, &kept), 1);
    psx_write_word(0x80010C00u, 0x11111111u);  // data beside the text first
    ASSERT_EQ(dirty_ram_text_native_ok_ranges_kept(kAll, 1, &kept), 1);
    const u32 gen = dirty_ram_page_gen(kText);
    store();
    EXPECT_EQ(dirty_ram_page_gen(kText), gen + 1);
    EXPECT_TRUE(text_page_modified());
    EXPECT_EQ(dirty_ram_text_native_ok_ranges_kept(kAll, 1, &kept), 0);
  }
}

TEST_F(StoreBesideText, TheOtherOwnersOfThePageStillSeeItsStores) {
  struct Case {
    const char *what;
    std::function<void()> arm;
    std::function<bool()> saw;  // called after one store beside the text
    std::function<void()> disarm;
  };
  static u64 seq0;
  static u32 watch0;
  const Case kCases[] = {
      {"executed code on the page drops its marks", [] { dirty_ram_mark_exec_pc(0x00010A00u); },
       [] {
         return ((g_dirty_ram_marks.exec_page_bitmap[0] >> 16) & 1u) == 0 &&
                g_dirty_ram_marks.exec_pc_bitmap[0x10A00u >> 7] == 0;
       },
       [] {}},
      {"watched code on the page moves its watch generation",
       [] {
         overlay_watch_set_range(0x10800u, 0x800u);
         watch0 = overlay_watch_pagegen_sum(0x10800u, 0x800u);
       },
       [] { return overlay_watch_pagegen_sum(0x10800u, 0x800u) == watch0 + 1; },
       [] { overlay_watch_clear_range(0x10800u, 0x800u); }},
      {"the traced word is recorded",
       [] {
         PsxStoreFilterSettings s = *psx_store_filter_settings();
         s.traced_store_addr = 0x00010D00u;
         psx_store_filter_configure(&s);
         seq0 = g_psx_store_filter.d44_seq;
       },
       [] {
         return g_psx_store_filter.d44_seq == seq0 + 1 &&
                g_psx_store_filter.d44_ring[seq0 % PSX_TRACED_STORE_RING].new_value == 0x5A5A5A5Au;
       },
       [] { psx_store_filter_configure(nullptr); }},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    c.arm();
    psx_write_word(0x80010D00u, 0x5A5A5A5Au);
    EXPECT_TRUE(c.saw());
    c.disarm();
    // With the owner gone, stores there are plain data again.
    const u32 gen = dirty_ram_page_gen(kText);
    const u64 seq = g_psx_store_filter.d44_seq;
    psx_write_word(0x80010D00u, 0x5A5A5A5Au);
    EXPECT_EQ(dirty_ram_page_gen(kText), gen + 1);
    EXPECT_EQ(g_psx_store_filter.d44_seq, seq);
  }
}
}  // namespace

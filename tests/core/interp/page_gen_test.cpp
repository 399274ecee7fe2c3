// RAM page generations: which writes change a page's generation and which
// pages they leave alone.
#include "core/dirty_ram.h"
#include "../core_fixture.h"

namespace {
struct PageGen : CoreMachine {
  void SetUp() override {
    CoreMachine::SetUp();
    dirty_ram_reset_for_boot();
  }
};

TEST_F(PageGen, StoreOnAPageHoldingExecutedCodeBumpsOnlyThatPage) {
  dirty_ram_mark_exec_pc(0x00023004u);
  const u32 before = dirty_ram_page_gen(0x23000u), left = dirty_ram_page_gen(0x22000u),
            right = dirty_ram_page_gen(0x24000u);
  psx_write_word(0x80023FFCu, 0x12345678u);
  EXPECT_EQ(dirty_ram_page_gen(0x23000u), before + 1);
  // The store dropped the page's marks; code run there again marks it anew.
  dirty_ram_mark_exec_pc(0x00023008u);
  psx_write_byte(0xA0023000u, 0x55u);  // the uncached view of the same page
  EXPECT_EQ(dirty_ram_page_gen(0x23000u), before + 2);
  EXPECT_EQ(dirty_ram_page_gen(0x22000u), left);
  EXPECT_EQ(dirty_ram_page_gen(0x24000u), right);
}

TEST_F(PageGen, StoresIntoTheLowKernelPagesAreAlwaysSeen) {
  const u32 before = dirty_ram_page_gen(0x1000u);
  psx_write_half(0x80001002u, 0xBEEFu);
  EXPECT_NE(dirty_ram_page_gen(0x1000u), before);
}

TEST_F(PageGen, MarkedRangeBumpsEveryPageItTouches) {
  u32 g[4];
  for (u32 i = 0; i < 4; i++) g[i] = dirty_ram_page_gen(0x40000u + 0x1000u * i);
  dirty_ram_mark_executable_range(0x41FF0u, 0x20u);  // pages 0x41 and 0x42
  EXPECT_EQ(dirty_ram_page_gen(0x40000u), g[0]);
  EXPECT_EQ(dirty_ram_page_gen(0x41000u), g[1] + 1);
  EXPECT_EQ(dirty_ram_page_gen(0x42000u), g[2] + 1);
  EXPECT_EQ(dirty_ram_page_gen(0x43000u), g[3]);
}

TEST_F(PageGen, SumOverARangeChangesWithAnyOfItsPages) {
  const u32 sum = dirty_ram_page_gen_sum(0x50000u, 0x3000u);
  dirty_ram_page_gen_bump_range(0x53000u, 4);  // just past the range
  EXPECT_EQ(dirty_ram_page_gen_sum(0x50000u, 0x3000u), sum);
  dirty_ram_page_gen_bump_range(0x52FFCu, 4);
  EXPECT_EQ(dirty_ram_page_gen_sum(0x50000u, 0x3000u), sum + 1);
  EXPECT_EQ(dirty_ram_page_gen_sum(0x50000u, 0), 0u);
}

TEST_F(PageGen, BootResetAndRamRestoreChangeEveryPage) {
  const u32 low = dirty_ram_page_gen(0u), high = dirty_ram_page_gen(0x7FF000u);
  dirty_ram_reset_for_boot();
  EXPECT_NE(dirty_ram_page_gen(0u), low);
  EXPECT_NE(dirty_ram_page_gen(0x7FF000u), high);
  const u32 mid = dirty_ram_page_gen(0x123000u);
  overlay_watch_invalidate_after_ram_restore();
  EXPECT_NE(dirty_ram_page_gen(0x123000u), mid);
}
}  // namespace

namespace {
bool bit_of(const u32 *plane, u32 p) {
  return (plane[p >> 7] >> ((p >> 2) & 31u)) & 1u;
}

/* Each store onto a page holding executed code drops the page's executed and
   dispatch marks, also marks set again after an earlier drop. */
TEST_F(PageGen, StoreDropsExecutedAndDispatchMarksEveryTime) {
  for (int round = 0; round < 2; round++) {
    dirty_ram_mark_exec_pc(0x00023004u);
    dirty_ram_mark_dispatch_pc(0x00023004u, 0x80023004u);
    dirty_ram_mark_dispatch_pc(0x00023FF0u, 0xA0023FF0u);
    ASSERT_TRUE(bit_of(g_dirty_ram_marks.dispatch_seg_bitmap[1], 0x23004u));
    ASSERT_TRUE(bit_of(g_dirty_ram_marks.dispatch_seg_bitmap[2], 0x23FF0u));
    ASSERT_FALSE(bit_of(g_dirty_ram_marks.dispatch_seg_bitmap[0], 0x23004u));
    psx_write_word(0x80023800u, 0u);
    EXPECT_FALSE(bit_of(g_dirty_ram_marks.exec_pc_bitmap, 0x23004u)) << round;
    EXPECT_FALSE(bit_of(g_dirty_ram_marks.dispatch_pc_bitmap, 0x23004u)) << round;
    EXPECT_FALSE(bit_of(g_dirty_ram_marks.dispatch_pc_bitmap, 0x23FF0u)) << round;
    EXPECT_FALSE(bit_of(g_dirty_ram_marks.dispatch_seg_bitmap[1], 0x23004u)) << round;
    EXPECT_FALSE(bit_of(g_dirty_ram_marks.dispatch_seg_bitmap[2], 0x23FF0u)) << round;
  }
}
}  // namespace

// GPU linked lists through channel 2: an ordering table cleared by channel 6
// with packets hung into it is drawn into VRAM one step per cycle; lists that
// loop forever or run off the end of RAM end safely.
#include <vector>

#include "core/psx_generated.h"
#include "dma_fixture.h"

using namespace dmatest;

namespace {

constexpr u32 kOt = 0x1000, kOtEntries = 4, kOtLast = kOt + 4 * (kOtEntries - 1);
constexpr u32 kListChcr = 0x01000401;

/* Hangs a packet of `n` words into an ordering-table entry, as games do. */
void insert(u32 entry, u32 packet, const u32 *words, u32 n) {
  poke(packet, (n << 24) | (ram(entry) & 0xFFFFFFu));
  for (u32 i = 0; i < n; i++) poke(packet + 4 + 4 * i, words[i]);
  poke(entry, (ram(entry) & 0xFF000000u) | packet);
}

void build_scene() {
  start(6, kOtLast, kOtEntries, 0x11000002);
  const u32 env[3] = {0xE3000000u, 0xE4000000u | (511u << 10) | 1023u, 0xE5000000u};
  const u32 fill[3] = {0x020000FFu, (16u << 16) | 32u, (2u << 16) | 16u};  // red 16x2 at (32,16)
  const u32 rect[3] = {0x6000FF00u, (40u << 16) | 200u, (3u << 16) | 5u};  // green 5x3 at (200,40)
  insert(kOt + 12, 0x2000, env, 3);
  insert(kOt + 8, 0x2100, fill, 3);
  insert(kOt + 4, 0x2200, rect, 3);
}

/* The walk record sits at byte 150 of the DMA state blob (after the version
   word, the channels, DPCR, DICR and three transfer records). */
u8 walk_byte(u32 offset) {
  std::vector<u8> blob(dma_snapshot_bytes());
  dma_snapshot_write(blob.data());
  return blob[150 + offset];
}

s32 walk_rank() {
  std::vector<u8> blob(dma_snapshot_bytes());
  dma_snapshot_write(blob.data());
  return (s32)(blob[190] | blob[191] << 8 | blob[192] << 16 | (u32)blob[193] << 24);
}

struct GpuList : DmaMachine {
  void SetUp() override {
    DmaMachine::SetUp();
    enable(2);
    enable(6);
    irq_enable(1u << 2);
  }
};

TEST_F(GpuList, OrderingTableDrawnIntoVramOneStepPerCycle) {
  build_scene();
  start(2, kOtLast, 0, kListChcr);
  EXPECT_TRUE(dma_gpu_linked_list_active());
  // 7 headers (4 table entries, 3 packets) and 9 packet words: 16 cycles.
  dma_advance(15);
  EXPECT_TRUE(busy(2));
  EXPECT_FALSE(irq3());
  EXPECT_EQ(walk_rank(), 2);  // the last table entry is not read yet
  EXPECT_EQ(gpu_get_gp0_ot_rank(), 2u);
  dma_advance(1);
  EXPECT_FALSE(busy(2));
  EXPECT_FALSE(dma_gpu_linked_list_active());
  EXPECT_EQ(dma_read(madr(2)), 0x00FFFFFFu);
  EXPECT_TRUE(irq3());
  EXPECT_EQ(dma_read(kDicr), 0x84840000u);
  EXPECT_EQ(walk_rank(), 3);
  EXPECT_EQ(gpu_get_gp0_ot_rank(), 0xFFFFu);  // no list running

  EXPECT_EQ(gpu_vram_peek(32, 16), 0x001Fu);
  EXPECT_EQ(gpu_vram_peek(47, 17), 0x001Fu);
  EXPECT_EQ(gpu_vram_peek(32, 18), 0u);
  EXPECT_EQ(gpu_vram_peek(200, 40), 0x03E0u);
  EXPECT_EQ(gpu_vram_peek(204, 42), 0x03E0u);
  EXPECT_EQ(gpu_vram_peek(205, 40), 0u);
  EXPECT_EQ(gpu_vram_peek(200, 43), 0u);

  GpuOtStats st;
  dma_debug_get_gpu_ot_stats(&st);
  EXPECT_EQ(st.nodes_last, 7u);
  EXPECT_EQ(st.words_last, 16u);
}

TEST_F(GpuList, RunsWholeInsideARenderPass) {
  build_scene();
  g_psx_cyc.render_pass_active = 1;
  start(2, kOtLast, 0, kListChcr);
  g_psx_cyc.render_pass_active = 0;
  EXPECT_FALSE(busy(2));
  EXPECT_EQ(gpu_vram_peek(200, 40), 0x03E0u);
}

TEST_F(GpuList, CircularTableEndsAtTheNodeLimit) {
  poke(0x4000, 0x00004000);  // empty node pointing at itself
  start(2, 0x4000, 0, kListChcr);
  dma_advance(DMA_GPU_NODE_LIMIT);
  EXPECT_TRUE(busy(2));
  dma_advance(1);
  EXPECT_FALSE(busy(2));
  EXPECT_EQ(walk_byte(3), 1u);  // limit_hit
  EXPECT_EQ(dma_read(madr(2)), 0x4000u);
  EXPECT_TRUE(irq3());
  GpuOtStats st;
  dma_debug_get_gpu_ot_stats(&st);
  EXPECT_EQ(st.nodes_last, DMA_GPU_NODE_LIMIT);
}

TEST_F(GpuList, SelfLoopWithPayloadEndsAtTheNodeLimit) {
  poke(0x4000, 0x01004000);
  poke(0x4004, 0);  // a GP0 no-op
  const u64 before = gpu_get_gp0_count();
  start(2, 0x4000, 0, kListChcr);
  dma_advance(2 * DMA_GPU_NODE_LIMIT);
  EXPECT_TRUE(busy(2));
  dma_advance(1);
  EXPECT_FALSE(busy(2));
  EXPECT_EQ(gpu_get_gp0_count() - before, DMA_GPU_NODE_LIMIT);
}

TEST_F(GpuList, PointersBeyondRamWrapIntoIt) {
  poke(0, 0);
  poke(4, 0);
  poke(0x1FFFF0, 0x003FFFFCu);  // empty, next beyond 2 MiB but inside the 8 MiB window
  poke(0x1FFFFC, 0x02FFFFFFu);  // two words past the end of RAM, then the end
  const u64 before = gpu_get_gp0_count();
  start(2, 0x1FFFF0, 0, kListChcr);
  dma_advance(3);
  EXPECT_TRUE(busy(2));
  dma_advance(1);
  EXPECT_FALSE(busy(2));
  EXPECT_EQ(gpu_get_gp0_count() - before, 2u);
  EXPECT_EQ(dma_read(madr(2)), 0x00FFFFFFu);
}

// Any next address with bit 23 set ends the list; MADR keeps it, and every
// one but the usual marker lies past the 8 MiB window: the bus-error bit 15.
struct ListEndCase {
  u32 next;
  bool bus_error;
};
const ListEndCase kListEnds[] = {
    {0xFFFFFF, false}, {0x800000, true}, {0x800001, true}, {0x9FFFFC, true}, {0xFFFFF0, true},
};

TEST_F(GpuList, AnyNextWithBit23EndsTheList) {
  for (const ListEndCase &c : kListEnds) {
    dma_write(kDicr, 0x00840000u);
    poke(0x5000, 0x01000000u | c.next);
    poke(0x5004, 0xE1000555u);
    poke(0, 0x01FFFFFFu);  // what a walk that went on would read next
    const u64 before = gpu_get_gp0_count();
    start(2, 0x5000, 0, kListChcr);
    dma_advance(100);
    EXPECT_FALSE(busy(2)) << std::hex << c.next;
    EXPECT_EQ(gpu_get_gp0_count() - before, 1u) << std::hex << c.next;
    EXPECT_EQ(dma_read(madr(2)), c.next) << std::hex << c.next;
    EXPECT_EQ(dma_read(kDicr), c.bus_error ? 0x84848000u : 0x84840000u) << std::hex << c.next;
    dma_write(kDicr, 0x7F000000u);  // flags and bit 15 cleared
  }
}

TEST_F(GpuList, CancelIsRecordedAndRaisesNothing) {
  GpuOtStats before;
  dma_debug_get_gpu_ot_stats(&before);
  poke(0x4000, 0x00004000);
  start(2, 0x4000, 0, kListChcr);
  dma_write(chcr(2), kListChcr);  // a second start while walking is dropped
  dma_advance(100);
  for (int i = 0; i < 3; i++) (void)dma_read(chcr(2));
  dma_write(chcr(2), 0x00000401);
  EXPECT_FALSE(dma_gpu_linked_list_active());
  EXPECT_EQ(dma_cycles_to_internal_event(), 0xFFFFFFFFu);
  EXPECT_FALSE(irq3());
  EXPECT_EQ(dma_read(kDicr) & 0x7F000000u, 0u);
  EXPECT_EQ(gpu_get_gp0_ot_rank(), 0xFFFFu);
  GpuOtStats st;
  dma_debug_get_gpu_ot_stats(&st);
  EXPECT_EQ(st.cancels - before.cancels, 1u);
  EXPECT_EQ(st.starts - before.starts, 1u);
  EXPECT_EQ(st.starts_dropped - before.starts_dropped, 1u);
  EXPECT_EQ(st.reads_in_walk - before.reads_in_walk, 3u);
  const GpuOtCancel &c = st.cancel_ring[before.cancel_ring_count & 7u];
  EXPECT_EQ(c.nodes, 100u);
  EXPECT_EQ(c.chcr, 0x00000401u);
  EXPECT_EQ(c.polls, 3u);
}

TEST_F(GpuList, WalkPausesWhileTheChannelIsDisabled) {
  build_scene();
  start(2, kOtLast, 0, kListChcr);
  dma_advance(4);
  dma_write(kDpcr, dma_read(kDpcr) & ~(1u << 11));
  EXPECT_EQ(dma_cycles_to_internal_event(), 0xFFFFFFFFu);
  dma_advance(1000);
  EXPECT_TRUE(busy(2));
  enable(2);
  dma_advance(11);
  EXPECT_TRUE(busy(2));
  dma_advance(1);
  EXPECT_FALSE(busy(2));
}

}  // namespace

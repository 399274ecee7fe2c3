// DMA state: the blob layout, a round trip in the middle of a walk and of
// delayed completions, and hostile blobs, which are refused whole.
#include <cstring>
#include <vector>

#include "dma_fixture.h"

using namespace dmatest;

namespace {

using Blob = std::vector<u8>;

Blob take() {
  Blob b(dma_snapshot_bytes());
  dma_snapshot_write(b.data());
  return b;
}

// Reads a little-endian word. The cast on the top byte keeps a value of 0x80 or more from being
// shifted into the sign bit of an int.
u32 get32(const Blob &b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (u32)b[at + 3] << 24;
}
void put32(Blob &b, size_t at, u32 v) {
  for (int i = 0; i < 4; i++) b[at + i] = (u8)(v >> (8 * i));
}

// Byte offsets into the blob. Seven channels of 12 bytes run from 4 to 88, three transfer records
// of 18 bytes from 96 to 150, the walk record takes 44 bytes, and seven delayed records of 9 bytes
// end at 257. A layout change must update these and the offsets used in the tests.
constexpr size_t kChannels = 4, kDpcrAt = 88, kDicrAt = 92, kMdecIn = 96, kCdrom = 132, kWalk = 150, kDelayed = 194;

/* A list of two nodes: 3 words of GP0 no-ops, then an empty end node. */
void start_list() {
  // The full walk takes five cycles: one for the first header, three for its words and one for the
  // end node. The words at 0x4004 to 0x400C are not written here, so they must already read as
  // zero.
  enable(2);
  poke(0x4000, 0x03004100u);
  poke(0x4100, 0x00FFFFFFu);
  start(2, 0x4000, 0, 0x01000401);
}

TEST_F(DmaMachine, BlobLayout) {
  EXPECT_EQ(dma_snapshot_bytes(), 257u);
  enable(4);
  dma_write(kDicr, 0x00FF8000u);  // master flag high: bit 31 must not be stored
  start(4, 0x1234, 2, 0x01000001);
  start_list();
  dma_advance(2);
  const Blob b = take();
  EXPECT_EQ(get32(b, 0), 1u);  // version
  EXPECT_EQ(get32(b, kChannels), 0u);
  // MADR has already moved past both words although the channel's completion is still pending.
  EXPECT_EQ(get32(b, kChannels + 4 * 12), 0x1234u + 8);  // channel 4 MADR after two words
  EXPECT_EQ(get32(b, kDpcrAt), dma_read(kDpcr));
  EXPECT_EQ(get32(b, kDicrAt), 0x00FF8000u);
  EXPECT_EQ(b[kWalk], 1u);                  // active
  EXPECT_EQ(b[kWalk + 1], 3u);              // sending words
  EXPECT_EQ(get32(b, kWalk + 4), 0x4000u);  // start
  EXPECT_EQ(get32(b, kWalk + 16), 3u);      // node words
  EXPECT_EQ(get32(b, kWalk + 20), 1u);      // words done
  EXPECT_EQ(get32(b, kWalk + 32), DMA_GPU_NODE_LIMIT);
  EXPECT_EQ(get32(b, kWalk + 40), 0xFFFFFFFFu);  // rank -1: no empty node yet
  // Channel 4's delayed record: a flag byte, the word count, then the cycles left. Two words at 48
  // cycles each make 96, less the two already advanced.
  EXPECT_EQ(b[kDelayed + 9 * 4], 1u);
  EXPECT_EQ(get32(b, kDelayed + 9 * 4 + 1), 2u);
  EXPECT_EQ(get32(b, kDelayed + 9 * 4 + 5), 96u - 2u);
}

TEST_F(DmaMachine, RoundTripResumesOnTheSameNodeAndWord) {
  enable(4);
  start(4, 0x1234, 2, 0x01000001);
  start_list();
  dma_advance(2);  // header and first word of the three
  const Blob saved = take();
  const u64 gp0_at_save = gpu_get_gp0_count();

  dma_advance(1000);
  EXPECT_FALSE(busy(2));
  EXPECT_FALSE(busy(4));
  // Only payload words count as GP0 writes, so the end node adds a cycle but nothing to this
  // number.
  const u64 sent_after_save = gpu_get_gp0_count() - gp0_at_save;
  EXPECT_EQ(sent_after_save, 2u);

  ASSERT_EQ(dma_snapshot_read(saved.data(), saved.size()), 1);
  EXPECT_EQ(take(), saved);
  EXPECT_TRUE(busy(2));
  EXPECT_TRUE(dma_gpu_linked_list_active());
  // The baseline is taken again after the load, so the comparison does not depend on whether
  // loading changes the GPU's own counter.
  const u64 gp0_at_load = gpu_get_gp0_count();
  dma_advance(2);
  EXPECT_TRUE(busy(2));
  dma_advance(1);  // the end node
  EXPECT_FALSE(busy(2));
  EXPECT_EQ(gpu_get_gp0_count() - gp0_at_load, sent_after_save);
  EXPECT_EQ(dma_read(madr(2)), 0x00FFFFFFu);
  // Channel 4 had 94 cycles left at the save and three have passed since the load. Advancing 90
  // leaves exactly one, which shows that the delay resumed where it was saved.
  dma_advance(96 - 2 - 3 - 1);
  EXPECT_TRUE(busy(4));
  dma_advance(1);
  EXPECT_FALSE(busy(4));
}

TEST_F(DmaMachine, LoadedWalkRestoresTheGpuRank) {
  enable(2);
  enable(6);
  start(6, 0x100C, 4, 0x11000002);  // four empty entries
  start(2, 0x100C, 0, 0x01000401);
  // Ranks count empty nodes from 0, so three of the four entries give rank 2, and the walk is
  // still running when it is saved.
  dma_advance(3);
  ASSERT_EQ(gpu_get_gp0_ot_rank(), 2u);
  const Blob saved = take();
  dma_advance(10);
  EXPECT_EQ(gpu_get_gp0_ot_rank(), 0xFFFFu);
  ASSERT_EQ(dma_snapshot_read(saved.data(), saved.size()), 1);
  EXPECT_EQ(gpu_get_gp0_ot_rank(), 2u);
  // A load of an idle controller ends the GPU's list.
  dma_init();
  const Blob idle = take();
  // Loading the running walk first gives the GPU a rank again, so the idle blob that follows has
  // something to clear.
  ASSERT_EQ(dma_snapshot_read(saved.data(), saved.size()), 1);
  ASSERT_EQ(dma_snapshot_read(idle.data(), idle.size()), 1);
  EXPECT_EQ(gpu_get_gp0_ot_rank(), 0xFFFFu);
  EXPECT_FALSE(dma_gpu_linked_list_active());
}

struct Mutation {
  const char *name;
  size_t at;
  u32 value;
  int width;  // 1 or 4 bytes
};

// Each row breaks one rule in an otherwise valid blob, mostly by the smallest step: four words
// done in a node of three, 256 words where a header's count byte holds at most 255, or rank -2.
// Offsets are absolute, and those into delayed records step by 9 bytes per channel.
const Mutation kHostile[] = {
    {"walk phase 4", kWalk + 1, 4, 1},
    {"walk active flag 2", kWalk, 2, 1},
    {"words done beyond the node", kWalk + 20, 4, 4},
    {"node of 256 words", kWalk + 16, 256, 4},
    {"next pointer beyond 24 bits", kWalk + 12, 0x01000000u, 4},
    {"node limit above the controller's", kWalk + 32, DMA_GPU_NODE_LIMIT + 1, 4},
    {"more nodes than the limit", kWalk + 28, DMA_GPU_NODE_LIMIT + 1, 4},
    {"rank below -1", kWalk + 40, 0xFFFFFFFEu, 4},
    {"remaining words above total", kMdecIn + 6, 100, 4},
    {"transfer above 2 MiB", kMdecIn + 2, DMA_MAX_START_WORDS + 1, 4},
    {"CD-ROM start beyond RAM", kCdrom + 14, 0x200000u, 4},
    {"CD-ROM start misaligned", kCdrom + 14, 0x1002u, 4},
    {"delayed completion flag 2", kDelayed + 9 * 3, 2, 1},
    {"delayed completion above 2 MiB", kDelayed + 1, DMA_MAX_START_WORDS + 1, 4},
};

TEST_F(DmaMachine, HostileBlobsChangeNothing) {
  enable(4);
  start(4, 0x1234, 2, 0x01000001);
  start_list();
  dma_advance(2);
  const Blob good = take();
  // The total must be 0 here, or the row that sets 100 remaining words might not exceed it.
  ASSERT_EQ(get32(good, kMdecIn + 2), 0u);
  for (const Mutation &m : kHostile) {
    Blob bad = good;
    if (m.width == 1)
      bad[m.at] = (u8)m.value;
    else
      put32(bad, m.at, m.value);
    // Start from a different live state, so a partial store would show.
    dma_init();
    const Blob live = take();
    EXPECT_EQ(dma_snapshot_read(bad.data(), bad.size()), 0) << m.name;
    EXPECT_EQ(take(), live) << m.name;
    // The good blob has channels 2 and 4 enabled in DPCR, so the reset value shows that not even
    // that register was taken over.
    EXPECT_EQ(dma_read(kDpcr), 0x07654321u) << m.name;
  }
  dma_init();
  const Blob live = take();
  EXPECT_EQ(dma_snapshot_read(good.data(), 256), 0);
  Blob longer = good;
  longer.push_back(0);
  EXPECT_EQ(dma_snapshot_read(longer.data(), 258), 0);
  EXPECT_EQ(dma_snapshot_read(nullptr, 257), 0);
  EXPECT_EQ(take(), live);
  // The unchanged blob loads, so the refusals above come from the mutations and the lengths, not
  // from a blob that was bad to begin with.
  EXPECT_EQ(dma_snapshot_read(good.data(), 257), 1);
  EXPECT_EQ(take(), good);
}

TEST_F(DmaMachine, ValidateNamesTheRefusalAndChangesNothing) {
  start_list();
  dma_advance(2);
  const Blob good = take();
  struct Bad {
    const char *name;
    size_t length;
    u32 version;
    const char *reason;
  };
  const Bad cases[] = {
      {"version 0", 257, 0, "version 0"},       {"version 2", 257, 2, "version 2"},
      {"one byte short", 256, 1, "truncated"},  {"one byte more", 258, 1, "trailing bytes"},
      {"version word only", 4, 1, "truncated"},
  };
  for (const Bad &c : cases) {
    Blob bad = good;
    // Resizing comes before the version is written: a longer blob gains a zero byte, and the
    // shortest case keeps just the four bytes that put32 needs.
    bad.resize(c.length);
    put32(bad, 0, c.version);
    PsxError why{};
    EXPECT_EQ(dma_snapshot_validate(bad.data(), bad.size(), &why), 0) << c.name;
    EXPECT_NE(std::strstr(why.text, c.reason), nullptr) << c.name << ": " << why.text;
    EXPECT_EQ(dma_snapshot_read(bad.data(), bad.size()), 0) << c.name;
    // The live controller is still in the middle of its walk, so this also shows that a refused
    // blob does not disturb running work.
    EXPECT_EQ(take(), good) << c.name;
  }
  PsxError why{};
  EXPECT_EQ(dma_snapshot_validate(good.data(), good.size(), &why), 1);
}

}  // namespace

// The linked-list walker alone, over a small word array through a recording
// operation table: step timing, empty nodes and the rank, skipped slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/dma_gpu_ll.h"

namespace {

// Memory and recorder behind the walker's context pointer. The table's callbacks read mem and
// append to log, so a test can compare the exact order of calls.
struct Fake {
  u32 mem[64] = {};
  // Entries are h<node>:<word count>, b<node>:<word count> and w<address>=<value>, all in decimal.
  std::vector<std::string> log;
  // Returned by the begin callback; 0 makes the walker count a node's words without passing them
  // on.
  int send = 1;
  int completions = 0;
  // Stays -1 until the completion callback stores 0 for a normal end or 1 for a forced one.
  int ended_by_limit = -1;
};

Fake *fake(void *c) {
  return static_cast<Fake *>(c);
}

// The slots are filled by position, so the order must match GpuLinkedListOps. Addresses are cut to
// 0xFC, which keeps them word-aligned and inside the 64-word array.
const GpuLinkedListOps kOps = {
    [](void *, u32 a) { return a & 0xFCu; },
    [](void *c, u32 a) { return fake(c)->mem[(a >> 2) & 63]; },
    [](void *c, u32 node, u32 h) {
      fake(c)->log.push_back("h" + std::to_string(node) + ":" + std::to_string(h >> 24));
    },
    [](void *c, u32 node, u32 n) {
      fake(c)->log.push_back("b" + std::to_string(node) + ":" + std::to_string(n));
      return fake(c)->send;
    },
    [](void *c, u32 a, u32 w) { fake(c)->log.push_back("w" + std::to_string(a) + "=" + std::to_string(w)); },
    [](void *c, int by_limit) {
      fake(c)->completions++;
      fake(c)->ended_by_limit = by_limit;
    },
};

// Header and begin share one cycle. The rank starts at -1 and the single empty node brings it to
// 0.
TEST(Walker, EndMarkerAloneTakesOneCycle) {
  Fake f;
  f.mem[0] = 0x00FFFFFF;
  DmaGpuLlState s;
  dma_gpu_ll_start(&s, 0, 16);
  EXPECT_EQ(s.ot_rank, -1);
  EXPECT_EQ(dma_gpu_ll_cycles_to_event(&s), 1u);
  dma_gpu_ll_advance(&s, 1, &kOps, &f);
  EXPECT_FALSE(s.active);
  EXPECT_EQ(s.ot_rank, 0);
  EXPECT_EQ(f.completions, 1);
  EXPECT_EQ(f.ended_by_limit, 0);
  EXPECT_EQ(f.log, (std::vector<std::string>{"h0:0", "b0:0"}));
  EXPECT_EQ(dma_gpu_ll_cycles_to_event(&s), 0xFFFFFFFFu);
}

// One cycle for the header and one for each word: 1 + 3 = 4. After three cycles the word at 20 is
// still due, so the walk may not complete.
TEST(Walker, ThreeWordNodeCompletesAtCycleFour) {
  Fake f;
  f.mem[2] = 0x03FFFFFF;  // node at 8: three words, then the end
  f.mem[3] = 11;
  f.mem[4] = 22;
  f.mem[5] = 33;
  DmaGpuLlState s;
  dma_gpu_ll_start(&s, 8, 16);
  dma_gpu_ll_advance(&s, 1, &kOps, &f);
  EXPECT_EQ(f.log, (std::vector<std::string>{"h8:3", "b8:3"}));  // header and begin in one cycle
  dma_gpu_ll_advance(&s, 2, &kOps, &f);
  EXPECT_TRUE(s.active);
  EXPECT_EQ(f.completions, 0);
  dma_gpu_ll_advance(&s, 1, &kOps, &f);
  EXPECT_FALSE(s.active);
  EXPECT_EQ(f.completions, 1);
  EXPECT_EQ(f.log.back(), "w20=33");
  EXPECT_EQ(s.steps, 4u);
  EXPECT_EQ(s.nodes, 1u);
}

TEST(Walker, FewerCyclesThanDueRunNoStep) {
  Fake f;
  f.mem[0] = 0x00FFFFFF;
  DmaGpuLlState s;
  dma_gpu_ll_start(&s, 0, 16);
  // Set by hand to create a wait: 4 of the 5 cycles leave 1, and the first callback runs only when
  // that one has passed.
  s.cycles_to_step = 5;
  dma_gpu_ll_advance(&s, 4, &kOps, &f);
  EXPECT_TRUE(f.log.empty());
  EXPECT_EQ(dma_gpu_ll_cycles_to_event(&s), 1u);
  dma_gpu_ll_advance(&s, 1, &kOps, &f);
  EXPECT_FALSE(s.active);
}

// The first node takes 1 + 2 cycles and the end node 1, as if the words were sent, but the log has
// no w entries.
TEST(Walker, CountedButUnsentWordsStillTakeTheirCycles) {
  Fake f;
  f.send = 0;
  f.mem[0] = 0x02000010;  // two words, next node at 16
  f.mem[4] = 0x00FFFFFF;
  DmaGpuLlState s;
  dma_gpu_ll_start(&s, 0, 16);
  dma_gpu_ll_advance(&s, 3, &kOps, &f);
  EXPECT_TRUE(s.active);
  dma_gpu_ll_advance(&s, 1, &kOps, &f);
  EXPECT_FALSE(s.active);
  EXPECT_EQ(f.log, (std::vector<std::string>{"h0:2", "b0:2", "h16:0", "b16:0"}));
  EXPECT_EQ(s.steps, 4u);
}

TEST(Walker, NodeLimitStopsWithoutReadingTheNextHeader) {
  Fake f;
  f.mem[0] = 0x00000004;
  f.mem[1] = 0x00000000;  // 0 -> 4 -> 0 ...
  DmaGpuLlState s;
  dma_gpu_ll_start(&s, 0, 5);
  // The largest cycle count shows that the node limit ends the loop. Nodes 0, 4, 0, 4, 0 are
  // visited, and node_addr is left at 4, the next one in line.
  dma_gpu_ll_advance(&s, 0xFFFFFFFFu, &kOps, &f);
  EXPECT_FALSE(s.active);
  EXPECT_EQ(s.nodes, 5u);
  EXPECT_EQ(s.limit_hit, 1u);
  EXPECT_EQ(f.ended_by_limit, 1);
  EXPECT_EQ(s.node_addr, 4u);
  // Five empty nodes counted from -1.
  EXPECT_EQ(s.ot_rank, 4);
}

TEST(Walker, MissingReadSlotDoesNothingAndOtherSlotsAreOptional) {
  Fake f;
  f.mem[0] = 0x01FFFFFF;
  f.mem[1] = 7;
  DmaGpuLlState s;
  dma_gpu_ll_start(&s, 0, 16);
  GpuLinkedListOps no_read = kOps;
  no_read.read_word = nullptr;
  // Without a read callback, or without a table, cycles are dropped rather than saved: the two
  // cycles given later are exactly what header and word need.
  dma_gpu_ll_advance(&s, 10, &no_read, &f);
  dma_gpu_ll_advance(&s, 10, nullptr, &f);
  EXPECT_TRUE(s.active);
  EXPECT_TRUE(f.log.empty());
  GpuLinkedListOps only_read = {};
  only_read.read_word = kOps.read_word;
  dma_gpu_ll_advance(&s, 2, &only_read, &f);
  EXPECT_FALSE(s.active);
  EXPECT_EQ(s.steps, 2u);
}

TEST(Walker, LoadedUnknownPhaseEndsAsAtTheLimit) {
  Fake f;
  DmaGpuLlState s;
  dma_gpu_ll_start(&s, 0, 16);
  // Stands for a state restored with a phase the walker does not know; it must end the walk
  // instead of hanging.
  s.phase = 0;
  dma_gpu_ll_advance(&s, 1, &kOps, &f);
  EXPECT_FALSE(s.active);
  EXPECT_EQ(f.ended_by_limit, 1);
}

TEST(Walker, CancelClearsWithoutCompleting) {
  Fake f;
  DmaGpuLlState s;
  dma_gpu_ll_start(&s, 0, 16);
  dma_gpu_ll_cancel(&s);
  EXPECT_FALSE(s.active);
  EXPECT_EQ(s.ot_rank, 0);
  // A cancelled walk ignores further cycles, so the completion callback stays silent.
  dma_gpu_ll_advance(&s, 5, &kOps, &f);
  EXPECT_EQ(f.completions, 0);
}

}  // namespace

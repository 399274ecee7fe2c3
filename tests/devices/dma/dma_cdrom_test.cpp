// Channel 3 against a scripted sector buffer: one word per cycle while data
// is ready, the transfer history with its first and last words, the payload
// log and the overlay capture calls.
#include <vector>

#include "devices/dma_hooks.h"
#include "media/cdrom_diag.h"
#include "dma_fixture.h"

using namespace dmatest;

namespace {

struct FakeDrive {
  std::vector<u32> words;
  size_t pos = 0;
  bool ready = true;
  u32 sector_words = 512;
  s32 setloc = 1234;
  std::vector<std::pair<u32, u32>> before_dma, on_dma;
} g_drive;

}  // namespace

extern "C" {
// Running out of words also counts as not ready, so a test controls when the data ends simply by
// how many words it loads.
int cdrom_dma_ready(void) {
  return g_drive.ready && g_drive.pos < g_drive.words.size();
}
u32 cdrom_dma_read(void) {
  return g_drive.pos < g_drive.words.size() ? g_drive.words[g_drive.pos++] : 0;
}
u32 cdrom_dma_sector_word_count(void) {
  return g_drive.sector_words;
}
s32 cdrom_get_setloc_lba(void) {
  return g_drive.setloc;
}
// Sizes are in bytes while the script counts words: 20 loaded words give size 80, and read_pos
// reaches 80 once all are read.
void cdrom_debug_snapshot(CdromDebugSnapshot *out) {
  *out = CdromDebugSnapshot{};
  out->last_sector_lba = g_drive.setloc;
  out->size = (s32)(g_drive.words.size() * 4);
  out->read_pos = (s32)(g_drive.pos * 4);
  out->data_available = g_drive.ready;
  out->mode = 0x80;
}
}

namespace {
void capture_before_dma(u32 a, u32 len) {
  g_drive.before_dma.push_back({a, len});
}
void capture_on_dma(u32 a, u32 len, const u8 *) {
  g_drive.on_dma.push_back({a, len});
}
// Value-initialising `h` first keeps the hooks that are not assigned here from holding
// indeterminate values.
const PsxOverlayHooks kCapture = [] {
  PsxOverlayHooks h{};
  h.capture_before_dma = capture_before_dma;
  h.capture_on_dma = capture_on_dma;
  return h;
}();

struct Cdrom : DmaMachine {
  // The base set-up must come first: it resets the controller, which would wipe the DPCR and DICR
  // enables set at the end. Replacing g_drive also empties the capture lists of the previous test.
  void SetUp() override {
    DmaMachine::SetUp();
    g_drive = FakeDrive{};
    psx_overlay_set_hooks(&kCapture);
    enable(3);
    irq_enable(1u << 3);
  }
  void TearDown() override {
    psx_overlay_set_hooks(nullptr);
    DmaMachine::TearDown();
  }
  void load(u32 n, u32 first = 1) {
    g_drive.words.clear();
    g_drive.pos = 0;
    for (u32 i = 0; i < n; i++) g_drive.words.push_back(first + i);
  }
  // The count is a running total, so the newest entry sits at (n - 1) masked to the ring size,
  // which must be a power of two. With one entry more than the ring holds, the newest is back in
  // slot 0.
  const CdromDmaHistoryEntry &last_history() {
    const CdromDmaHistoryEntry *ring = nullptr;
    const u64 n = dma_debug_get_cdrom_history(&ring);
    EXPECT_GT(n, 0u);
    return ring[(n - 1) & (DMA_CDROM_HISTORY_RING - 1)];
  }
};

TEST_F(Cdrom, TwentyWordsOnePerCycleWithHistoryAndLog) {
  load(20);
  // The total doubles as the index of the next entry, so this value later fetches the entry that
  // this transfer adds.
  const u32 log_before = cd_dma_log_get_total();
  start(3, 0x80010000, 20, 0x11000000);
  EXPECT_TRUE(dma_cdrom_transfer_active());
  EXPECT_EQ(dma_cycles_to_internal_event(), 1u);
  // Nineteen cycles move words 0 to 18, so word 18 holds 19 and word 19 is still untouched.
  dma_advance(19);
  EXPECT_TRUE(busy(3));
  EXPECT_EQ(ram(0x10000 + 4 * 18), 19u);
  EXPECT_EQ(ram(0x10000 + 4 * 19), 0u);
  dma_advance(1);
  EXPECT_FALSE(busy(3));
  EXPECT_FALSE(dma_cdrom_transfer_active());
  EXPECT_TRUE(irq3());
  EXPECT_EQ(dma_read(madr(3)), 0x10050u);
  for (u32 i = 0; i < 20; i++) EXPECT_EQ(ram(0x10000 + 4 * i), i + 1);

  const CdromDmaHistoryEntry &h = last_history();
  EXPECT_EQ(h.completed, 1u);
  EXPECT_EQ(h.requested_words, 20u);
  EXPECT_EQ(h.moved_words, 20u);
  EXPECT_EQ(h.start_addr, 0x10000u);
  EXPECT_EQ(h.final_addr, 0x10050u);
  EXPECT_EQ(h.lba, 1234);
  EXPECT_EQ(h.sector_size, 80);
  EXPECT_EQ(h.sector_read_pos_end, 80);
  EXPECT_EQ(h.mode, 0x80u);
  ASSERT_EQ(h.first_word_count, 16u);
  ASSERT_EQ(h.last_word_count, 16u);
  for (u32 i = 0; i < 16; i++) {
    EXPECT_EQ(h.first_words[i], i + 1);
    // The last 16 of 20 words are 5 to 20, kept oldest first.
    EXPECT_EQ(h.last_words[i], i + 5);
  }

  ASSERT_EQ(cd_dma_log_get_total() - log_before, 1u);
  s32 lba = 0;
  u32 addr = 0, len = 0;
  cd_dma_log_get_entry(log_before, &lba, &addr, &len);
  EXPECT_EQ(lba, 1234);
  EXPECT_EQ(addr, 0x10000u);
  EXPECT_EQ(len, 80u);
  ASSERT_EQ(g_drive.before_dma.size(), 1u);
  EXPECT_EQ(g_drive.before_dma[0], (std::pair<u32, u32>{0x10000, 80}));
  ASSERT_EQ(g_drive.on_dma.size(), 1u);
  EXPECT_EQ(g_drive.on_dma[0], (std::pair<u32, u32>{0x10000, 80}));
}

// Clearing bit 24 of CHCR stops the transfer. The 50 further cycles show that no more words move,
// although the drive still has 17 to give.
TEST_F(Cdrom, CancelAfterThreeWordsIsKeptAsIncomplete) {
  load(20);
  start(3, 0x10000, 20, 0x11000000);
  dma_advance(3);
  dma_write(chcr(3), 0x00000000);
  EXPECT_FALSE(dma_cdrom_transfer_active());
  dma_advance(50);
  EXPECT_EQ(ram(0x10000 + 8), 3u);
  EXPECT_EQ(ram(0x10000 + 12), 0u);
  EXPECT_FALSE(irq3());
  const CdromDmaHistoryEntry &h = last_history();
  EXPECT_EQ(h.completed, 0u);
  EXPECT_EQ(h.moved_words, 3u);
  EXPECT_EQ(h.final_addr, 0x1000Cu);  // MADR after the third word
}

TEST_F(Cdrom, ZeroCountMovesTheSectorWordCount) {
  // More words than the sector needs, so the transfer ends because of the 585-word count and not
  // because the drive ran dry.
  load(600);
  g_drive.sector_words = 585;
  start(3, 0x20000, 0, 0x11000000);
  dma_advance(584);
  EXPECT_TRUE(busy(3));
  dma_advance(1);
  EXPECT_FALSE(busy(3));
  EXPECT_EQ(ram(0x20000 + 4 * 584), 585u);
  EXPECT_EQ(ram(0x20000 + 4 * 585), 0u);
}

TEST_F(Cdrom, NoCreditWhileTheDriveHasNoData) {
  load(4);
  g_drive.ready = false;
  start(3, 0x10000, 4, 0x11000000);
  EXPECT_EQ(dma_cycles_to_internal_event(), 0xFFFFFFFFu);
  // Cycles spent waiting are not saved up: after 1000 idle cycles, one ready cycle still moves
  // just one word.
  dma_advance(1000);
  g_drive.ready = true;
  dma_advance(1);
  EXPECT_EQ(ram(0x10000), 1u);
  EXPECT_EQ(ram(0x10004), 0u);
}

// The transfer itself completes normally; only the log entry and both capture calls are left out
// for this destination.
TEST_F(Cdrom, KernelStackAreaIsNeitherLoggedNorCaptured) {
  load(4);
  const u32 log_before = cd_dma_log_get_total();
  start(3, 0x1C0000, 4, 0x11000000);
  dma_advance(4);
  EXPECT_FALSE(busy(3));
  EXPECT_EQ(cd_dma_log_get_total(), log_before);
  EXPECT_TRUE(g_drive.before_dma.empty());
  EXPECT_TRUE(g_drive.on_dma.empty());
}

TEST_F(Cdrom, LogKeepsTheLast64KEntries) {
  const u32 base = cd_dma_log_get_total();
  // One entry more than the ring holds, so exactly the first is overwritten. Each pass reloads a
  // single word, and setloc carries the loop index so that an entry can be recognised by its LBA.
  for (u32 i = 0; i < CD_DMA_LOG_RING + 1; i++) {
    load(1);
    g_drive.setloc = (s32)i;
    start(3, 0x30000, 1, 0x11000000);
    dma_advance(1);
  }
  ASSERT_EQ(cd_dma_log_get_total() - base, CD_DMA_LOG_RING + 1);
  s32 lba = 0;
  u32 addr = 0xAAAA, len = 0xBBBB;
  // An overwritten index yields LBA -1 and leaves the address argument as the caller set it, which
  // the 0xAAAA marker shows.
  cd_dma_log_get_entry(base, &lba, &addr, &len);
  EXPECT_EQ(lba, -1);
  EXPECT_EQ(addr, 0xAAAAu);
  cd_dma_log_get_entry(base + 1, &lba, &addr, &len);
  EXPECT_EQ(lba, 1);
  EXPECT_EQ(addr, 0x30000u);
  EXPECT_EQ(len, 4u);
  // This index equals the current total, one past the newest entry, and is refused with LBA -1 as
  // well.
  cd_dma_log_get_entry(base + CD_DMA_LOG_RING + 1, &lba, &addr, &len);
  EXPECT_EQ(lba, -1);
}

}  // namespace

// The capture store: capture files of format version 3 checked by an
// independent reader (Python's json and base64), the history directory, the
// addendum lines, the latest-file ordering and the CD-ROM DMA hooks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/dirty_ram.h"
#include "core/fntrace.h"
#include "core/memory.h"
#include "overlays/overlay_capture.h"
#include "overlays/overlay_capture_internal.h"
#include "util/crc32.h"
#include "tests/config/temp_files.h"
#include "command_output.h"

namespace fs = std::filesystem;
using namespace overlaytest;

namespace {

// One bit stands for one 4-byte instruction and one 32-bit map word for 128 bytes of RAM. Offset
// 0x20010 lands in map word 0x400, bit 4. The bit is ORed in, so earlier marks in the same word
// survive.
void set_bit(u32 *map, u32 off) {
  map[off >> 7] |= 1u << ((off >> 2) & 31u);
}

// With the error_code overload a directory that does not exist gives an empty vector instead of an
// exception. The order of entries is unspecified, so callers may rely on an index only when there
// is one file.
std::vector<fs::path> files_in(const fs::path &dir) {
  std::vector<fs::path> v;
  std::error_code ec;
  for (const auto &e : fs::directory_iterator(dir, ec)) v.push_back(e.path());
  return v;
}

// A file that cannot be opened counts as 0 lines, and a last line without a newline still counts.
size_t line_count(const fs::path &p) {
  std::ifstream in(p);
  size_t n = 0;
  std::string line;
  while (std::getline(in, line)) n++;
  return n;
}

// The capture store, the evidence bitmaps and guest RAM are process-wide, so each test starts from
// cleared state with a store in its own temporary directory. The history directory and the
// addendum take their names from the store path, which keeps them in that directory too.
class Capture : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path store;

  void SetUp() override {
    memory_reset();
    capture_clear_all_evidence();
    // Has to be set before the DMA below, because a transfer activates the store only once the
    // game has started.
    g_fntrace.game_started = 1;
    store = dir / "overlay_captures.json";
    ASSERT_EQ(overlay_capture_set_path(store.c_str()), 1);
    overlay_capture_set_enabled(1);
    const u8 byte = 0;
    overlay_capture_on_dma(0x1F0000, 1, &byte); /* the first DMA after game start activates the store */
    ASSERT_EQ(overlay_capture_active(), 1);
  }
  void TearDown() override {
    overlay_capture_reset();
    capture_clear_all_evidence();
    g_fntrace.game_started = 0;
  }

  // Bytes step by 7 from the page number, truncated to 8 bits: offset 0x20000 starts 0x20, 0x27,
  // 0x2E. A window written from the wrong offset is therefore likely to show up in the byte
  // comparison. The range is not checked against the RAM size.
  void fill(u32 off, u32 len) {
    u8 *ram = memory_get_ram_ptr();
    for (u32 i = 0; i < len; i++) ram[off + i] = (u8)(i * 7 + (off >> 12));
  }
  // Dumps RAM as it is now, so a test must not change the captured bytes between the capture and
  // this call. The temporary stream closes at the end of its statement, which puts the whole image
  // on disk before Python opens it.
  std::string check(const fs::path &capture) {
    const fs::path image = dir / "ram.bin";
    std::ofstream(image, std::ios::binary).write((const char *)memory_get_ram_ptr(), g_psx_mem.ram_size);
    return run("python3 " MORV_SOURCE_DIR "/tests/overlays/capture_check.py " + capture.string() + " " +
               image.string());
  }
};

TEST_F(Capture, WindowsRoundTripWithEveryFieldOfFormatVersion3) {
  fill(0x20000, 0x2000);
  set_bit(g_dirty_ram_marks.exec_pc_bitmap, 0x20010);
  set_bit(g_dirty_ram_marks.exec_pc_bitmap, 0x20014);
  set_bit(g_dirty_ram_marks.dispatch_pc_bitmap, 0x20010);
  // Segment index 0 is kuseg, 1 is kseg0 and 2 is kseg1. Offset 0x21000 is marked below in both 0
  // and 2, yet the seeds list it once, under its kseg0 address.
  set_bit(g_dirty_ram_marks.dispatch_seg_bitmap[1], 0x20010);
  set_bit(g_dirty_ram_marks.dispatch_pc_bitmap, 0x21000);
  set_bit(g_dirty_ram_marks.dispatch_seg_bitmap[0], 0x21000);
  set_bit(g_dirty_ram_marks.dispatch_seg_bitmap[2], 0x21000);
  set_bit(g_dirty_ram_marks.exec_pc_bitmap, 0x21000);
  overlay_capture_write_json();
  const std::string out = check(store);
  // Pages 0x20 and 0x21 are adjacent and join into one window: 2 * 4096 bytes plus 4 guard bytes
  // is 8196.
  EXPECT_EQ(out,
            "windows 1\n0x80020000 8196 4 0x80020010,0x80020014,0x80021000 0x80020010,0x80021000 0x00021000 "
            "0x80020010 0xA0021000 bytes ok\n")
      << out;
  const std::string text = read_file(store);
  // rfind with position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind("[\n  {\n    \"schema\": \"morvathen overlay capture v3\",\n    \"load_addr\": \"0x80020000\",\n"
                       "    \"size\": 8196,\n    \"guard_bytes\": 4,\n",
                       0),
            0u)
      << text.substr(0, 200);
  EXPECT_NE(text.find("\n    \"dispatch_entry_segments\": {\"kuseg\": [\"0x00021000\"], \"kseg0\": [\"0x80020010\"], "
                      "\"kseg1\": [\"0xA0021000\"]},\n    \"function_entry_pcs\": [],\n    \"seeds\": "
                      "[\"0x80020010\", \"0x80021000\"]\n  }\n]\n"),
            std::string::npos)
      << text;
}

// The expected addresses assume 2 MiB of RAM: end - 8 is 0x1FFFF8, in the last page, where no
// bytes remain for a guard. In the third case 0x80010000 appears in both windows, because the
// first one's 4 guard bytes cover 0x10000 to 0x10003.
TEST_F(Capture, WindowBoundariesAndGuardBytes) {
  const u32 end = g_psx_mem.ram_size;
  struct Case {
    const char *what;
    std::vector<u32> exec;
    std::string expect;
  } cases[] = {
      {"a window ending at the end of RAM has no guard bytes",
       {end - 8},
       "windows 1\n0x801FF000 4096 0 0x801FFFF8     bytes ok\n"},
      {"a window ending 4 KiB before it has 4",
       {end - 0x1FF8},
       "windows 1\n0x801FE000 4100 4 0x801FE008     bytes ok\n"},
      {"a run crossing page 16 becomes two windows",
       {0xF000, 0x10000},
       "windows 2\n0x8000F000 4100 4 0x8000F000,0x80010000     bytes ok\n0x80010000 4100 4 0x80010000     bytes ok\n"},
  };
  for (const Case &c : cases) {
    // Without this the marks of the previous case would add windows to the next one.
    capture_clear_all_evidence();
    for (u32 off : c.exec) set_bit(g_dirty_ram_marks.exec_pc_bitmap, off);
    /* the activating DMA's page has no evidence, so it writes no window */
    const fs::path one = dir / "one.json";
    const u32 words = capture_page_words();
    std::vector<u32> pages(words);
    // Derives the set of pages to write from the executed-address bitmap. The test then writes the
    // snapshot directly to its own file, so neither the store nor the history takes part.
    capture_executed_pages(pages.data(), words, g_dirty_ram_marks.exec_pc_bitmap, g_psx_mem.ram_size, 0,
                           g_psx_mem.ram_size, 0);
    ASSERT_EQ(write_json_snapshot(one.c_str(), capture_live_view(pages.data(), words)), 1);
    EXPECT_EQ(check(one), c.expect) << c.what;
  }
}

TEST_F(Capture, EmptySnapshotIsAnEmptyArray) {
  overlay_capture_write_json();
  EXPECT_EQ(read_file(store), "[\n\n]\n");
}

TEST_F(Capture, IdenticalCommitsLeaveOneHistoryFileAndOneAddendumLine) {
  // The space and the dot in the game id come out as underscores in the addendum, as the prefix
  // check below expects.
  overlay_capture_configure_history(1, nullptr, "SLUS 007.43");
  set_bit(g_dirty_ram_marks.exec_pc_bitmap, 0x30000);
  overlay_capture_write_json();
  overlay_capture_write_json();
  const fs::path hist = dir / "overlay_captures.json.d";
  EXPECT_EQ(files_in(hist).size(), 1u);
  const fs::path addendum = dir / "overlay_captures.addendum.jsonl";
  ASSERT_EQ(line_count(addendum), 1u);
  // One more executed address changes the capture's content, so the next commit is no longer a
  // duplicate.
  set_bit(g_dirty_ram_marks.exec_pc_bitmap, 0x30004);
  overlay_capture_write_json();
  EXPECT_EQ(files_in(hist).size(), 2u);
  EXPECT_EQ(line_count(addendum), 2u);
  /* Each line embeds the whole capture without white space outside strings. */
  std::ifstream in(addendum);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line.rfind("{\"schema\":\"morvathen overlay capture addendum v1\",\"game\":\"SLUS_007_43\",\"session\":\"", 0),
            0u)
      << line;
  EXPECT_NE(line.find("\"sequence\":1,\"reason\":\"shutdown-or-manual\",\"fnv64\":\""), std::string::npos) << line;
  EXPECT_NE(line.find(",\"captures\":[{\"schema\":\"morvathen overlay capture v3\",\"load_addr\":\"0x80030000\""),
            std::string::npos)
      << line;
  // Parsing the first line alone proves that each record is complete JSON without its neighbours.
  const std::string py = run("python3 -c \"import json,sys; l=json.loads(open('" + addendum.string() +
                             "').readline()); print(l['captures'][0]['executed_pcs'])\"");
  EXPECT_EQ(py, "['0x80030000']\n");
}

TEST_F(Capture, PersistDirectoryGetsImmutableCopiesAndVersion2Lines) {
  const fs::path keep = dir / "keep";
  fs::create_directories(keep);
  overlay_capture_configure_history(1, keep.c_str(), "G1");
  set_bit(g_dirty_ram_marks.exec_pc_bitmap, 0x30000);
  overlay_capture_write_json();
  const std::vector<fs::path> copies = files_in(keep);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(read_file(copies[0]), read_file(store));
  const std::string line = read_file(dir / "overlay_captures.addendum.jsonl");
  EXPECT_EQ(line.rfind("{\"schema\":\"morvathen overlay capture addendum v2\",\"game\":\"G1\"", 0), 0u) << line;
  EXPECT_NE(line.find(",\"snapshot\":\"" + copies[0].string() + "\"}\n"), std::string::npos) << line;
  EXPECT_NE(copies[0].filename().string().find("_0001_"), std::string::npos) << copies[0];
}

TEST_F(Capture, ACollidingHistoryNameKeepsBothUnderASuffix) {
  set_bit(g_dirty_ram_marks.exec_pc_bitmap, 0x30000);
  overlay_capture_write_json();
  const fs::path hist = dir / "overlay_captures.json.d";
  const std::vector<fs::path> first = files_in(hist);
  ASSERT_EQ(first.size(), 1u);
  /* Another capture under this signature's name: the same capture again must
     go beside it, not over it. */
  const std::string mine = read_file(first[0]);
  // Opening the stream truncates the file, so the name stays while the content no longer matches
  // the capture.
  std::ofstream(first[0], std::ios::binary) << "other capture";
  overlay_capture_write_json();
  fs::path suffixed = first[0];
  // For a first file x.json the second copy is expected as x-1.json.
  suffixed.replace_filename(first[0].stem().string() + "-1.json");
  EXPECT_EQ(read_file(first[0]), "other capture");
  EXPECT_EQ(read_file(suffixed), mine);
}

TEST_F(Capture, AnOlderSnapshotReachesTheHistoryButNotTheLatestFile) {
  set_bit(g_dirty_ram_marks.exec_pc_bitmap, 0x30000);
  // A snapshot fixes its evidence and sequence number when it is created: this one knows only
  // 0x30000 and has the lower number. Committing it after the newer one must leave the latest file
  // alone. The test owns both snapshots and deletes them.
  CaptureSnapshot *older = capture_snapshot_create(0, g_psx_mem.ram_size);
  set_bit(g_dirty_ram_marks.exec_pc_bitmap, 0x40000);
  CaptureSnapshot *newer = capture_snapshot_create(0, g_psx_mem.ram_size);
  ASSERT_TRUE(older && newer);
  ASSERT_NE(write_and_commit_snapshot(capture_snapshot_view(*newer), "autocap", newer->seq), 0u);
  const std::string latest = read_file(store);
  ASSERT_NE(write_and_commit_snapshot(capture_snapshot_view(*older), "preserve-outgoing", older->seq), 0u);
  EXPECT_EQ(read_file(store), latest);
  EXPECT_EQ(files_in(dir / "overlay_captures.json.d").size(), 2u);
  delete older;
  delete newer;
  /* No temporary file is left behind. */
  for (const fs::path &p : files_in(dir.path())) EXPECT_EQ(p.extension() == ".tmp", false) << p;
}

TEST_F(Capture, DmaOverExecutedCodePreservesItAndClearsItsEvidence) {
  fill(0x50000, 0x1000);
  set_bit(g_dirty_ram_marks.exec_pc_bitmap, 0x50100);
  set_bit(g_dirty_ram_marks.dispatch_pc_bitmap, 0x50100);
  set_bit(g_dirty_ram_marks.exec_pc_bitmap, 0x90000); /* elsewhere: stays */
  // set_bit fills only the per-address maps, so the page map is marked by hand: page 0x50 is word
  // 2, bit 16.
  g_dirty_ram_marks.exec_page_bitmap[0x50 >> 5] |= 1u << (0x50 & 31u);
  /* Into pages without executed code: nothing is taken and nothing cleared. */
  overlay_capture_before_dma(0x80060000, 0x800);
  EXPECT_FALSE(fs::exists(store));
  EXPECT_NE(g_dirty_ram_marks.exec_pc_bitmap[0x50100 >> 7], 0u);
  // The transfer covers 0x50000 to 0x507FF and so hits the executed address 0x50100.
  overlay_capture_before_dma(0x80050000, 0x800);
  EXPECT_EQ(g_dirty_ram_marks.exec_pc_bitmap[0x50100 >> 7], 0u);
  EXPECT_EQ(g_dirty_ram_marks.dispatch_pc_bitmap[0x50100 >> 7], 0u);
  EXPECT_EQ(g_dirty_ram_marks.exec_page_bitmap[0x50 >> 5] & (1u << (0x50 & 31u)), 0u);
  EXPECT_NE(g_dirty_ram_marks.exec_pc_bitmap[0x90000 >> 7], 0u);
  /* The preserve writer drains before the last snapshot is written. */
  const std::string hist = (dir / "overlay_captures.json.d").string();
  overlay_capture_wait_pending();
  const std::vector<fs::path> kept = files_in(hist);
  ASSERT_EQ(kept.size(), 2u);
  bool preserved = false;
  // Directory order is unspecified, so either file may be the preserved one. RAM still holds the
  // filled bytes, since the hook is called without a transfer following.
  for (const fs::path &p : kept) preserved = preserved || check(p).find("0x80050000 4100 4 0x80050100") != std::string::npos;
  EXPECT_TRUE(preserved);
}

TEST_F(Capture, DmaLogKeepsTheLastBytesPerDestination) {
  const u8 a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
  overlay_capture_on_dma(0x1000, 4, a);
  overlay_capture_on_dma(0x1000, 4, b);
  overlay_capture_on_dma(0x2000, 4, a);
  EXPECT_EQ(overlay_capture_count(), 3); /* with the activating transfer */
  // The second transfer to 0x1000 replaces the first, and the four bytes beyond it count as zero.
  // The count above is 3 for four transfers, because the two to 0x1000 share an entry.
  const u8 expect[8] = {5, 6, 7, 8, 0, 0, 0, 0};
  EXPECT_EQ(overlay_capture_get_region_crc(0x1000, 8), crc32_compute(expect, 8));
}

// Runs without the fixture, so no store is active. Standard error is captured before the call
// because the refusal is reported there as well as by the return value 0.
TEST(CaptureConfig, OverLongPathsAreRefused) {
  const std::string longer(768, 'a');
  testing::internal::CaptureStderr();
  EXPECT_EQ(overlay_capture_set_path(longer.c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "morvathen: overlay capture path is too long (768 bytes)\n");
  overlay_capture_reset();
}

}  // namespace

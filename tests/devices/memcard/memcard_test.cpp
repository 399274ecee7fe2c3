// Memory-card image files: the formatted layout of the public card format,
// binding, atomic write-back and the handling of files that are not a card.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "devices/memcard.h"

namespace {

std::vector<u8> read_file(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<u8>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void write_file(const std::string &p, const std::vector<u8> &bytes) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// Each test gets its own fresh folder, so nothing carries over between tests. File names count
// from 1 while the slot arguments count from 0: slot 0 is bound to card(1), which is card1.mcd.
struct Memcard : ::testing::Test {
  std::string dir;
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the template has to be a writable
    // array, and dir may only be copied from it after the call succeeds.
    char tmpl[] = "/tmp/morv_memcard_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string card(int n) { return dir + "/card" + std::to_string(n) + ".mcd"; }
};

// XOR of bytes 0 to 126 of a 128-byte frame. Byte 127 is left out because it holds the checksum
// this result is compared with.
u8 xor127(const u8 *frame) {
  u8 x = 0;
  for (int i = 0; i < 127; ++i) x ^= frame[i];
  return x;
}

TEST_F(Memcard, FormatMatchesTheCardLayout) {
  ASSERT_EQ(memcard_format_file(card(1).c_str()), 0);
  const std::vector<u8> img = read_file(card(1));
  ASSERT_EQ(img.size(), 131072u);
  EXPECT_EQ(img[0], 'M');
  EXPECT_EQ(img[1], 'C');
  for (int i = 2; i < 127; ++i) EXPECT_EQ(img[i], 0);
  // The header checksum follows from its two letters: 0x4D ^ 0x43 = 0x0E, and the zero bytes
  // between do not change it.
  EXPECT_EQ(img[127], 0x0E);
  for (int f = 1; f <= 15; ++f) {
    const u8 *e = &img[f * 128];
    EXPECT_EQ(e[0], 0xA0) << f;
    // The OR is zero only if all seven bytes are zero, so one check covers them.
    EXPECT_EQ(e[1] | e[2] | e[3] | e[4] | e[5] | e[6] | e[7], 0) << f;
    EXPECT_EQ(e[8], 0xFF);
    EXPECT_EQ(e[9], 0xFF);
    // The two 0xFF bytes cancel each other in the XOR, which leaves the 0xA0 of byte 0 as the
    // checksum.
    EXPECT_EQ(e[127], 0xA0) << f;
  }
  for (int f = 16; f <= 35; ++f) {
    const u8 *e = &img[f * 128];
    // The AND stays 0xFF only if all four bytes are 0xFF. These four and the pair at 8 and 9 are
    // an even number of 0xFF bytes, so the checksum comes to 0x00.
    EXPECT_EQ(e[0] & e[1] & e[2] & e[3], 0xFF) << f;
    EXPECT_EQ(e[8] & e[9], 0xFF);
    EXPECT_EQ(e[127], 0x00) << f;
  }
  for (int f = 0; f <= 35; ++f) EXPECT_EQ(img[f * 128 + 127], xor127(&img[f * 128])) << f;
  for (int i = 36 * 128; i < 63 * 128; ++i) ASSERT_EQ(img[i], 0) << i;
  // Frame 63 repeats the header frame byte for byte, checksum included. It closes the first 8192
  // bytes; after it the image is filled with 0xFF.
  EXPECT_EQ(std::memcmp(&img[63 * 128], &img[0], 128), 0);
  for (int i = 64 * 128; i < 131072; ++i) ASSERT_EQ(img[i], 0xFF) << i;
  EXPECT_EQ(memcard_format_file(""), -1);
}

TEST_F(Memcard, StartUpCreatesMissingCardsAndLoadsExistingOnes) {
  // The 0x33 fill tells a loaded file from a newly formatted one: sector 5 of a blank card is a
  // directory entry and would start with 0xA0.
  std::vector<u8> existing(131072, 0x33);
  existing[0] = 'M';
  existing[1] = 'C';
  write_file(card(2), existing);
  memcard_init(dir.c_str());
  EXPECT_EQ(memcard_is_present(0), 1);
  EXPECT_EQ(memcard_is_present(1), 1);
  EXPECT_EQ(read_file(card(1)).size(), 131072u);
  u8 sector[128];
  ASSERT_EQ(memcard_read_sector(1, 5, sector), 0);
  EXPECT_EQ(sector[0], 0x33);
  // 131072 / 128 = 1024 sectors, so 1023 is the last valid number and 1024 is the first one
  // refused.
  EXPECT_EQ(memcard_read_sector(1, 1024, sector), -1);
  EXPECT_EQ(memcard_read_sector(2, 0, sector), -1);
  EXPECT_EQ(memcard_is_present(2), 0);
}

TEST_F(Memcard, WrongSizedFilesAreRefusedAndLeftUntouched) {
  // One byte below and one byte above the required 131072, so a check that only sets a minimum or
  // only a maximum would let one of them through.
  const std::vector<u8> short_file(131071, 0x11), long_file(131073, 0x22);
  write_file(card(1), short_file);
  write_file(card(2), long_file);
  testing::internal::CaptureStderr();
  memcard_init(dir.c_str());
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(memcard_is_present(0), 0);
  EXPECT_EQ(memcard_is_present(1), 0);
  EXPECT_NE(log.find(card(1) + "\" is 131071 bytes"), std::string::npos) << log;
  EXPECT_NE(log.find(card(2) + "\" is 131073 bytes"), std::string::npos) << log;
  EXPECT_NE(std::string(memcard_slot_error(0)).find("131071"), std::string::npos);
  // Nothing the runtime does afterwards writes to them.
  u8 img[131072] = {};
  // A refused file leaves its slot without a card, so the import has to fail instead of replacing
  // the file with a valid image.
  EXPECT_EQ(memcard_import_raw(0, img), -1);
  memcard_flush_all();
  EXPECT_EQ(read_file(card(1)), short_file);
  EXPECT_EQ(read_file(card(2)), long_file);
}

TEST_F(Memcard, UnreadableCardPathIsRefused) {
  ASSERT_EQ(mkdir(card(1).c_str(), 0755), 0);  // a directory where the image should be
  testing::internal::CaptureStderr();
  memcard_init(dir.c_str());
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(memcard_is_present(0), 0);
  EXPECT_NE(log.find("not a regular file"), std::string::npos) << log;
  struct stat st;
  ASSERT_EQ(stat(card(1).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // A refused path in slot 0 does not stop start-up from creating the card for slot 1.
  EXPECT_EQ(memcard_is_present(1), 1);
}

TEST_F(Memcard, AFifoIsRefusedWithoutWaitingForAWriter) {
  ASSERT_EQ(mkfifo(card(1).c_str(), 0600), 0);
  testing::internal::CaptureStderr();
  memcard_init(dir.c_str());  // would block in open() for a FIFO opened for reading
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(memcard_is_present(0), 0);
  EXPECT_NE(log.find("memory card 1: \"" + card(1) + "\" is not a regular file"), std::string::npos) << log;
  MemcardSummary sum;
  // The return value says only that the summary was filled in; that the path holds no card shows
  // in valid. This call must not block on the FIFO either.
  ASSERT_EQ(memcard_summary_path(card(1).c_str(), &sum), 0);
  EXPECT_EQ(sum.valid, 0);
  struct stat st;
  ASSERT_EQ(lstat(card(1).c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(Memcard, ASymlinkedCardIsSavedThroughTheLink) {
  const std::string store = dir + "/store";
  ASSERT_EQ(mkdir(store.c_str(), 0755), 0);
  ASSERT_EQ(memcard_format_file((store + "/real.mcd").c_str()), 0);
  ASSERT_EQ(symlink("store/real.mcd", card(1).c_str()), 0);  // relative to the link's folder
  memcard_init(dir.c_str());
  ASSERT_EQ(memcard_is_present(0), 1);
  u8 data[128];
  std::memset(data, 0x37, 128);
  ASSERT_EQ(memcard_write_sector(0, 200, data), 0);
  ASSERT_EQ(memcard_flush(0), 0);
  char target[256] = {};
  // readlink adds no terminating zero. The zeroed buffer and the byte held back from its size keep
  // target a proper string.
  ASSERT_GT(readlink(card(1).c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "store/real.mcd");  // the link itself stays
  const std::vector<u8> saved = read_file(store + "/real.mcd");
  ASSERT_EQ(saved.size(), 131072u);
  EXPECT_EQ(saved[200 * 128], 0x37);
  // No temporary file may remain, neither beside the real image nor beside the link.
  EXPECT_FALSE(std::ifstream(store + "/real.mcd.tmp").good());
  EXPECT_FALSE(std::ifstream(card(1) + ".tmp").good());
}

TEST_F(Memcard, ADanglingLinkIsNamedAndLeftAlone) {
  ASSERT_EQ(symlink("nowhere/card.mcd", card(1).c_str()), 0);
  testing::internal::CaptureStderr();
  memcard_init(dir.c_str());
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(memcard_is_present(0), 0);
  EXPECT_NE(log.find("\"" + card(1) + "\" is a symbolic link to \"nowhere/card.mcd\", which does not exist"),
            std::string::npos)
      << log;
  struct stat st;
  // lstat looks at the link itself; stat would follow it and fail on the missing target.
  ASSERT_EQ(lstat(card(1).c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));  // not replaced by a blank card
  EXPECT_EQ(memcard_is_present(1), 1);
}

TEST_F(Memcard, UnsavedSectorsAreCountedUntilASaveSucceeds) {
  const std::string sub = dir + "/sub", a = dir + "/sub/a.mcd";
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  const MemcardSlotConfig cfg = {a.c_str(), 1, nullptr, 0};
  memcard_init_slots(nullptr, &cfg);
  const char *path = nullptr, *why = nullptr;
  EXPECT_EQ(memcard_unsaved_sectors(0, &path, &why), 0);
  EXPECT_EQ(std::string(path), a);
  // Removing the folder after binding makes the next save fail while the slot still holds its card
  // in memory.
  std::system(("rm -rf '" + sub + "'").c_str());
  u8 data[128] = {};
  for (u32 sector : {64u, 65u, 64u, 1023u}) ASSERT_EQ(memcard_write_sector(0, sector, data), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(memcard_flush(0), -1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(memcard_unsaved_sectors(0, &path, &why), 3);  // 64 twice is one sector
  EXPECT_EQ(std::string(why), std::strerror(ENOENT));
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  EXPECT_EQ(memcard_flush(0), 0);
  // A successful save clears both the count and the reason, so an old error text does not linger.
  EXPECT_EQ(memcard_unsaved_sectors(0, &path, &why), 0);
  EXPECT_EQ(std::string(why), "");
  // A slot number out of range counts as nothing unsaved, and both output pointers may be null.
  EXPECT_EQ(memcard_unsaved_sectors(7, nullptr, nullptr), 0);
}

TEST_F(Memcard, FailedSaveIsLoggedOnceKeptDirtyAndRetried) {
  const std::string sub = dir + "/sub";
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  MemcardSlotConfig cfg = {(sub + "/a.mcd").c_str(), 1, nullptr, 0};
  const std::string a = sub + "/a.mcd";
  // The config holds a bare pointer, so it is set to a string that lives until the end of the test
  // before the slots are initialised.
  cfg.slot1_path = a.c_str();
  memcard_init_slots(nullptr, &cfg);
  ASSERT_EQ(memcard_is_present(0), 1);
  EXPECT_EQ(memcard_is_present(1), 0);
  std::system(("rm -rf '" + sub + "'").c_str());  // the save target disappears
  u8 data[128];
  std::memset(data, 0x42, 128);
  ASSERT_EQ(memcard_write_sector(0, 100, data), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(memcard_flush(0), -1);
  EXPECT_EQ(memcard_flush(0), -1);
  const std::string log = testing::internal::GetCapturedStderr();
  // Equal first and last positions mean at most one match, but they are also equal when there is
  // none, so the next check requires that the word occurs.
  EXPECT_EQ(log.find("saving"), log.rfind("saving")) << log;  // one line for two failures
  EXPECT_NE(log.find("saving"), std::string::npos);
  int dirty = 0;
  memcard_debug_info(0, nullptr, nullptr, nullptr, &dirty);
  EXPECT_EQ(dirty, 1);
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  // No sector is written again before this flush, so the 0x42 found in the file shows that the
  // failed saves kept the data.
  EXPECT_EQ(memcard_flush(0), 0);
  memcard_debug_info(0, nullptr, nullptr, nullptr, &dirty);
  EXPECT_EQ(dirty, 0);
  const std::vector<u8> file = read_file(a);
  ASSERT_EQ(file.size(), 131072u);
  EXPECT_EQ(file[100 * 128], 0x42);
}

TEST_F(Memcard, ImportReportsTheRealResult) {
  memcard_init(dir.c_str());
  std::vector<u8> img(131072, 0x5C);
  EXPECT_EQ(memcard_import_raw(0, img.data()), 0);
  // The file is compared with no flush in between: the import itself writes the image out. The
  // 0x5C fill has no MC header, so the import does not depend on one.
  EXPECT_EQ(read_file(card(1)), img);
  memcard_rebind_path(1, (dir + "/gone/deeper/card.mcd").c_str());
  // With its folders gone, slot 1 has nowhere to save, and the import must return -1 and not just
  // update memory.
  std::system(("rm -rf '" + dir + "/gone'").c_str());
  testing::internal::CaptureStderr();
  EXPECT_EQ(memcard_import_raw(1, img.data()), -1);
  testing::internal::GetCapturedStderr();
  memcard_rebind_path(1, "");
  EXPECT_EQ(memcard_import_raw(1, img.data()), -1);  // unbound
  EXPECT_EQ(memcard_import_raw(5, img.data()), -1);
}

TEST_F(Memcard, SummaryOfFormattedAndOtherFiles) {
  ASSERT_EQ(memcard_format_file(card(1).c_str()), 0);
  MemcardSummary s;
  ASSERT_EQ(memcard_summary_path(card(1).c_str(), &s), 0);
  EXPECT_EQ(s.found, 1);
  EXPECT_EQ(s.valid, 1);
  EXPECT_EQ(s.used, 0);
  EXPECT_EQ(s.total, 15);
  EXPECT_EQ(s.bytes_read, 131072);
  std::vector<u8> img = read_file(card(1));
  // Entry 2 starts at byte 256. Its checksum is not updated to match, yet the file counts as valid
  // below, so validity does not depend on this checksum.
  img[2 * 128] = 0x51;  // directory entry 2 in use
  img.push_back(0);     // and one byte too many
  write_file(card(2), img);
  ASSERT_EQ(memcard_summary_path(card(2).c_str(), &s), 0);
  EXPECT_EQ(s.found, 1);
  EXPECT_EQ(s.valid, 0);
  img.pop_back();
  write_file(card(2), img);
  ASSERT_EQ(memcard_summary_path(card(2).c_str(), &s), 0);
  EXPECT_EQ(s.valid, 1);
  EXPECT_EQ(s.used, 1);
  // used_flags counts from 0 while directory entries count from 1, so entry 2 is flag 1.
  EXPECT_EQ(s.used_flags[1], 1);
  ASSERT_EQ(memcard_summary_path((dir + "/none.mcd").c_str(), &s), 0);
  EXPECT_EQ(s.found, 0);
  EXPECT_EQ(memcard_summary_path(card(1).c_str(), nullptr), -1);
}

TEST_F(Memcard, RebindingAndDebugReads) {
  memcard_init(dir.c_str());
  const std::string sandbox = dir + "/net/session";
  ASSERT_EQ(memcard_rebind_dir(sandbox.c_str()), 0);
  // Neither net nor session exists beforehand, so rebinding has to create the nested folders as
  // well as the card. Both cards are blank and therefore identical.
  EXPECT_EQ(read_file(sandbox + "/card1.mcd"), read_file(card(1)));
  EXPECT_EQ(memcard_rebind_dir(""), -1);
  u8 out[1000];
  // The read is cut at the end of the card: 131072 - 131000 = 72 bytes. Starting exactly at the
  // end gives 0.
  EXPECT_EQ(memcard_debug_read_buffer(0, 131000, 1000, out), 72u);
  EXPECT_EQ(memcard_debug_read_buffer(0, 131072, 10, out), 0u);
  // An empty path unbinds the slot, after which debug reads return 0 bytes even for a valid
  // offset.
  memcard_rebind_path(0, "");
  EXPECT_EQ(memcard_is_present(0), 0);
  EXPECT_EQ(memcard_debug_read_buffer(0, 0, 10, out), 0u);
  memcard_rebind_paths(card(1).c_str(), nullptr);
  EXPECT_EQ(memcard_reload_bound(), 0);
  EXPECT_EQ(memcard_is_present(0), 1);
}

}  // namespace

// Slot files over a registry of one small fixture section: names and scope,
// refused paths, the checks before storing a received image, the reader's
// cap, thumbnails, the migration of legacy files, and a writer killed
// mid-write.
#include "snapshots/savestate_slots.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "snapshots/savestate.h"
#include "snapshots/snap_cursor.h"

namespace {

namespace fs = std::filesystem;
// kBios and kEntry are the identity an image must carry to be accepted under the configured scope.
// kOpenBios is the checksum that sorts legacy files into the openbios directory.
constexpr u32 kBios = 0x1234ABCDu, kEntry = 0x80010000u, kOpenBios = 0x0B105000u;

u8 s_data[1024];
void visit(PsxStateVisitor *v) {
  psx_state_bytes(v, s_data, sizeof s_data);
}
const PsxStateSection kData = {2, "data", 0, 0, visit, nullptr};

// Builds a real image whose section bytes count up from fill and wrap at 256, so different fills
// give different images. Passing another bios or entry makes an image that belongs to a different
// scope.
std::vector<u8> image(u8 fill, u32 bios = kBios, u32 entry = kEntry) {
  for (size_t i = 0; i < sizeof s_data; i++) s_data[i] = (u8)(fill + i);
  u8 *p = nullptr;
  size_t n = 0;
  EXPECT_EQ(boot_state_save_buffer_raw(nullptr, bios, entry, &p, &n), 1);
  // The save hands over a malloc'd buffer, so the bytes are copied before it is freed. Later calls
  // that refill s_data cannot change an image already returned.
  std::vector<u8> v(p, p + n);
  std::free(p);
  return v;
}

// A missing file reads as an empty vector, so a comparison with a real image fails instead of the
// read.
std::vector<u8> slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
}

// Writes straight to the path, past the checks of savestate_write_slot, so tests can plant files
// the writer would refuse.
void spit(const std::string &path, const std::vector<u8> &bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), (long)bytes.size());
}

// A refused path becomes a fixed text, so refusals can be compared like any other result.
std::string slot_path(int slot) {
  char buf[600];
  return savestate_slot_path(slot, buf, sizeof buf) ? std::string(buf) : std::string("(none)");
}

struct Slots : ::testing::Test {
  fs::path root;
  void SetUp() override {
    // The registry is global to the process. Clearing it first makes kData the only section, so an
    // image's content depends on s_data alone.
    psx_state_clear_registry();
    psx_state_register(&kData);
    savestate_slots_reset();
    root = fs::temp_directory_path() / ("morv_slots_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Only removes the directory and does not create it: savestate_configure makes what it needs,
    // and tests that plant files before that call create the root themselves.
    fs::remove_all(root);
  }
  void TearDown() override {
    savestate_slots_reset();
    psx_state_clear_registry();
    fs::remove_all(root);
  }
  void configure(const char *token = "scph1001") {
    ASSERT_EQ(savestate_configure(root.c_str(), kBios, kEntry, token, kOpenBios), 1);
  }
};

TEST_F(Slots, NamesCarryEntryDiscAndSlotAndStayInsideTheScope) {
  EXPECT_EQ(slot_path(0), "(none)");  // not configured
  ASSERT_EQ(savestate_configure("", kBios, kEntry, "scph1001", 0), 1);
  EXPECT_EQ(slot_path(3), "state_80010000_slot03.pst");
  // A disc number adds a part to the name, as in _disc2, and 0 takes it out again, so the discs of
  // one entry do not share slot files.
  savestate_set_disc_scope(2);
  EXPECT_EQ(slot_path(3), "state_80010000_disc2_slot03.pst");
  char buf[64];
  ASSERT_EQ(savestate_thumb_path(3, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "state_80010000_disc2_slot03.thumb");
  savestate_set_disc_scope(0);
  // Trailing separators are cut from the root, so the paths built from it hold no doubled slashes.
  const std::string with_seps = root.string() + "//";
  ASSERT_EQ(savestate_configure(with_seps.c_str(), kBios, kEntry, "openbios", kOpenBios), 1);
  EXPECT_EQ(std::string(savestate_root_dir()), root.string());
  EXPECT_EQ(slot_path(11), root.string() + "/openbios/state_80010000_slot11.pst");
  EXPECT_TRUE(fs::is_directory(root / "openbios"));
  // The nearest values outside the valid range of 0 to 11; every call that takes a slot has to
  // refuse them.
  for (int bad : {-1, 12}) {
    EXPECT_EQ(slot_path(bad), "(none)");
    EXPECT_EQ(savestate_slot_exists(bad), 0);
    EXPECT_EQ(savestate_write_slot(bad, "x", 1), 0);
    EXPECT_EQ(savestate_capture_thumb(bad), 0);
  }
  ASSERT_EQ(savestate_slot_path(0, buf, 10), 0);  // buffer too small: no cut path
  // buf still held the thumbnail name from above, so the empty string shows that the refusal
  // cleared it.
  EXPECT_STREQ(buf, "");
}

TEST_F(Slots, OverLongRootOrSlotDirectoryIsRefusedAndTheScopeKept) {
  configure();
  const std::string before = slot_path(0);
  // This root is too long by itself. The next one fits alone and passes the limit only with the
  // slot directory added, 505 + 9 = 514.
  const std::string too_long_root(512, 'r');
  const std::string long_root = "/tmp/" + std::string(500, 'r');  // 505 + "/scph1001" > 511
  for (const std::string &r : {too_long_root, long_root}) {
    ::testing::internal::CaptureStderr();
    // Bios 1 and entry 2 differ from the configured pair, so a refusal that had already stored
    // part of its arguments would show in the integrity values below.
    EXPECT_EQ(savestate_configure(r.c_str(), 1, 2, "scph1001", 0), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
    EXPECT_EQ(slot_path(0), before);
    u32 bios = 0, entry = 0;
    savestate_get_integrity(&bios, &entry);
    EXPECT_EQ(bios, kBios);
    EXPECT_EQ(entry, kEntry);
  }
}

TEST_F(Slots, ReceivedImageIsCheckedAndCappedBeforeItReplacesTheSlot) {
  configure();
  const std::vector<u8> good = image(1);
  ASSERT_EQ(savestate_write_slot(4, good.data(), good.size()), 1);
  EXPECT_EQ(slurp(slot_path(4)), good);
  // The writer goes through a .tmp file beside the slot, and a finished write leaves none behind.
  EXPECT_FALSE(fs::exists(slot_path(4) + ".tmp"));
  PsxError why{};
  EXPECT_EQ(savestate_slot_compatible(4, &why), 1);
  EXPECT_EQ(savestate_slot_compatible(5, &why), 0);
  EXPECT_STREQ(why.text, "missing");

  // The refused images use other fills than the good one, so a write that slipped through would
  // change the slot's bytes.
  std::vector<u8> bad_magic = image(2);
  bad_magic[0] ^= 0xFF;
  std::vector<u8> oversized = image(3);
  oversized.resize(SAVESTATE_SLOT_MAX_BYTES + 1);
  // One case per check: magic, bios, entry, an image cut to 20 bytes, and one a single byte over
  // the cap. After each the slot must still hold the good image.
  const std::vector<u8> refused[] = {bad_magic, image(4, kBios ^ 1), image(5, kBios, kEntry + 4),
                                     std::vector<u8>(good.begin(), good.begin() + 20), oversized};
  for (const std::vector<u8> &r : refused) {
    EXPECT_EQ(savestate_write_slot(4, r.data(), r.size()), 0);
    EXPECT_EQ(slurp(slot_path(4)), good);
  }
  EXPECT_EQ(savestate_write_slot(4, nullptr, 10), 0);
}

TEST_F(Slots, ReaderRefusesEmptyAndOverSixteenMebibyteFiles) {
  configure();
  spit(slot_path(0), {});
  // An empty file counts as no slot at all.
  EXPECT_EQ(savestate_slot_exists(0), 0);
  fs::resize_file(slot_path(0), SAVESTATE_SLOT_MAX_BYTES + 1);
  // Both outputs start with junk, so the checks show that a refused read resets them to null and
  // 0.
  u8 *buf = reinterpret_cast<u8 *>(1);
  size_t len = 7;
  EXPECT_EQ(savestate_read_slot(0, &buf, &len), 0);
  EXPECT_EQ(buf, nullptr);
  EXPECT_EQ(len, 0u);
  // Exactly the cap is accepted. The file is only zeros here, so the reader limits size and leaves
  // the content to the image checks; a buffer it returns is the caller's to free.
  fs::resize_file(slot_path(0), SAVESTATE_SLOT_MAX_BYTES);
  ASSERT_EQ(savestate_read_slot(0, &buf, &len), 1);
  EXPECT_EQ(len, (size_t)SAVESTATE_SLOT_MAX_BYTES);
  std::free(buf);
  long long t = -1;
  EXPECT_EQ(savestate_slot_mtime(0, &t), 1);
  EXPECT_GT(t, 0);
  // Slot 1 has no file: the call fails and also sets the time to 0, replacing the value from slot
  // 0.
  EXPECT_EQ(savestate_slot_mtime(1, &t), 0);
  EXPECT_EQ(t, 0);
}

// Layout is 12 header bytes, for magic, width and height, then 4 bytes per pixel. The pixel count
// is separate from w and h, so a file can claim a size it does not have.
std::vector<u8> thumb_file(u32 w, u32 h, size_t pixels) {
  std::vector<u8> f(12 + 4 * pixels);
  SnapWriter wr = snap_writer(f.data(), f.size());
  snap_put_u32(&wr, SAVESTATE_THUMB_MAGIC);
  snap_put_u32(&wr, w);
  snap_put_u32(&wr, h);
  for (size_t i = 0; i < pixels; i++) snap_put_u32(&wr, 0xFF000000u | (u32)i);
  return f;
}

TEST_F(Slots, ThumbnailNeedsMagicSizeAndEveryPixel) {
  configure();
  char path[600];
  ASSERT_EQ(savestate_thumb_path(2, path, sizeof path), 1);
  std::vector<u32> px(SAVESTATE_THUMB_PIXELS);
  spit(path, thumb_file(128, 96, SAVESTATE_THUMB_PIXELS));
  ASSERT_EQ(savestate_read_thumb(2, px.data(), 128, 96), 1);
  EXPECT_EQ(px[0], 0xFF000000u);
  // The last pixel, 128 * 96 - 1 = 12287, shows that the whole picture was read.
  EXPECT_EQ(px[12287], 0xFF000000u | 12287u);
  EXPECT_EQ(std::memcmp(slurp(path).data(), "PSTH", 4), 0);
  // The size asked for must match as well; the file on disk is still the good one here.
  EXPECT_EQ(savestate_read_thumb(2, px.data(), 128, 95), 0);
  EXPECT_EQ(savestate_read_thumb(2, nullptr, 128, 96), 0);
  spit(path, thumb_file(128, 95, SAVESTATE_THUMB_PIXELS));  // right size, wrong height
  EXPECT_EQ(savestate_read_thumb(2, px.data(), 128, 96), 0);
  // The header is right, but the file ends one pixel, 4 bytes, too early.
  spit(path, thumb_file(128, 96, SAVESTATE_THUMB_PIXELS - 1));
  EXPECT_EQ(savestate_read_thumb(2, px.data(), 128, 96), 0);
}

// Only the first 12 of the 40 bytes are set: magic, version and bios. The rest stays zero.
std::vector<u8> legacy(u32 version, u32 bios) {
  std::vector<u8> f(40);
  SnapWriter w = snap_writer(f.data(), f.size());
  snap_put_u32(&w, BOOT_STATE_MAGIC);
  snap_put_u32(&w, version);
  snap_put_u32(&w, bios);
  return f;
}

TEST_F(Slots, LegacyRootFilesMoveOnceByTheirBiosIdentity) {
  fs::create_directories(root);
  struct Case {
    const char *name;
    std::vector<u8> bytes;
    const char *dir; /* where it ends up; "" stays in the root */
  };
  // A file goes to openbios only with version 7 or 8 and the matching checksum. Version 6, another
  // checksum or a file too short to read goes to scph1001. The address in the name may be shorter
  // than eight digits, as ABC shows, but not longer.
  const Case cases[] = {
      {"state_80010000_slot00.pst", legacy(8, kOpenBios), "openbios"},
      {"state_ABC_slot01.pst", legacy(7, kOpenBios), "openbios"},
      {"state_80010000_slot02.pst", legacy(6, kOpenBios), "scph1001"},
      {"state_80010000_slot03.pst", legacy(8, kOpenBios ^ 1), "scph1001"},
      {"state_80010000_slot04.pst", {1, 2}, "scph1001"},
      {"state_80010000_disc2_slot00.pst", legacy(8, kOpenBios), ""},  // not a legacy name
      {"state_123456789_slot00.pst", legacy(8, kOpenBios), ""},       // nine digits
      {"notes.txt", {}, ""},
  };
  // The migration runs inside savestate_configure, so all files must be in place before that call.
  for (const Case &c : cases) spit((root / c.name).string(), c.bytes);
  fs::create_directories(root / "scph1001");
  spit((root / "scph1001" / "state_80010000_slot09.pst").string(), {9});
  spit((root / "state_80010000_slot09.pst").string(), {8});  // name taken there: skipped
  ::testing::internal::CaptureStdout();
  configure();
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("migrated 5 legacy .pst (skipped 1)"), std::string::npos);
  for (const Case &c : cases) EXPECT_TRUE(fs::exists(root / c.dir / c.name)) << c.name;
  EXPECT_TRUE(fs::exists(root / "state_80010000_slot09.pst"));
  std::vector<u8> marker = slurp((root / ".pst_bios_isolated").string());
  // Five of the cases move, and slot 9 is the one skipped because its name was taken.
  EXPECT_EQ(std::string(marker.begin(), marker.end()), "morvathen-pst-bios-isolated-v1\nmoved=5\nskipped=1\n");
  // The marker stops a second run.
  spit((root / "state_80010000_slot05.pst").string(), legacy(8, kOpenBios));
  // The new file matches the first case and would move to openbios if the migration ran again.
  configure();
  EXPECT_TRUE(fs::exists(root / "state_80010000_slot05.pst"));
}

TEST_F(Slots, OpenBiosChecksumZeroSendsEveryLegacyFileToTheOtherDirectory) {
  fs::create_directories(root);
  // The file carries checksum 0 as well, so a plain comparison would match. With 0 configured
  // nothing counts as openbios, even though that is the active directory here.
  spit((root / "state_80010000_slot00.pst").string(), legacy(8, 0));
  ASSERT_EQ(savestate_configure(root.c_str(), kBios, kEntry, "openbios", 0), 1);
  EXPECT_TRUE(fs::exists(root / "scph1001" / "state_80010000_slot00.pst"));
}

TEST_F(Slots, KilledWriterLeavesTheOldSlotWhole) {
  configure();
  const std::vector<u8> old_image = image(7);
  ASSERT_EQ(savestate_write_slot(0, old_image.data(), old_image.size()), 1);
  // A big image of the same build: header of a real one, padded section.
  std::vector<u8> big = image(9);
  const std::string path = slot_path(0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<u8> huge(big);
    // The real image in front keeps a valid header, and the padding makes each write long enough
    // to be interrupted while staying under the cap.
    huge.resize(SAVESTATE_SLOT_MAX_BYTES - 64, 0x5A);
    // The child must never return into the test framework, so it writes until it is killed.
    for (;;) savestate_write_slot(0, huge.data(), huge.size());
  }
  // Kill it once its temporary file is being written.
  struct stat st;
  while (stat((path + ".tmp").c_str(), &st) != 0 || st.st_size == 0) usleep(200);
  // The temporary file has content by now, but the kill may land during a write or between two, so
  // the check below accepts either outcome.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // Shows that the child died by the signal and did not end on its own.
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::vector<u8> now = slurp(path);
  // Either the old slot or one whole new image, never a part.
  EXPECT_TRUE(now == old_image || now.size() == SAVESTATE_SLOT_MAX_BYTES - 64);
  // A leftover .tmp may still lie beside the slot; the slot must read and pass the image check
  // regardless.
  u8 *buf = nullptr;
  size_t len = 0;
  ASSERT_EQ(savestate_read_slot(0, &buf, &len), 1);
  PsxError why{};
  EXPECT_EQ(boot_state_check_buffer(buf, len, kBios, kEntry, &why), 1) << why.text;
  std::free(buf);
}

}  // namespace

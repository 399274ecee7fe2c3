// Package installation from ZIP archives made by `zip`, by Python's zipfile,
// and hostile ones that must be refused with nothing written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "mods/mod_packages.h"
#include "mods/mod_values.h"
#include "mods/mod_zip.h"
#include "util/crc32.h"
#include "util/error.h"
#include "tests/config/temp_files.h"
#include "tests/mods/mod_fixture.h"

namespace fs = std::filesystem;
using MorvathenV4::ModBytes;
using MorvathenV4::ModPackageManager;
using MorvathenV4::ModPackageOrigin;
using MorvathenV4::ModPackageVersion;

namespace {

// The child's stderr joins its stdout, and the loop reads it all and drops it, so a chatty child
// cannot stall on a full pipe before pclose waits for it. The result is the exit code, or -1 when
// popen fails or the child did not exit normally, so a comparison with 0 covers these failures
// too.
int run(const std::string &command) {
  FILE *p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) {
  }
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const fs::path &path) { return "'" + path.string() + "'"; }

// Every path below `dir`, relative to it.
std::set<std::string> tree(const fs::path &dir) {
  std::set<std::string> out;
  // A missing directory gives the same empty set as an empty one, so callers can ask about
  // .staging whether or not an install ever created it.
  if (!fs::exists(dir)) return out;
  for (const auto &entry : fs::recursive_directory_iterator(dir)) out.insert(fs::relative(entry.path(), dir).string());
  return out;
}

// A scratch area: "mods" is the root, "archives" holds Python's archives,
// and nothing else may appear beside them.
class Install : public ::testing::Test {
 protected:
  // Python writes the archives once for the whole suite.
  static void SetUpTestSuite() {
    made = new TempDir;
    // The outcome is only recorded here. SetUp asserts it, so a failed script stops each test at
    // its start instead of showing up as odd refusal messages for absent archives.
    made_ok = run("python3 " + quoted(fs::path(MORV_SOURCE_DIR) / "tests/mods/zip/make_archives.py") + " " +
                  quoted(made->path())) == 0;
  }
  static void TearDownTestSuite() {
    delete made;
    made = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(made_ok);
    fs::create_directories(root());
    // The link gives each test's scratch area the shared archives without copying them. It counts
    // as one name, "archives", when expect_untouched lists the area.
    fs::create_directory_symlink(made->path(), archives());
    // The manager is built before the root directory exists, so it gets its root here. Tests that
    // need the bundled packages in the catalog must still call scan themselves.
    manager.set_root(root());
  }
  fs::path root() const { return scratch / "mods"; }
  fs::path archives() const { return scratch / "archives"; }

  static inline TempDir *made = nullptr;
  static inline bool made_ok = false;

  // The message that refuses the install of `archive`, or "<no exception>".
  std::string refusal(const fs::path &archive) {
    return thrown_message([&] { manager.install_archive(archive); });
  }
  // Nothing outside the mods root and nothing published inside it.
  void expect_untouched() {
    // An entry that climbed one level above the mods root would appear here as a third name beside
    // the two expected ones.
    std::set<std::string> top;
    for (const auto &entry : fs::directory_iterator(scratch.path())) top.insert(entry.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"archives", "mods"}));
    EXPECT_FALSE(fs::exists(root() / "installed"));
    // This passes both for an empty .staging and for none at all. A test that needs it never to
    // have been created checks that separately.
    EXPECT_TRUE(tree(root() / ".staging").empty());
    EXPECT_TRUE(manager.catalog.empty());
  }

  TempDir scratch;
  ModPackageManager manager;
};

TEST_F(Install, ArchiveFromZipToolIsPublishedWithOneRename) {
  const fs::path src = scratch / "src";
  const std::string manifest = package_manifest("zip-pack", "0.3.1", 2, "[[feature]]\nid = \"main\"\nname = \"Main\"\n");
  scratch.write("src/manifest.toml", manifest);
  std::string big;
  // The largest product is 199999 * 7919 = 1583792081, which still fits a 32-bit int. The text
  // comes to more than a megabyte, far beyond DEFLATE's 32 KiB window, so a decoder has to slide
  // its history many times to reproduce it.
  for (int i = 0; i < 200000; ++i) big += std::to_string(i * 7919 % 1000003) + "\n";
  scratch.write("src/assets/numbers.txt", big);
  scratch.write("src/assets/empty", "");
  // The first flags let zip compress the entries and the second store them as they are, so both
  // ways of unpacking must give the same files.
  for (const char *flags : {"-qr", "-qr0"}) {
    SCOPED_TRACE(flags);
    // Both rounds install the same id and version, which a second install would refuse. The
    // published tree is removed and the manager replaced so that neither disk nor catalog
    // remembers the first round.
    fs::remove_all(root() / "installed");
    manager = ModPackageManager(root());
    const fs::path zip = scratch / "pkg.zip";
    // zip updates an archive that already exists, so an old one is removed first to keep one
    // round's entries out of the next.
    fs::remove(zip);
    // Running zip from inside the source folder puts manifest.toml at the archive root, where the
    // install looks for it, and not under src/.
    ASSERT_EQ(run("cd " + quoted(src) + " && zip " + flags + " " + quoted(zip) + " ."), 0);
    ModPackageVersion installed;
    ASSERT_NO_THROW(installed = manager.install_archive(zip));
    EXPECT_EQ(installed.id, "zip-pack");
    EXPECT_EQ(installed.version, "0.3.1");
    const fs::path dest = root() / "installed/zip-pack/0.3.1";
    EXPECT_EQ(read_file(dest / "manifest.toml"), manifest);
    EXPECT_EQ(read_file(dest / "assets/numbers.txt"), big);
    EXPECT_TRUE(fs::is_regular_file(dest / "assets/empty"));
    EXPECT_TRUE(tree(root() / ".staging").empty());
    // No scan has run on this manager, so the entry found here was added by the install itself.
    const auto &package = manager.catalog.at("zip-pack").at("0.3.1");
    EXPECT_EQ(package.origin, ModPackageOrigin::installed);
    EXPECT_EQ(package.directory, dest);
    fs::remove(zip);
  }
}

TEST_F(Install, PythonArchiveKeepsDirectoriesAndTurnsBackslashesIntoSlashes) {
  ModPackageVersion installed;
  ASSERT_NO_THROW(installed = manager.install_archive(archives() / "good.zip"));
  const fs::path dest = root() / "installed/py-pack/1.2.0";
  EXPECT_EQ(installed.id, "py-pack");
  EXPECT_EQ(installed.version, "1.2.0");
  EXPECT_TRUE(fs::is_directory(dest / "docs"));
  // 64 runs of the 256 byte values make 16384 bytes. They include NUL, CR and LF, so a text
  // conversion or a stop at the first zero would change the result.
  std::string blob;
  for (int i = 0; i < 64; ++i)
    for (int b = 0; b < 256; ++b) blob += char(b);
  EXPECT_EQ(read_file(dest / "data/blob.bin"), blob);
  EXPECT_EQ(fs::file_size(dest / "empty.txt"), 0u);
  // The same archive again is refused and leaves no staging directory.
  EXPECT_EQ(refusal(archives() / "good.zip"), "package version is already installed");
  EXPECT_TRUE(tree(root() / ".staging").empty());
}

TEST_F(Install, LongestCommentStillFindsTheEndRecord) {
  // A ZIP comment's length is a 16-bit field, so 65535 bytes is the longest. The 22-byte end
  // record may then start 65557 bytes before the end of the file, and the backward search has to
  // reach that far.
  EXPECT_NO_THROW(manager.install_archive(archives() / "comment-max.zip"));
}

TEST_F(Install, HostileArchivesAreRefusedWithNothingWritten) {
  struct Case {
    const char *file;
    const char *message;
  };
  // The exact message shows that an archive was stopped by the check it is meant for and not by
  // another one. The backslash cases expect forward slashes in the text because names are
  // converted before they are judged and reported.
  const Case cases[] = {
      {"short.bin", "not a ZIP archive"},
      {"zeros.bin", "ZIP end record is missing"},
      {"empty.zip", "archive root does not contain manifest.toml"},
      {"nested-manifest.zip", "archive root does not contain manifest.toml"},
      {"dot-manifest.zip", "archive root does not contain manifest.toml"},
      {"slip-dotdot.zip", "unsafe ZIP path: ../escaped.txt"},
      {"slip-deep.zip", "unsafe ZIP path: docs/../../escaped.txt"},
      {"slip-backslash.zip", "unsafe ZIP path: docs/../../escaped.txt"},
      {"slip-absolute.zip", "unsafe ZIP path: /tmp/escaped.txt"},
      {"slip-leading-backslash.zip", "unsafe ZIP path: /escaped.txt"},
      {"slip-drive.zip", "unsafe ZIP path: C:escaped.txt"},
      {"slip-dot.zip", "unsafe ZIP path: a/./b/.."},
      {"overlap.zip", "ZIP entries overlap"},
      {"bomb-declared.zip", "expanded archive exceeds the size limit"},
      {"truncated-directory.zip", "ZIP entry record is invalid"},
      {"directory-past-end.zip", "ZIP central directory is invalid"},
      {"encrypted.zip", "encrypted ZIP entries are not supported"},
      {"method-bzip2.zip", "ZIP compression method is not supported"},
      {"twice-manifest.zip", "ZIP entry appears twice: manifest.toml"},
      {"twice-data.zip", "ZIP entry appears twice: data/a.bin"},
      {"case-collision.zip", "ZIP entries name one file: Data/A.bin and data/a.bin"},
      {"case-manifest.zip", "ZIP entries name one file: manifest.toml and MANIFEST.TOML"},
      {"file-and-folder.zip", "ZIP entries name one file: docs and docs/"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(refusal(archives() / c.file), c.message);
    expect_untouched();
    // Stricter than the helper above: these archives must be refused before a staging directory is
    // even created.
    EXPECT_FALSE(fs::exists(root() / ".staging"));
  }
  // The absolute-path case aims outside the scratch area, where expect_untouched does not look.
  EXPECT_FALSE(fs::exists("/tmp/escaped.txt"));
}

TEST_F(Install, BadPayloadsRemoveTheStagingDirectory) {
  struct Case {
    const char *file;
    const char *message;
  };
  // These faults lie in an entry's data or its sizes, not in its name. Unlike in the test before,
  // .staging itself may remain, but it must be empty.
  const Case cases[] = {
      {"bomb-lying.zip", "cannot inflate ZIP entry: z.bin"},
      {"bad-crc.zip", "ZIP entry checksum failed: c.bin"},
      {"stored-sizes-differ.zip", "stored ZIP entry has inconsistent size"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(refusal(archives() / c.file), c.message);
    expect_untouched();
  }
}

TEST_F(Install, LeftoverStagingDirectoryIsNamedAndKept) {
  const ModBytes archive = [&] {
    ModBytes bytes;
    EXPECT_NO_THROW(MorvathenV4::read_file(archives() / "good.zip", bytes));
    return bytes;
  }();
  // The staging name is "install-" and the decimal CRC-32 of the whole archive, so the test can
  // work out the path beforehand. The same archive meets the same name again, and the install
  // stops there instead of mixing its files with what is left.
  const fs::path leftover = root() / ".staging" / ("install-" + std::to_string(crc32_compute(archive.data(), archive.size())));
  fs::create_directories(leftover / "keep");
  EXPECT_EQ(refusal(archives() / "good.zip"), "install staging path already exists; remove " + leftover.string());
  EXPECT_TRUE(fs::is_directory(leftover / "keep"));
}

TEST_F(Install, InstalledVersionReplacesTheBundledEntry) {
  scratch.write("mods/bundled/py-pack/1.2.0/manifest.toml",
                package_manifest("py-pack", "1.2.0", 2, "[[feature]]\nid = \"main\"\nname = \"Main\"\n"));
  ASSERT_NO_THROW(manager.scan());
  ASSERT_EQ(manager.catalog.at("py-pack").at("1.2.0").origin, ModPackageOrigin::bundled);
  ASSERT_NO_THROW(manager.install_archive(archives() / "good.zip"));
  // There is no scan between the install and this check. The catalog has one slot per id and
  // version, and the install must itself change that slot's origin.
  EXPECT_EQ(manager.catalog.at("py-pack").at("1.2.0").origin, ModPackageOrigin::installed);
}

// The install's confirm reads the id first: nothing is written, and only
// an id with a shipped version counts as one the game ships.
TEST_F(Install, AnArchiveManifestIsReadWithoutInstallingAndShipsNamesTheBundledIds) {
  scratch.write("mods/bundled/py-pack/1.0.0/manifest.toml",
                package_manifest("py-pack", "1.0.0", 2, "[[feature]]\nid = \"main\"\nname = \"Main\"\n"));
  ASSERT_NO_THROW(manager.scan());
  // Taken after the scan, so that the comparison covers the manifest read alone.
  const std::set<std::string> before = tree(root());
  MorvathenV4::ModPackage read;
  ASSERT_NO_THROW(read = ModPackageManager::read_archive_manifest(archives() / "good.zip"));
  EXPECT_EQ(read.id, "py-pack");
  EXPECT_EQ(read.version, "1.2.0");
  EXPECT_EQ(read.name, "Python package");
  EXPECT_EQ(tree(root()), before);
  // The archive's 1.2.0 must not join the catalog, which still holds just the bundled 1.0.0.
  EXPECT_EQ(manager.catalog.at("py-pack").size(), 1u);
  EXPECT_TRUE(manager.ships("py-pack"));
  EXPECT_FALSE(manager.ships("other-id"));
  // Reading the manifest alone does not relax the checks: a duplicate entry is refused here as it
  // is on install.
  EXPECT_THROW(ModPackageManager::read_archive_manifest(archives() / "twice-manifest.zip"), MorvathenV4::Error);
  // Once an installed version shadows the shipped one the id still ships.
  scratch.write("mods/bundled/py-pack/1.2.0/manifest.toml",
                package_manifest("py-pack", "1.2.0", 2, "[[feature]]\nid = \"main\"\nname = \"Main\"\n"));
  ASSERT_NO_THROW(manager.scan());
  ASSERT_NO_THROW(manager.install_archive(archives() / "good.zip"));
  ASSERT_NO_THROW(manager.scan());
  EXPECT_TRUE(manager.ships("py-pack"));
}

// Raw DEFLATE streams from zlib itself, and ones that decode to the wrong size.
TEST(InflateDeflate, DecodesExactlyTheDeclaredSize) {
  // "hello hello hello" compressed by zlib with wbits -15 (raw, fixed codes).
  const ModBytes stream = {0xcb, 0x48, 0xcd, 0xc9, 0xc9, 0x57, 0xc8, 0x40, 0x90, 0x00};
  ModBytes out;
  ASSERT_TRUE(MorvathenV4::inflate_deflate(stream.data(), stream.size(), 17, out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "hello hello hello");
  // The text is 5 + 1 + 5 + 1 + 5 = 17 bytes. A declared 16 is too small for it and 18 is never
  // filled, and both count as failure.
  EXPECT_FALSE(MorvathenV4::inflate_deflate(stream.data(), stream.size(), 16, out));
  EXPECT_FALSE(MorvathenV4::inflate_deflate(stream.data(), stream.size(), 18, out));
  // Seven of the ten bytes remain, so the input runs out before the end-of-block code.
  EXPECT_FALSE(MorvathenV4::inflate_deflate(stream.data(), stream.size() - 3, 17, out));
  // The low three bits of 0x03 mark a final block with fixed codes, and the next seven zero bits
  // are its end code. It is a complete stream of no bytes, so size 0 is a success.
  const ModBytes empty_final_block = {0x03, 0x00};
  EXPECT_TRUE(MorvathenV4::inflate_deflate(empty_final_block.data(), 2, 0, out));
  EXPECT_TRUE(out.empty());
  // A distance back past the start of the output: fixed block, length 3, distance 1.
  const ModBytes before_start = {0x03, 0x02, 0x00};
  // The declared size equals the copy's length of 3, so the distance is the one thing wrong: no
  // byte has been written yet that it could point to.
  EXPECT_FALSE(MorvathenV4::inflate_deflate(before_start.data(), before_start.size(), 3, out));
}

}  // namespace

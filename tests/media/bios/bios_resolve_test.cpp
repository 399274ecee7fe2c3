// BIOS resolution against a registry of two stand-in backends (a shipped open
// image and a retail one), with files made in a scratch install folder.
// CRC-32 values come from zlib, independently of the code under test.
#include "media/bios_resolve.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/psx_bios_backend.h"

namespace fs = std::filesystem;

namespace {

// The tests write files of pseudo-random bytes into a scratch tree, ask the resolver for a BIOS
// and check the path it returns, the backend it makes active and the text it tells the user. A
// file counts as a known BIOS when its content has the size and CRC of one of the two registered
// images, whatever its name. The registry, psx_bios_active and the switch that allows the open
// BIOS are shared by all tests, so the fixture registers the backends and sets the switch before
// each one. The install folder sits one level below the scratch root, which leaves room for files
// that only an upward search can find.
constexpr uint32_t kRom = 524288;

// The standard fixes the sequence mt19937 gives for a seed, so equal arguments yield equal bytes:
// a test can call rom_bytes(4, 1000) again to work out the CRC of a file it wrote earlier.
std::vector<uint8_t> rom_bytes(unsigned seed, size_t n = kRom) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto &b : v) b = uint8_t(rng());
  return v;
}

uint32_t zcrc(const std::vector<uint8_t> &v) {
  return uint32_t(crc32(0, v.data(), uInt(v.size())));
}

// These must stay above the images below, whose CRCs are computed from them during start-up in
// order of definition. kOther has the right size but matches neither image.
const std::vector<uint8_t> kOpen = rom_bytes(1), kRetail = rom_bytes(2), kOther = rom_bytes(3);

// The two images differ in CRC, name and last field, which is 1 for the shipped open image and 0
// for the retail one.
PsxBiosImage g_open_image = {0, 0, 0, 0, 0, kRom, zcrc(kOpen), 0, "", "OPENBIOS", 1};
PsxBiosImage g_retail_image = {0, 0, 0, 0, 0, kRom, zcrc(kRetail), 0, "", "SCPH-1001", 0};
// Tests compare results with the addresses of these two objects, so a lookup has to return the
// registered pointer itself.
const PsxBiosBackend g_open = {&g_open_image, nullptr, nullptr, nullptr, 0, nullptr, 0};
const PsxBiosBackend g_retail = {&g_retail_image, nullptr, nullptr, nullptr, 0, nullptr, 0};

// The temporary stream closes at the end of its statement, so the file is complete on disk before
// the caller's next line reads it. An existing file is overwritten.
void write(const fs::path &p, const std::vector<uint8_t> &v) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char *>(v.data()), std::streamsize(v.size()));
}

class Bios : public ::testing::Test {
 protected:
  fs::path root, exe_dir;
  LaunchSite site;  // headless, messages on standard error

  void SetUp() override {
    psx_bios_register(&g_open);
    psx_bios_register(&g_retail);
    // Set again for every test, because the runtime fallback test switches it off and does not
    // restore it.
    bios_resolve_set_openbios_allowed(true);
    const auto *t = ::testing::UnitTest::GetInstance()->current_test_info();
    // A folder named after the test keeps one test's files out of another's upward or nearby
    // search.
    root = fs::path(MORV_BINARY_DIR) / "tests" / "bios_tmp" / t->name();
    // Clears what an interrupted run may have left, which could otherwise be found as a BIOS.
    fs::remove_all(root);
    exe_dir = root / "install";
    fs::create_directories(exe_dir);
    site.exe_dir = exe_dir;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code form does not throw, so a folder that can't be removed doesn't fail the test.
    fs::remove_all(root, ec);
  }
  /* Runs `fn` and returns what it wrote to standard error. */
  template <typename Fn>
  static std::string stderr_of(Fn fn) {
    // Captured text does not reach the console, which is why the checks print it with their
    // failures. Captures can't nest, so `fn` must not start another.
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(Bios, ModelTokens) {
  using MorvathenV4::bios_model_token;
  // With a hyphen in the stem the token is what follows it; without one it is the whole stem in
  // upper case. "SCPH-1001" therefore gives 1001, but "scph1001" gives SCPH1001, and the two do
  // not match each other.
  EXPECT_EQ(bios_model_token("bios/SCPH-1001.BIN"), "1001");
  EXPECT_EQ(bios_model_token("scph1001.bin"), "SCPH1001");
  EXPECT_EQ(bios_model_token("openbios.bin"), "OPENBIOS");
  EXPECT_EQ(bios_model_token("PSX-1001.rom"), "1001");
  EXPECT_EQ(bios_model_token(""), "");
}

TEST_F(Bios, MissingConfiguredRomResolvesBySameModelToken) {
  write(exe_dir / "bios" / "PSX-1001.bin", kRetail);
  // A decoy: its token is SCPH1001, not 1001, so it must not be chosen for SCPH-1001.BIN.
  write(exe_dir / "bios" / "scph1001.bin", kOther);
  EXPECT_EQ(MorvathenV4::resolve_bios_rom(exe_dir / "bios" / "SCPH-1001.BIN"), exe_dir / "bios" / "PSX-1001.bin");
  write(exe_dir / "bios" / "OpenBIOS.BIN", kOpen);
  EXPECT_EQ(MorvathenV4::resolve_bios_rom(exe_dir / "bios" / "openbios.bin"), exe_dir / "bios" / "OpenBIOS.BIN");
  // In the "bios" folder below the configured one.
  EXPECT_EQ(MorvathenV4::resolve_bios_rom(exe_dir / "SCPH-1001.BIN"), exe_dir / "bios" / "PSX-1001.bin");
  // With no candidate of the same token the configured path comes back unchanged, so a returned
  // path is no proof that the file exists.
  EXPECT_EQ(MorvathenV4::resolve_bios_rom(exe_dir / "nothing.bin"), exe_dir / "nothing.bin");
}

TEST_F(Bios, ResolveBiosPathSearchesUpwardAndLeavesUnknownPathsAlone) {
  EXPECT_EQ(resolve_bios_path(nullptr, exe_dir), fs::path());
  EXPECT_EQ(resolve_bios_path("", exe_dir), fs::path());
  EXPECT_EQ(resolve_bios_path("no/such/bios.bin", exe_dir), fs::path("no/such/bios.bin"));
  write(root / "roms" / "x.bin", kRetail);
  // The search starts at install, where there is no roms folder, and finds it one level up.
  EXPECT_EQ(resolve_bios_path("roms/x.bin", exe_dir), root / "roms" / "x.bin");
  write(exe_dir / "bios" / "OpenBIOS.BIN", kOpen);
  // The same-token match applies here too: both names reduce to OPENBIOS.
  EXPECT_EQ(resolve_bios_path("bios/openbios.bin", exe_dir), exe_dir / "bios" / "OpenBIOS.BIN");
}

TEST_F(Bios, BackendForFileMatchesSizeAndCrc) {
  write(root / "retail.bin", kRetail);
  uint32_t crc = 0;
  uint64_t size = 0;
  EXPECT_EQ(bios_backend_for_file(root / "retail.bin", &crc, &size), &g_retail);
  EXPECT_EQ(crc, zcrc(kRetail));
  EXPECT_EQ(size, kRom);
  write(root / "other.bin", kOther);
  // A refused file still reports its CRC and size, which the mismatch message needs.
  EXPECT_EQ(bios_backend_for_file(root / "other.bin", &crc, &size), nullptr);
  EXPECT_EQ(crc, zcrc(kOther));
  // A file of no ROM size is refused with its own CRC.
  write(root / "small.bin", rom_bytes(4, 1000));
  EXPECT_EQ(bios_backend_for_file(root / "small.bin", &crc, &size), nullptr);
  EXPECT_EQ(size, 1000u);
  EXPECT_EQ(crc, zcrc(rom_bytes(4, 1000)));
  // One byte short of the ROM: refused. One page longer: the ROM is its first
  // 512 KiB, as memory reads it; the CRC reported is the whole file's.
  const std::vector<uint8_t> short_rom(kRetail.begin(), kRetail.end() - 1);
  write(root / "short.bin", short_rom);
  EXPECT_EQ(bios_backend_for_file(root / "short.bin", &crc, &size), nullptr);
  EXPECT_EQ(size, kRom - 1);
  EXPECT_EQ(crc, zcrc(short_rom));
  std::vector<uint8_t> long_rom = kRetail;
  // 524288 + 4096 bytes: the backend is matched on the first 524288, so the reported CRC of the
  // whole file differs from the image's own.
  long_rom.resize(kRom + 4096, 0xA5);
  write(root / "long.bin", long_rom);
  EXPECT_EQ(bios_backend_for_file(root / "long.bin", &crc, &size), &g_retail);
  EXPECT_EQ(size, kRom + 4096);
  EXPECT_EQ(crc, zcrc(long_rom));
  // The same padding on an unknown ROM shows that extra length alone does not get a file accepted.
  std::vector<uint8_t> long_other = kOther;
  long_other.resize(kRom + 4096, 0xA5);
  write(root / "long_other.bin", long_other);
  EXPECT_EQ(bios_backend_for_file(root / "long_other.bin", &crc, &size), nullptr);
  EXPECT_EQ(crc, zcrc(long_other));
  // A marker value: a file that can't be read must leave the caller's size untouched.
  size = 77;
  EXPECT_EQ(bios_backend_for_file(root / "missing.bin", &crc, &size), nullptr);
  EXPECT_EQ(size, 77u);
}

TEST_F(Bios, ValidationMessagesInPlainWords) {
  write(root / "retail.bin", kRetail);
  EXPECT_TRUE(validate_bios_for_launch(root / "retail.bin", site));
  // Validation does more than answer yes or no: on success it also makes the matching backend the
  // active one.
  EXPECT_EQ(psx_bios_active, &g_retail);

  write(root / "other.bin", kOther);
  char crc_text[16];
  // Eight upper-case digits with leading zeros, the form the message uses.
  std::snprintf(crc_text, sizeof crc_text, "%08X", zcrc(kOther));
  std::string err = stderr_of([&] { EXPECT_FALSE(validate_bios_for_launch(root / "other.bin", site)); });
  EXPECT_NE(err.find("BIOS Mismatch: That BIOS (524288 bytes, CRC32 " + std::string(crc_text) + ")"), std::string::npos)
      << err;
  EXPECT_NE(err.find("This build accepts: SCPH-1001 (512 KB)"), std::string::npos) << err;

  write(root / "small.bin", rom_bytes(4, 1000));
  err = stderr_of([&] { EXPECT_FALSE(validate_bios_for_launch(root / "small.bin", site)); });
  std::snprintf(crc_text, sizeof crc_text, "%08X", zcrc(rom_bytes(4, 1000)));
  // A file of the wrong size gets its own wording, apart from that of a right-sized file with an
  // unknown CRC.
  EXPECT_NE(err.find("BIOS Mismatch: That BIOS (1000 bytes, CRC32 " + std::string(crc_text) + ") does not have the size"),
            std::string::npos)
      << err;

  err = stderr_of([&] { EXPECT_FALSE(validate_bios_for_launch(root / "gone.bin", site)); });
  EXPECT_NE(err.find("BIOS Not Found"), std::string::npos) << err;
  EXPECT_NE(err.find("gone.bin was not found"), std::string::npos) << err;
  // A missing file must be reported as missing only, not as a mismatch as well.
  EXPECT_EQ(err.find("Mismatch"), std::string::npos) << err;
}

TEST_F(Bios, MessagesGoToTheSitesDoor) {
  // Static, so that the lambda can reach it without a capture; cleared below because it would keep
  // its text if the test ran again in the same process.
  static std::string told;
  site.tell = [](const char *title, const char *text) { told = std::string(title) + "|" + text; };
  told.clear();
  const std::string err = stderr_of([&] { EXPECT_FALSE(validate_bios_for_launch(root / "gone.bin", site)); });
  EXPECT_TRUE(err.empty()) << err;
  // rfind from position 0 tests for a prefix, so the message may go on after this sentence.
  EXPECT_EQ(told.rfind("BIOS Not Found|The BIOS file " + (root / "gone.bin").string() + " was not found.", 0), 0u)
      << told;
}

TEST_F(Bios, AcceptedImagesAndLabel) {
  // Only the retail image is listed, its 524288 bytes shown as 512 KB; the label below drops the
  // hyphen and adds .BIN.
  EXPECT_EQ(bios_accepted_images(), "SCPH-1001 (512 KB)");
  EXPECT_STREQ(psx_expected_bios_label(), "SCPH1001.BIN");
}

TEST_F(Bios, RuntimeUsesTheExplicitImageOrFallsBackToTheShippedOne) {
  write(exe_dir / "bios" / "OpenBIOS.BIN", kOpen);
  write(root / "retail.bin", kRetail);
  const std::string retail = (root / "retail.bin").string();
  EXPECT_EQ(resolve_bios_for_runtime(retail.c_str(), true, {}, site), root / "retail.bin");
  EXPECT_EQ(psx_bios_active, &g_retail);

  // A mismatching image: told, then the shipped BIOS boots.
  write(root / "other.bin", kOther);
  const std::string other = (root / "other.bin").string();
  fs::path got;
  std::string err = stderr_of([&] { got = resolve_bios_for_runtime(other.c_str(), true, {}, site); });
  EXPECT_NE(err.find("BIOS Mismatch"), std::string::npos) << err;
  // The shipped image is found although the file's case differs from bios/openbios.bin.
  EXPECT_EQ(got, exe_dir / "bios" / "OpenBIOS.BIN");
  EXPECT_EQ(psx_bios_active, &g_open);

  // Without the open BIOS allowed, the same stops start-up.
  bios_resolve_set_openbios_allowed(false);
  err = stderr_of([&] { got = resolve_bios_for_runtime(other.c_str(), true, {}, site); });
  EXPECT_NE(err.find("BIOS Mismatch"), std::string::npos) << err;
  // An empty path is the sign that there is nothing to boot.
  EXPECT_EQ(got, fs::path());

  // Nothing to boot and the open BIOS not wanted: the prompt text and the headless line.
  err = stderr_of([&] { got = resolve_bios_for_runtime(nullptr, false, {}, site); });
  EXPECT_EQ(got, fs::path());
  EXPECT_NE(err.find("PlayStation BIOS needed: Morvathen requires a PlayStation BIOS."), std::string::npos) << err;
  EXPECT_NE(err.find("Supply it on the command line:  --bios <path>"), std::string::npos) << err;
}

TEST_F(Bios, RuntimeTakesTheCachedImageAndReportsAMissingShippedImage) {
  write(root / "retail.bin", kRetail);
  // With no explicit path, the third argument, the cached image, is used if it validates.
  EXPECT_EQ(resolve_bios_for_runtime(nullptr, false, root / "retail.bin", site), root / "retail.bin");
  EXPECT_EQ(psx_bios_active, &g_retail);
  // An explicit path wins over the cached one.
  write(exe_dir / "bios" / "OpenBIOS.BIN", kOpen);
  const std::string open = (exe_dir / "bios" / "OpenBIOS.BIN").string();
  EXPECT_EQ(resolve_bios_for_runtime(open.c_str(), true, root / "retail.bin", site), exe_dir / "bios" / "OpenBIOS.BIN");
  EXPECT_EQ(psx_bios_active, &g_open);
  // The open BIOS is still allowed here, so once its file is gone and the cached path leads
  // nowhere, the complaint is about the shipped image.
  fs::remove(exe_dir / "bios" / "OpenBIOS.BIN");
  fs::path got;
  const std::string err = stderr_of([&] { got = resolve_bios_for_runtime(nullptr, false, root / "gone.bin", site); });
  EXPECT_EQ(got, fs::path());
  EXPECT_NE(err.find("Bundled BIOS Missing: This build ships its own BIOS (OPENBIOS)"), std::string::npos) << err;
  EXPECT_NE(err.find("bios/openbios.bin"), std::string::npos) << err;
}

TEST_F(Bios, DiscoverRetailDumpNearTheExecutable) {
  EXPECT_EQ(discover_retail_bios_near(exe_dir), fs::path());
  // The open image under a retail name is not a retail dump.
  write(exe_dir / "bios" / "SCPH1001.BIN", kOpen);
  EXPECT_EQ(discover_retail_bios_near(exe_dir), fs::path());
  write(root / "firmware" / "scph-1001.bin", kRetail);
  // The folder lies beside install, not inside it. The expected path is made canonical because the
  // result is, and the scratch root may contain links or dots.
  EXPECT_EQ(discover_retail_bios_near(exe_dir), fs::weakly_canonical(root / "firmware" / "scph-1001.bin"));
}

TEST_F(Bios, MatchSessionBios) {
  // Filled beforehand, to show that the call clears both for the open BIOS.
  fs::path out = "x";
  std::string name = "y";
  EXPECT_TRUE(resolve_match_session_bios_path("openbios", 0, {}, nullptr, {}, exe_dir, &out, &name));
  EXPECT_EQ(out, fs::path());
  EXPECT_EQ(name, "");
  EXPECT_FALSE(resolve_match_session_bios_path("scph5552", 0, {}, nullptr, {}, exe_dir, &out, &name));
  EXPECT_FALSE(resolve_match_session_bios_path("", 0, {}, nullptr, {}, exe_dir, &out, &name));
  // True means only that the label is known: with no file to offer, the path stays empty, so a
  // caller must check both.
  EXPECT_TRUE(resolve_match_session_bios_path("scph1001", 0, {}, nullptr, {}, exe_dir, &out, &name));
  EXPECT_EQ(out, fs::path());
  write(root / "retail.bin", kRetail);
  EXPECT_TRUE(resolve_match_session_bios_path("scph1001", zcrc(kRetail), root / "retail.bin", nullptr, {}, exe_dir,
                                              &out, &name));
  EXPECT_EQ(out, root / "retail.bin");
  EXPECT_EQ(name, "SCPH-1001");
  // The file is a good retail dump, but its CRC is not the one the session asks for, so the path
  // from the call before is cleared while the result stays true.
  EXPECT_TRUE(
      resolve_match_session_bios_path("scph1001", 0x12345678, root / "retail.bin", nullptr, {}, exe_dir, &out, &name));
  EXPECT_EQ(out, fs::path());
}

}  // namespace

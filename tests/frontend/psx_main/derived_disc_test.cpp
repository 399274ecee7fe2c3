// The program with a mod whose derived disc changes the demo's code overlay:
// the derived image, built by xdelta3 from a patch xdelta3 encoded, is the
// disc the machine mounts (with the stock sheet's audio track), so the
// overlay it loads computes CRC-32C instead of CRC-32; the user's image is
// left untouched and a second run reuses the cache.
#include "tests/frontend/psx_main/program_fixture.h"

#include <fstream>
#include <iterator>

namespace {

class ProgramDerivedDisc : public Program {
 protected:
  std::string sha256_of(const fs::path &p) {
    int status = -1;
    const std::string out = command_output("sha256sum " + quoted(p.string()), &status);
    return status == 0 ? out.substr(0, 64) : std::string();
  }

  // The stock image's data file with the overlay's CRC polynomial
  // (LUI 0xEDB8 / ORI 0x8320) changed to the Castagnoli one (0x82F63B78).
  bool write_target(const fs::path &stock, const fs::path &target) {
    std::ifstream in(stock, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string lui("\xB8\xED\x05\x3C", 4), ori("\x20\x83\xA5\x34", 4);
    const size_t hi = bytes.find(lui), lo = bytes.find(ori);
    if (hi == std::string::npos || lo == std::string::npos || lo < hi || lo - hi > 16) return false;
    if (bytes.find(lui, hi + 1) != std::string::npos) return false;
    bytes.replace(hi, 2, "\xF6\x82", 2);
    bytes.replace(lo, 2, "\x78\x3B", 2);
    std::ofstream(target, std::ios::binary) << bytes;
    return true;
  }
};

TEST_F(ProgramDerivedDisc, TheDerivedDiscIsMountedAndTheStockImageIsKept) {
  const fs::path cue = DEMO_DISC, bin = fs::path(DEMO_DISC).replace_extension(".bin");
  const std::string stock_sha = sha256_of(bin);
  ASSERT_TRUE(write_target(bin, t / "target.bin")) << "the overlay's polynomial was not found once on the disc";

  const fs::path package = t / "mods" / "bundled" / "crc32c-disc" / "1.0.0";
  fs::create_directories(package);
  int status = -1;
  const std::string enc = command_output("xdelta3 -e -f -s " + quoted(bin.string()) + " " +
                                             quoted((t / "target.bin").string()) + " " +
                                             quoted((package / "disc.vcdiff").string()) + " 2>&1",
                                         &status);
  ASSERT_EQ(status, 0) << enc;
  t.write("mods/bundled/crc32c-disc/1.0.0/manifest.toml",
          "format_version = 1\nid = \"crc32c-disc\"\nversion = \"1.0.0\"\nname = \"Castagnoli overlay\"\n"
          "[[target]]\ngame_id = \"CH\"\n[[derived_disc]]\nkind = \"vcdiff\"\npatch = \"disc.vcdiff\"\n"
          "patch_sha256 = \"" + sha256_of(package / "disc.vcdiff") + "\"\noutput_size = " +
              std::to_string(size_of(t / "target.bin")) + "\noutput_sha256 = \"" + sha256_of(t / "target.bin") +
              "\"\n");
  t.write("mods/state.toml", "format_version = 2\n[[package]]\nid = \"crc32c-disc\"\nenabled = true\n");
  write_game_toml("");
  /* The trusted decoder where the program looks for it: beside it, as the
     build installs it. */
  fs::copy_symlink(fs::path(MORV_OUTPUT_DIR) / "xdelta3", t / "xdelta3");

  for (int pass = 0; pass < 2; pass++) {
    const Outcome r = run({}, {"MORVATHEN_XDELTA3="});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.says("morvathen: building derived disc for crc32c-disc"), pass == 0) << r.output;
    const size_t mount = r.output.find("morvathen: stock disc remains " + cue.string() + "; mounting private mod cache " +
                                       (t / "mods" / "cache").string() + "/");
    EXPECT_NE(mount, std::string::npos) << r.output;
    /* CRC-32C of "123456789" (its check value) where the stock disc gives CRC-32's. */
    EXPECT_TRUE(r.says("demo: code overlay CRC-32 E3069283\n")) << r.output;
    EXPECT_TRUE(r.says("demo: CD audio playing track 2\n")) << r.output;
    EXPECT_TRUE(r.says("demo: done")) << r.output;
  }
  EXPECT_EQ(sha256_of(bin), stock_sha);

  /* Disabled, the stock disc boots again. */
  t.write("mods/state.toml", "format_version = 2\n[[package]]\nid = \"crc32c-disc\"\nenabled = false\n");
  const Outcome stock = run({});
  ASSERT_EQ(stock.status, 0) << stock.output;
  EXPECT_FALSE(stock.says("mounting private mod cache")) << stock.output;
  EXPECT_TRUE(stock.says("demo: code overlay CRC-32 CBF43926\n")) << stock.output;
}

}  // namespace

// A BIOS named on the command line that the run does not boot: the program
// says which file, why, and what boots instead.
#include <zlib.h>

#include <fstream>
#include <iterator>

#include "tests/frontend/psx_main/program_fixture.h"

namespace {

class ProgramBios : public Program {};

TEST_F(ProgramBios, AnImageNoBackendRunsIsNamedWithTheReason) {
  // The install has no overlay_toolchain folder, so no module can be built.
  const fs::path bad = t.write("dumps/odd.bin", std::string(524288, '\0'));
  const Outcome r = run({"--bios", bad.string()});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.says("morvathen: BIOS " + bad.string() +
                     " is not used: 524288 bytes, CRC32 75660AAC is no image this build runs (this build ships its "
                     "own BIOS), and no native BIOS module can be built for it here (no overlay_toolchain folder "
                     "with a compiler beside the executable); booting " +
                     (t / "bios/OpenBIOS.BIN").string() + " instead\n"))
      << r.output;
  // The refusal is not fatal: the status is 0 and the demo reaches its scene on the BIOS booted
  // instead.
  EXPECT_TRUE(r.says("demo: scene ran")) << r.output;
}

// Formats a CRC the way the program prints it: eight upper-case hex digits with leading zeros, so
// 0x1A2B becomes 00001A2B. The starting value 0 is zlib's own for a new checksum.
std::string crc_text(const std::string &bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lX",
                crc32(0L, reinterpret_cast<const Bytef *>(bytes.data()), static_cast<uInt>(bytes.size())));
  return text;
}

TEST_F(ProgramBios, AShortImageIsRefusedWithItsOwnCrcAndALongOneRunsItsFirst512KiB) {
  std::ifstream in(SHIPPED_BIOS, std::ios::binary);
  const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Both files below are derived from this image, and the sizes in the expected messages hold only
  // if it has exactly 524288 bytes.
  ASSERT_EQ(shipped.size(), 524288u);
  // One byte short is the closest miss. The note must give the CRC of these 524287 bytes, not that
  // of the full image.
  const std::string cut = shipped.substr(0, 524287);
  const fs::path short_rom = t.write("dumps/short.bin", cut);
  const Outcome s = run({"--bios", short_rom.string()});
  ASSERT_EQ(s.status, 0) << s.output;
  EXPECT_TRUE(s.says("morvathen: BIOS " + short_rom.string() + " is not used: 524287 bytes, CRC32 " + crc_text(cut) +
                     " is no image"))
      << s.output;
  EXPECT_TRUE(s.says("demo: scene ran")) << s.output;

  // The file grows to 524288 + 4096 = 528384 bytes, but its first 524288 still are the shipped
  // image, so it is accepted with a note about its size.
  const std::string padded = shipped + std::string(4096, '\xFF');
  const fs::path long_rom = t.write("dumps/long.bin", padded);
  const Outcome l = run({"--bios", long_rom.string()});
  ASSERT_EQ(l.status, 0) << l.output;
  EXPECT_FALSE(l.says("is not used")) << l.output;
  EXPECT_FALSE(l.says("BIOS Mismatch")) << l.output;
  EXPECT_TRUE(l.says("morvathen: BIOS " + long_rom.string() +
                     " is 528384 bytes where a BIOS image is 524288 (512 KiB); its first 524288 bytes are the "
                     "OPENBIOS image: booting "))
      << l.output;
  // The end of the line is checked apart from its start, so the test does not depend on what is
  // printed between "booting " and the image's name.
  EXPECT_TRUE(l.says(" (OPENBIOS)\n")) << l.output;  // the image the file starts with
  EXPECT_TRUE(l.says("demo: scene ran")) << l.output;
}

TEST_F(ProgramBios, TheShippedImageGivenByNameIsNoNote) {
  // This is the file that the first test sees booted as the fallback. Asking for it by name
  // changes nothing, so neither the refusal nor the size note may appear.
  const Outcome r = run({"--bios", (t / "bios/OpenBIOS.BIN").string()});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(r.says("is not used")) << r.output;
  EXPECT_FALSE(r.says("where a BIOS image is")) << r.output;
}

}  // namespace

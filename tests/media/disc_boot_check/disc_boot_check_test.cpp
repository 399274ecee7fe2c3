// The boot check on volumes genisoimage makes from small trees: which file
// boots and how SYSTEM.CNF's BOOT line is read (as the guest kernel reads
// it), and the lines it cannot boot from. Broken records are the program
// tests' (tests/frontend/startup_disc).
#include "media/disc_boot_check.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/media/common/media_fixtures.h"

namespace {

using namespace media_test;
using MorvathenV4::check_disc_boot;
using MorvathenV4::DiscBootCheck;

// Builds an image from just the given files and checks it. The tree is deleted first, or files of
// an earlier case would stay in the next image. A failing genisoimage is recorded as a test
// failure, but the check still runs.
DiscBootCheck check_tree(const TempDir &d, const std::map<std::string, std::string> &files) {
  const fs::path tree = d.path() / "tree";
  fs::remove_all(tree);
  for (const auto &[name, text] : files) spit_text((tree / name).string(), text);
  const std::string iso = d / "disc.iso";
  EXPECT_EQ(run("genisoimage -quiet -o " + q(iso) + " " + q(tree.string())), 0);
  return check_disc_boot(iso);
}

// 8 + 2040 bytes make up the 2048-byte header, and 100 bytes of body follow, 2148 in all.
const std::string kExe = "PS-X EXE" + std::string(2040, '\0') + std::string(100, 'T');

TEST(DiscBootCheck, TheBootFileOfSystemCnfWithItsHeader) {
  TempDir d;
  // The boot file of this tree is filled with pattern bytes and lacks the "PS-X EXE" mark, so
  // `bootable` does not vouch for the header's contents. A caller has to examine boot_header
  // itself.
  make_tree(d.path() / "tree");
  const std::string iso = d / "disc.iso";
  ASSERT_EQ(run("genisoimage -quiet -o " + q(iso) + " " + q((d.path() / "tree").string())), 0);
  const DiscBootCheck c = check_disc_boot(iso);
  EXPECT_TRUE(c.bootable) << c.problem;
  EXPECT_EQ(c.problem, "");
  EXPECT_EQ(c.boot_file, "cdrom:\\SLUS_007.43;1");
  EXPECT_EQ(c.boot_size, 6144u);
  const std::vector<uint8_t> exe = slurp((d.path() / "tree" / "SLUS_007.43").string());
  EXPECT_EQ(c.boot_header, std::vector<uint8_t>(exe.begin(), exe.begin() + 2048));
}

TEST(DiscBootCheck, BootLinesAsTheKernelReadsThem) {
  TempDir d;
  struct Case {
    std::string cnf;
    std::string boot;
  };
  const Case cases[] = {
      {"BOOT=cdrom:bin/game.exe\n", "cdrom:bin/game.exe"},                       // any case, "/", no version
      {"  boot =  CDROM:\\BIN\\GAME.EXE;1 arg\r\n", "CDROM:\\BIN\\GAME.EXE;1"},  // blanks, an argument
      {"TCB = 4\nBOOT = cdrom:\\BIN\\GAME.EXE;1\n", "cdrom:\\BIN\\GAME.EXE;1"},  // not the first line
  };
  for (const Case &c : cases) {
    const DiscBootCheck r = check_tree(d, {{"SYSTEM.CNF", c.cnf}, {"BIN/GAME.EXE", kExe}});
    EXPECT_TRUE(r.bootable) << c.cnf << ": " << r.problem;
    // boot_file keeps the spelling of the line, cut before any argument, even where its case
    // differs from the name on the disc.
    EXPECT_EQ(r.boot_file, c.boot) << c.cnf;
    EXPECT_EQ(r.boot_size, kExe.size()) << c.cnf;
  }
  // Without a SYSTEM.CNF the check falls back to PSX.EXE in the root, and boot_file is then a
  // made-up path in the same form as a BOOT line.
  const DiscBootCheck psx = check_tree(d, {{"PSX.EXE", kExe}});
  EXPECT_TRUE(psx.bootable) << psx.problem;
  EXPECT_EQ(psx.boot_file, "cdrom:PSX.EXE;1");
}

TEST(DiscBootCheck, LinesThatNameNoBootableFile) {
  TempDir d;
  struct Case {
    std::map<std::string, std::string> files;
    std::string problem;
  };
  // In the last case the length 26 is passed explicitly because the text starts with a NUL, at
  // which a plain C string would end. That NUL keeps the line from being taken as a BOOT line.
  const Case cases[] = {
      {{{"SYSTEM.CNF", "BOOT = bu00:GAME.EXE\n"}, {"GAME.EXE", kExe}},
       "SYSTEM.CNF's BOOT line names \"bu00:GAME.EXE\", which is not a file on the CD-ROM (cdrom:)"},
      {{{"SYSTEM.CNF", "BOOT =\n"}, {"GAME.EXE", kExe}}, "SYSTEM.CNF's BOOT line names no usable file (\"\")"},
      {{{"SYSTEM.CNF", "BOOT = cdrom:\\SYSTEM.CNF\\GAME.EXE;1\n"}, {"GAME.EXE", kExe}},
       "the boot file \"cdrom:\\SYSTEM.CNF\\GAME.EXE;1\" lies below \"SYSTEM.CNF\", which is a file, not a directory"},
      {{{"SYSTEM.CNF", "BOOT = cdrom:\\GAME.EXE;1\n"}, {"GAME.EXE", "PS-X EXE"}},
       "the boot file \"cdrom:\\GAME.EXE;1\" is 8 bytes long, too short for the 2048-byte header of a PS-X EXE"},
      {{{"SYSTEM.CNF", std::string("\0BOOT = cdrom:\\GAME.EXE;1\n", 26)}, {"GAME.EXE", kExe}},
       "SYSTEM.CNF has no BOOT line, so it names no boot file"},
  };
  for (const Case &c : cases) {
    const DiscBootCheck r = check_tree(d, c.files);
    EXPECT_FALSE(r.bootable);
    EXPECT_EQ(r.problem, c.problem);
  }
  // An image that cannot be opened is reported through `problem` as well, with its name.
  const DiscBootCheck none = check_disc_boot(d / "missing.iso");
  EXPECT_FALSE(none.bootable);
  EXPECT_NE(none.problem.find("missing.iso"), std::string::npos) << none.problem;
}

}  // namespace

// A BIOS named on the command line that the run does not boot: the program
// says which file, why, and what boots instead.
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
  EXPECT_TRUE(r.says("demo: scene ran")) << r.output;
}

TEST_F(ProgramBios, TheShippedImageGivenByNameIsNoNote) {
  const Outcome r = run({"--bios", (t / "bios/OpenBIOS.BIN").string()});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(r.says("is not used")) << r.output;
}

}  // namespace

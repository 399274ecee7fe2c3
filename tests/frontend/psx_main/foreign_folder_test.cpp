// A second copy started from another copy's folder: the sidecars there name
// that copy's disc, and the disc given on the command line still wins.
#include "tests/frontend/psx_main/program_fixture.h"

namespace {

class ProgramForeignFolder : public Program {};

TEST_F(ProgramForeignFolder, AMissingDiscGivenInAnotherCopysFolderIsReportedNotReplaced) {
  const fs::path other = t / "other";
  fs::create_directories(other);
  t.write("other/disc.cfg", std::string(DEMO_DISC) + "\n");
  t.write("other/rom.cfg", std::string(DEMO_DISC) + "\n");
  int status = -1;
  const std::string out = command_output("cd " + quoted(other.string()) + " && timeout 60 " +
                                             quoted((t / "morvathen").string()) +
                                             " --headless --disc /no/such.cue 2>&1",
                                         &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("Disc Image Not Found: "), std::string::npos) << out;
  EXPECT_NE(out.find("/no/such.cue"), std::string::npos) << out;
  EXPECT_NE(out.find("morvathen: no disc image selected; exiting.\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("disc region"), std::string::npos) << out;
  EXPECT_EQ(read_file(other / "disc.cfg"), std::string(DEMO_DISC) + "\n");
  EXPECT_FALSE(fs::exists(t / "disc.cfg"));
}

}  // namespace

// The run report of the program: written beside its other outputs (the
// cards' folder), and a report that cannot be written fails the run.
#include "tests/frontend/psx_main/program_fixture.h"

namespace {

class ProgramReport : public Program {};

TEST_F(ProgramReport, TheReportGoesBesideTheCards) {
  const Outcome r = run({"--memcard-dir", (t / "cards").string()});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(read_file(t / "cards/psx_last_run_report.json").find("\"reason\": \"atexit\""), std::string::npos);
  EXPECT_FALSE(fs::exists(t / "psx_last_run_report.json"));  // the working directory
  EXPECT_FALSE(fs::exists(t / "cards/psx_last_run_report.json.tmp"));
}

TEST_F(ProgramReport, AReportThatCannotBeWrittenFailsTheRun) {
  fs::create_directories(t / "cards/psx_last_run_report.json/in_the_way");
  const Outcome r = run({"--memcard-dir", (t / "cards").string()});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(r.says("psx: cannot write " + (t / "cards/psx_last_run_report.json").string() + ": ")) << r.output;
  EXPECT_TRUE(r.says("demo: memory card save written and read back, run 1")) << r.output;  // the run itself went on
}

}  // namespace

// The run report of the program: written beside the executable, with the
// install's other files, wherever the program is started from; a report that
// cannot be written fails the run.
#include "tests/frontend/psx_main/program_fixture.h"

namespace {

class ProgramReport : public Program {};

TEST_F(ProgramReport, TheReportGoesBesideTheExecutable) {
  fs::create_directories(t / "elsewhere");
  const Outcome r = run({}, {}, "cd " + quoted((t / "elsewhere").string()));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(read_file(t / "psx_last_run_report.json").find("\"reason\": \"atexit\""), std::string::npos);
  EXPECT_FALSE(fs::exists(t / "elsewhere/psx_last_run_report.json"));  // the working directory
  EXPECT_FALSE(fs::exists(t / "psx_last_run_report.json.tmp"));
  for (const auto &e : fs::directory_iterator(t.path())) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST_F(ProgramReport, AnotherRunsTemporaryReportIsLeftAlone) {
  // A run from the same install writing its report at the same moment.
  t.write("psx_last_run_report.json.tmp", "another run");
  const Outcome r = run({});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(read_file(t / "psx_last_run_report.json").find("\"reason\": \"atexit\""), std::string::npos);
  EXPECT_EQ(read_file(t / "psx_last_run_report.json.tmp"), "another run");
}

TEST_F(ProgramReport, AReportThatCannotBeWrittenFailsTheRun) {
  fs::create_directories(t / "psx_last_run_report.json/in_the_way");
  const Outcome r = run({});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(r.says("psx: cannot write " + (t / "psx_last_run_report.json").string() + ": ")) << r.output;
  EXPECT_TRUE(r.says("demo: memory card save written and read back, run 1")) << r.output;  // the run itself went on
}

}  // namespace

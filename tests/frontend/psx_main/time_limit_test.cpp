// --time-limit: a run that has not ended when the limit passes is stopped as
// a fatal halt, said on standard error, with a failure status.
#include "tests/frontend/psx_main/program_fixture.h"

namespace {

class ProgramTimeLimit : public Program {};

TEST_F(ProgramTimeLimit, ARunPastTheLimitIsAHalt) {
  // The demo plays for over a hundred frames; the limit passes long before.
  const Outcome r = run({"--time-limit", "0.05"});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(r.says("FATAL: time limit of 0.05 s passed \xE2\x80\x94 emulation halted; run report ")) << r.output;
  EXPECT_NE(read_file(t / "psx_last_run_report.json").find("\"reason\": \"time limit of 0.05 s passed\""),
            std::string::npos);
}

TEST_F(ProgramTimeLimit, ABadValueIsSaidAndTheRunGoesOn) {
  const Outcome r = run({"--time-limit", "-3"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.says("morvathen: --time-limit takes a positive number of seconds, not \"-3\"; no limit\n")) << r.output;
  EXPECT_TRUE(r.says("demo: scene ran 120 frames")) << r.output;
}

}  // namespace

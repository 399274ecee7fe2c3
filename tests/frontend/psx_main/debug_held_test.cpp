// The machine held by the debug server: SIGTERM still ends the run in order
// with the cards written, a window capture asked for while held writes the
// held frame, and function tracing armed from the environment has traced
// from the first instruction on, before the first frame a client can see.
#include <cstdlib>

#include "tests/display_required.h"
#include "tests/frontend/psx_main/debug_client.h"

namespace {

class DebugHeld : public DebugProgram {
 protected:
  // The exit status once the program ended within limit_s, else -2 (the
  // program is killed at the test's end).
  int finish_within(int limit_s) {
    for (int i = 0; i < limit_s * 100; i++) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -2;
  }
};

TEST_F(DebugHeld, SigtermEndsAHeldRunInOrder) {
  const struct {
    const char *how;
    uint64_t frame;  // 0: held at the start, never run
  } rows[] = {{"held at start", 0}, {"held after run_to_frame", 60}};
  for (const auto &r : rows) {
    start({});
    if (r.frame) run_to(r.frame);
    ASSERT_NE(ask("frame").find("\"paused\":true"), std::string::npos) << r.how;
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    // Orderly within a second on an idle machine; a busy one gets slack.
    ASSERT_EQ(finish_within(10), 0) << r.how << "\n" << log();
    EXPECT_NE(log().find("morvathen: orderly exit (signal_sigterm)"), std::string::npos) << r.how << "\n" << log();
    EXPECT_EQ(size_of(t / "cards" / "card1.mcd"), 131072u) << r.how;
    fs::remove_all(t / "cards");
  }
}

class DebugWindow : public DebugProgram {
 protected:
  void SetUp() override {
    DebugProgram::SetUp();
    headless = false;
  }
  // The reply of present_shot_seq once a capture after `seq` completed.
  std::string wait_shot(const std::string &seq) {
    std::string r;
    for (int i = 0; i < 2000; i++) {
      r = ask("present_shot_seq");
      if (field(r, "seq") != seq) return r;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return r;
  }
  std::string shot(const std::string &name) {
    const std::string staged = ask("present_shot", "\"path\":\"" + name + "\"");
    EXPECT_NE(staged.find("\"staged\":true"), std::string::npos) << staged;
    const std::string done = wait_shot(field(staged, "seq"));
    EXPECT_EQ(field(done, "wrote"), "1") << done;
    const fs::path file = t / "xdg" / "morvathen" / "debug" / name;
    return fs::exists(file) ? read_file(file) : "";
  }
};

TEST_F(DebugWindow, APresentShotWhileHeldWritesTheHeldFrame) {
  MORV_NEEDS_DISPLAY(std::getenv("DISPLAY") ? nullptr : "needs a display (DISPLAY is unset)");
  start({}, {"LIBGL_ALWAYS_SOFTWARE=1"});
  run_to(120);  // the spinning scene
  const std::string a = shot("held_a.png"), b = shot("held_b.png");
  ASSERT_GT(a.size(), 8u);
  EXPECT_EQ(a.substr(1, 3), "PNG");
  EXPECT_EQ(a, b);  // the same held frame twice
  ASSERT_NE(ask("step").find("\"ok\":true"), std::string::npos);
  wait_held();
  EXPECT_NE(shot("held_c.png"), a);  // the next frame, the cube turned on
  EXPECT_EQ(ask("quit"), "{\"id\":5,\"ok\":true}\n");
  EXPECT_EQ(finish(), 0) << log();
}

TEST_F(DebugHeld, FunctionTracingArmedFromTheEnvironmentTracesFromBoot) {
  start({}, {"PSX_FNTRACE_ARM=all", "PSX_FN_FILTER=0x80010000 : 0x80020000"});
  run_to(30);
  // The first dispatch of all is the reset vector, in frame 0.
  const std::string first = ask("fntrace_dump", "\"seq_lo\":0,\"seq_hi\":1");
  EXPECT_NE(first.find("\"entries\":[{\"seq\":0,\"target\":\"0xBFC00000\","), std::string::npos) << first;
  EXPECT_NE(first.find("\"frame\":0}"), std::string::npos) << first;
  const std::string stats = ask("fn_stats");
  EXPECT_NE(stats.find("\"filter_lo\":\"0x80010000\",\"filter_hi\":\"0x80020000\",\"active\":1,"), std::string::npos)
      << stats;
  EXPECT_EQ(ask("quit"), "{\"id\":5,\"ok\":true}\n");
  EXPECT_EQ(finish(), 0) << log();

  // Named targets only (text that is no number skipped); a backwards window is refused.
  start({}, {"PSX_FNTRACE_ARM=0x80010794; junk,0x800101F4", "PSX_FN_FILTER=0x5000:0x4000"});
  EXPECT_EQ(ask("fntrace_armed"), "{\"id\":5,\"ok\":true,\"count\":2,\"targets\":[\"0x80010794\",\"0x800101F4\"]}\n");
  EXPECT_NE(ask("fn_stats").find("\"filter_lo\":\"0x00000000\",\"filter_hi\":\"0xFFFFFFFF\",\"active\":0,"),
            std::string::npos);
  EXPECT_NE(log().find("morvathen: PSX_FN_FILTER refused (want LOW:HIGH with LOW < HIGH); no filter"), std::string::npos)
      << log();
}

// Whether a frame waited on the wall-clock pacer is in the latency ring (its
// "paced" stamp is -1.0 when it did not), so the check does not depend on how
// fast a busy machine runs either way.
TEST_F(DebugWindow, TurboRunsTheMachineUnpaced) {
  MORV_NEEDS_DISPLAY(std::getenv("DISPLAY") ? nullptr : "needs a display (DISPLAY is unset)");
  start({}, {"LIBGL_ALWAYS_SOFTWARE=1"});
  auto unpaced_of_last_20 = [&]() {
    const std::string r = ask("latency", "\"raw\":1,\"count\":20");
    size_t frames = 0, unpaced = 0;
    for (size_t at = r.find("{\"f\":"); at != std::string::npos; at = r.find("{\"f\":", at + 1)) frames++;
    for (size_t at = r.find("\"paced\":-1.0,"); at != std::string::npos; at = r.find("\"paced\":-1.0,", at + 1))
      unpaced++;
    EXPECT_EQ(frames, 20u) << r;
    return unpaced;
  };
  run_to(160);  // past the loading, whose frames may be paced otherwise
  EXPECT_EQ(unpaced_of_last_20(), 0u);
  EXPECT_EQ(ask("turbo", "\"enabled\":1"), "{\"id\":5,\"ok\":true,\"enabled\":1}\n");
  run_to(200);
  EXPECT_EQ(unpaced_of_last_20(), 20u);
  EXPECT_EQ(field(ask("frame"), "frame"), "200");
  EXPECT_EQ(ask("quit"), "{\"id\":5,\"ok\":true}\n");
  EXPECT_EQ(finish(), 0) << log();
}

}  // namespace

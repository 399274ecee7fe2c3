// Closing the launcher window without choosing an action: over a running
// game the game resumes (the mod choices committed first), otherwise the
// run quits.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "launcher/window/launcher_run_window.h"
#include "tests/config/temp_files.h"
#include "tests/frontend/window/xvfb_server.h"
#include "tests/launcher/window/keep_drivers_loaded.h"

namespace fs = std::filesystem;

namespace {


// What the fake provider's callbacks share with the test: `result` is set per case (1 accepts the
// commit, 0 refuses it), `commits` and `disc` are read back after the window has closed.
struct FakeMods {
  int commits = 0;
  int result = 1;
  std::string disc;
};

// `user` must be the FakeMods that the case put in `mods.user_data`. A null disc is recorded as an
// empty string, the same value `disc` has when no commit came.
int fake_commit(void *user, const char *disc) {
  FakeMods *f = static_cast<FakeMods *>(user);
  f->commits++;
  f->disc = disc ? disc : "";
  return f->result;
}

const char *fake_error(void *) {
  return "mods could not be written";
}

TEST(LauncherClose, ClosingResumesARunningGameElseQuits) {
  const std::string xvfb = XvfbServer::find_program();
  if (xvfb.empty()) GTEST_SKIP() << "no Xvfb";
  XvfbServer server;
  ASSERT_TRUE(server.start(xvfb));
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("ZOZ_SMOKE_FRAMES", "2", 1);
  const struct {
    const char *name;
    int resume_mode;
    bool mods;
    int commit_result;
    int expected;
    int commits;
    const char *message;
  } cases[] = {
      {"fresh launcher", 0, false, 1, LAUNCHER_RUN_QUIT, 0, ""},
      {"fresh launcher with mods", 0, true, 1, LAUNCHER_RUN_QUIT, 0, ""},
      {"over a game", 1, false, 1, LAUNCHER_RUN_PLAY, 0, ""},
      {"over a game with mods", 1, true, 1, LAUNCHER_RUN_PLAY, 1, ""},
      {"over a game, mods refused", 1, true, 0, LAUNCHER_RUN_PLAY, 1, "mods could not be written"},
  };
  const fs::path cwd = fs::current_path();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir t;
    // The current directory is process-wide, so each case moves into its own folder and back to
    // `cwd` before `t` goes out of scope.
    fs::current_path(t.path());
    FakeMods fake;
    fake.result = c.commit_result;
    PelmoraLauncherCModProvider mods{};
    mods.user_data = &fake;
    mods.commit = fake_commit;
    mods.error = fake_error;
    PelmoraLauncherCGameInfo gi{};
    gi.system_name = "PLAYSTATION";
    gi.resume_mode = c.resume_mode;
    if (c.mods) gi.mods = &mods;
    PelmoraLauncherCSettings settings{};
    // Static, so it is zeroed once and the same object serves every case; the shutdown that ends
    // each pass belongs to the run before it.
    static LauncherModel model;
    const std::string disc = t.write("game.cue", "FILE \"game.bin\" BINARY\n").string();
    char chosen[512] = "";
    // EXPECT rather than ASSERT: a failed case still reaches the shutdown and the return to `cwd`
    // below.
    EXPECT_EQ(pelmora_launcher_run_window("Close test", &settings, &gi, &model, disc.c_str(), chosen, sizeof chosen),
              c.expected);
    EXPECT_EQ(fake.commits, c.commits);
    EXPECT_EQ(fake.disc, c.commits ? disc : "") << "the mods are committed for the disc being played";
    EXPECT_STREQ(model.mod_message, c.message);
    // `chosen` starts empty and must stay so on a quit; only a resumed game names its disc, even
    // when the commit was refused.
    EXPECT_EQ(std::string(chosen), c.expected == LAUNCHER_RUN_PLAY ? disc : "");
    launcher_model_shutdown(&model);
    fs::current_path(cwd);
  }
  // Later tests in this process would otherwise inherit the variable.
  unsetenv("ZOZ_SMOKE_FRAMES");
}

}  // namespace

/*
 * Starts a private X server, points the environment and working directory at test values, and runs
 * launcher windows whose standard error is captured. A test usually chains runs: at finds a
 * control's point in one run's output, click_at turns it into a command for the next run's script,
 * and clicked checks that run's output.
 */
#include "tests/launcher/window/in_process_launcher.h"

#include <stdlib.h>

#include <cstdio>

#include "tests/launcher/window/keep_drivers_loaded.h"

namespace fs = std::filesystem;

void InProcessLauncher::SetUp() {
  const std::string xvfb = XvfbServer::find_program();
  if (xvfb.empty()) GTEST_SKIP() << "no Xvfb";
  ASSERT_TRUE(server.start(xvfb));
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("ZOZ_BOOT_TIMING", "1", 1);
  setenv("ZOZ_TEST_HIDDEN", "1", 1);
  cwd = fs::current_path();
  fs::current_path(t.path());
}

void InProcessLauncher::TearDown() {
  // TearDown also runs after a skipped SetUp; cwd is then still empty and there is nothing to
  // restore.
  if (!cwd.empty()) fs::current_path(cwd);
  unsetenv("ZOZ_SCRIPT");
}

std::string InProcessLauncher::run(const std::string &view, const std::string &script,
                                   const std::function<void(const LauncherModel &)> &inspect) {
  setenv("ZOZ_SCRIPT", ("view:" + view + ";wait:4;" + script + ";wait:4").c_str(), 1);
  const std::string disc = t.write("game.cue", "FILE \"game.bin\" BINARY\n").string();
  char chosen[512] = "";
  static LauncherModel model; /* too large for the stack */
  testing::internal::CaptureStderr();
  pelmora_launcher_run_window("In-process launcher", &settings, &gi, &model, disc.c_str(), chosen, sizeof chosen);
  const std::string err = testing::internal::GetCapturedStderr();
  if (inspect) inspect(model);
  // The model is static and shared by all runs, so inspect must copy what it wants to keep before
  // this.
  launcher_model_shutdown(&model);
  return err;
}

std::pair<int, int> InProcessLauncher::at(const std::string &err, const std::string &name) {
  // The trailing space keeps a longer name with the same start from matching; rfind then takes the
  // last mark, the control's latest position.
  const std::string key = "zel:item " + name + " ";
  const size_t p = err.rfind(key);
  int x = -1, y = -1;
  if (p != std::string::npos) std::sscanf(err.c_str() + p + key.size(), "%d %d", &x, &y);
  return {x, y};
}

std::string InProcessLauncher::click_at(const std::pair<int, int> &point) {
  return "click:" + std::to_string(point.first) + "," + std::to_string(point.second);
}

bool InProcessLauncher::clicked(const std::string &err, const std::string &name) {
  return err.find("zel:click " + name + "\n") != std::string::npos;
}

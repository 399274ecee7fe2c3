// A launcher window opened in the test's own process on a private X server,
// for host records the real program never builds: the window runs a
// ZOZ_SCRIPT on one view and the test reads the control marks it wrote on
// standard error and the model it left.
#ifndef MORV_TESTS_LAUNCHER_WINDOW_IN_PROCESS_LAUNCHER_H
#define MORV_TESTS_LAUNCHER_WINDOW_IN_PROCESS_LAUNCHER_H

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "launcher/window/launcher_run_window.h"
#include "tests/config/temp_files.h"
#include "tests/frontend/window/xvfb_server.h"

class InProcessLauncher : public ::testing::Test {
 protected:
  // Skips the test when Xvfb is missing; the working directory is `t`.
  void SetUp() override;
  void TearDown() override;

  // One hidden window of `gi` and `settings` on `view` running `script`;
  // `inspect` sees the model before it is shut down. What the launcher
  // wrote on standard error.
  std::string run(const std::string &view, const std::string &script,
                  const std::function<void(const LauncherModel &)> &inspect = {});
  // The window point of control `name` from a run's marks; (-1, -1) when unmarked.
  static std::pair<int, int> at(const std::string &err, const std::string &name);
  // The script command that clicks `point`.
  static std::string click_at(const std::pair<int, int> &point);
  // Whether a run's marks say control `name` took a click.
  static bool clicked(const std::string &err, const std::string &name);

  XvfbServer server;
  TempDir t;
  std::filesystem::path cwd;
  PelmoraLauncherCGameInfo gi{};
  PelmoraLauncherCSettings settings{};
};

#endif

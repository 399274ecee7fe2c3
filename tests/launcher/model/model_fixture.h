// A model built in a scratch folder that is both the working directory and
// the executable's directory, so every sidecar lands there.
#ifndef MORV_TESTS_LAUNCHER_MODEL_FIXTURE_H
#define MORV_TESTS_LAUNCHER_MODEL_FIXTURE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "launcher/launcher_model.h"
#include "tests/config/temp_files.h"

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(t.path());
    launcher_set_exe_dir(t.path().c_str());
  }
  void TearDown() override {
    launcher_model_shutdown(m.get());
    launcher_set_exe_dir(nullptr);
    std::filesystem::current_path(old_cwd);
  }
  void init(const PelmoraLauncherCSettings *s, const PelmoraLauncherCGameInfo *gi, const char *rom = nullptr) {
    launcher_model_shutdown(m.get());
    launcher_model_init(m.get(), s, gi, rom);
  }

  TempDir t;
  std::filesystem::path old_cwd;
  std::unique_ptr<LauncherModel> m{new LauncherModel()};
};

#endif

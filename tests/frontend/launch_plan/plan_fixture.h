// Start-up plans over scratch installs: a stand-in BIOS backend (CRC-32
// values from zlib) and a stand-in launcher answering the hand-off.
#ifndef MORV_TESTS_FRONTEND_LAUNCH_PLAN_PLAN_FIXTURE_H
#define MORV_TESTS_FRONTEND_LAUNCH_PLAN_PLAN_FIXTURE_H

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "core/psx_bios_backend.h"
#include "frontend/launch_plan.h"
#include "tests/config/temp_files.h"
#include "tests/media/bios/stand_in_bios.h"

namespace fs = std::filesystem;

namespace {

using standin::kRom;
using standin::rom_bytes;
using standin::zcrc;

const std::string kOpen = rom_bytes(1), kRetail = rom_bytes(2);
PsxBiosImage g_open_image = {0, 0, 0, 0, 0, kRom, zcrc(kOpen), 0, "", "OPENBIOS", 1};
PsxBiosImage g_retail_image = {0, 0, 0, 0, 0, kRom, zcrc(kRetail), 0, "", "SCPH-1001", 0};
const PsxBiosBackend g_open = {&g_open_image, nullptr, nullptr, nullptr, 0, nullptr, 0};
const PsxBiosBackend g_retail = {&g_retail_image, nullptr, nullptr, nullptr, 0, nullptr, 0};

// What the stand-in launcher answers; `{dir}` in its paths is the install.
LauncherOutcome g_answer;
fs::path g_install;
std::string g_settings_written;  // written as settings.toml on Play when not empty
int g_launcher_calls = 0;

inline LauncherOutcome stand_in_launcher(bool, const LauncherStartState &state) {
  g_launcher_calls++;
  LauncherOutcome o = g_answer;
  if (!g_settings_written.empty()) {
    std::ofstream(state.settings_path, std::ios::binary) << g_settings_written;
    o.settings_written = true;
  }
  return o;
}

// The plan of the program at `words[0]` with the stand-in launcher. The
// words live on, as a process's arguments do: the plan keeps argv[0].
inline LaunchPlan plan_of(std::vector<std::string> words) {
  static std::list<std::vector<std::string>> kept;
  std::vector<char *> argv;
  for (std::string &w : kept.emplace_back(std::move(words))) argv.push_back(w.data());
  argv.push_back(nullptr);
  LaunchFiles files;
  files.launcher = stand_in_launcher;
  return plan_launch(int(argv.size()) - 1, argv.data(), files);
}

}  // namespace

#endif

// What BIOS and disc resolution know of the install they run in: the
// executable's directory (searched beside and upward from; where native BIOS
// modules are cached), whether a file picker could ask the user, and where
// user-facing messages go. The front end fills it; the runner and tests fill
// their own.
#pragma once

#include <filesystem>
#include <string>

struct LaunchSite {
  std::filesystem::path exe_dir;  // empty: nothing is looked for beside the program
  bool headless = true;           // no window: nothing can prompt
  // A problem the user must act on (the host's message door has this shape);
  // null writes "<title>: <text>" to standard error.
  void (*tell)(const char *title, const char *text) = nullptr;
};

void launch_tell(const LaunchSite &site, const char *title, const std::string &text);

// Driving the launcher window from a test: programs on PATH and xdotool runs.
#ifndef MORV_TESTS_LAUNCHER_WINDOW_LAUNCHER_DRIVER_H
#define MORV_TESTS_LAUNCHER_WINDOW_LAUNCHER_DRIVER_H

#include <string>
#include <vector>

// The launcher window's title for a run without game.toml (no game name).
constexpr const char *kLauncherTitle = "PSX - Launcher";

// The first executable `name` in a folder of PATH; empty when there is none.
std::string find_on_path(const char *name);
// Runs xdotool with `args` on `display`; its standard output.
std::string xdotool(const std::string &program, const std::string &display, const std::vector<std::string> &args);

#endif

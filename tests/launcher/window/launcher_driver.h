// Driving the launcher window from a test: programs on PATH and xdotool runs.
#ifndef MORV_TESTS_LAUNCHER_WINDOW_LAUNCHER_DRIVER_H
#define MORV_TESTS_LAUNCHER_WINDOW_LAUNCHER_DRIVER_H

#include <string>
#include <utility>
#include <vector>

#include "tests/frontend/window/xvfb_server.h"

// The launcher window's title for a run without game.toml (no game name).
constexpr const char *kLauncherTitle = "PSX - Launcher";

// The first executable `name` in a folder of PATH; empty when there is none.
std::string find_on_path(const char *name);
// Runs xdotool with `args` on `display`; its standard output.
std::string xdotool(const std::string &program, const std::string &display, const std::vector<std::string> &args);

// The last centre the launcher marked for control `name` (boot timing on),
// once it has been marked and had a moment to settle; (-1, -1) when never.
std::pair<int, int> marked_item(Child &program, const std::string &name);
// Moves onto the marked control of `window`, lets the launcher see the
// hover, then clicks it.
void click_item(Child &program, const std::string &xdo, const std::string &display, const std::string &window,
                const std::string &name);

#endif

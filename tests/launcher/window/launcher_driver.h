// Driving the launcher window from a test: programs on PATH and xdotool runs.
#ifndef MORV_TESTS_LAUNCHER_WINDOW_LAUNCHER_DRIVER_H
#define MORV_TESTS_LAUNCHER_WINDOW_LAUNCHER_DRIVER_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/config/temp_files.h"
#include "tests/frontend/window/xvfb_server.h"

// The launcher window's title for a run without game.toml (no game name).
constexpr const char *kLauncherTitle = "PSX - Launcher";

// The first executable `name` in a folder of PATH; empty when there is none.
std::string find_on_path(const char *name);
// Runs xdotool with `args` on `display`; its standard output.
std::string xdotool(const std::string &program, const std::string &display, const std::vector<std::string> &args);

// Presses `keys` in `window` ("ctrl+a", "Return": see send_keys_event) and
// holds them until the window has been drawn three times since, or drawn and
// then quiet for a second, then releases them: the launcher reads held keys
// once a frame, so a press and release between two of its frames would go
// unseen. Released after a minute without frames, with a note: the case's
// own checks then tell whether the press was taken.
void hold_keys(const std::string &display, const std::string &window, const std::string &keys);
// How often `text` occurs in what `program` has written so far.
size_t output_count(const Child &program, const std::string &text);
// Waits (`seconds` at most) until `text` occurs `n` times in the output.
bool wait_for_output_count(const Child &program, const std::string &text, size_t n, int seconds);
// The last centre the launcher marked for control `name` (boot timing on),
// once it has been marked and had a moment to settle; (-1, -1) when never.
std::pair<int, int> marked_item(Child &program, const std::string &name);
// Moves onto the marked control of `window` (`dx` pixels right of its
// centre), lets the launcher see the hover, then clicks mouse `button` once;
// false when it is never marked.
bool click_marked(Child &program, const std::string &xdo, const std::string &display, const std::string &window,
                  const std::string &name, const char *button = "1", int dx = 0);
// Clicks the marked control until the launcher marks that the control took
// the click, pressed and released over it (a click made before the control
// was drawn, or while it was disabled, is made again); false, failing the
// test, when it never does.
bool click_item(Child &program, const std::string &xdo, const std::string &display, const std::string &window,
                const std::string &name, const char *button = "1", int dx = 0);
// PLAY clicked until the launcher takes the click (PLAY waits for the disc's
// verdict), then the launcher closes towards the game (it logs its
// "[launcher] mods: " line once more); false, failing the test, when not.
bool click_play(Child &program, const std::string &xdo, const std::string &display, const std::string &window);

// A ready portable toolchain pack in `dir`: links to the system's cmake,
// clang, ld.lld and python3, at the version the host asks for.
void link_system_toolchain(const std::filesystem::path &dir);

// A scratch install of the program (a link to it, the shipped BIOS and an
// empty bin/ for stand-in programs) beside a private X server; the test is
// skipped when Xvfb or xdotool is missing.
class LauncherProgram : public ::testing::Test {
 public:
  void SetUp() override;

 protected:
  // What every launcher run of a test gets: the private display, software
  // OpenGL, no sound device and the sanitizers' options.
  std::vector<std::string> launcher_env() const;
  // The same with the launcher's boot marks on and bin/ first on PATH.
  std::vector<std::string> marked_env() const;
  // Waits for the visible launcher window once `run` has brought up SDL (and,
  // given a `geometry` such as "1100x880", has that size): its id, empty when
  // it never shows.
  std::string wait_for_launcher(Child &run, const char *geometry = nullptr);
  // Resizes the launcher window `w` of `run` (boot marks on) once the
  // launcher has placed it, and waits until it has that size; the request is
  // sent again while it does not. False when the window never takes the size.
  bool resize_launcher(Child &run, const std::string &w, int width, int height);
  // Replaces the link to the program with a copy of it (its assets linked
  // beside it): an install outside the build folder, whose generate-and-
  // rebuild project the linked program finds above itself.
  void install_outside_the_build() const;

  TempDir t;
  XvfbServer server;
  Child program;
  std::string xdo;
};

#endif

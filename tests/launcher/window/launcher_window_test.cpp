// bin/morvathen --launcher on a private X server: the 1100 x 880 launcher
// window opens; a real click on PLAY starts the demo (its TTY runs), a click
// on QUIT or closing the window ends the run with status 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/config/temp_files.h"
#include "tests/frontend/window/xvfb_server.h"
#include "tests/launcher/window/launcher_driver.h"

namespace fs = std::filesystem;

namespace {

/* The footer's buttons in window coordinates at 1100 x 880: PLAY ends 18 px
   from the right edge, QUIT 12 px left of it; both 46 px tall near the bottom. */
constexpr int kPlayX = 977, kQuitX = 775, kButtonY = 825;

class LauncherWindow : public ::testing::Test {
 public:
  void SetUp() override {
    const std::string xvfb = XvfbServer::find_program();
    xdo = find_on_path("xdotool");
    if (xvfb.empty() || xdo.empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    ASSERT_TRUE(server.start(xvfb)) << "no X display could be started";
    fs::create_symlink(MORVATHEN_EXE, t / "morvathen");
    fs::create_directories(t / "bios");
    fs::create_symlink(SHIPPED_BIOS, t / "bios" / "OpenBIOS.BIN");
    const std::vector<std::string> env = {"DISPLAY=" + server.display(), "WAYLAND_DISPLAY=", "PSX_HEADLESS=",
                                          "LIBGL_ALWAYS_SOFTWARE=1", "SDL_AUDIODRIVER=dummy",
                                          "DUNMERE_TOOLCHAIN_SKIP_UPDATE=1",
                                          "LSAN_OPTIONS=suppressions=" LSAN_SUPPRESSIONS,
                                          "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
    ASSERT_TRUE(program.start({(t / "morvathen").string(), "--launcher", "--disc", DEMO_DISC}, env, t.path(),
                              t / "out.txt"));
    ASSERT_TRUE(program.wait_for_output("[launcher] SDL runtime")) << program.output();
  }

  /* The launcher window's id once it is mapped at its full size; empty when it never shows. */
  std::string launcher_window() {
    for (int i = 0; i < 600; i++) {
      const std::string id = xdotool(xdo, server.display(), {"search", "--onlyvisible", "--name", "^Launcher$"});
      if (!id.empty()) {
        const std::string first = id.substr(0, id.find('\n'));
        const std::string geometry = xdotool(xdo, server.display(), {"getwindowgeometry", first});
        if (geometry.find("1100x880") != std::string::npos) return first;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }

  /* Moves onto the button, lets the launcher see the hover, then clicks. */
  void click(const std::string &window, int x) {
    xdotool(xdo, server.display(), {"mousemove", "--window", window, std::to_string(x), std::to_string(kButtonY)});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xdotool(xdo, server.display(), {"click", "1"});
  }

  TempDir t;
  XvfbServer server;
  Child program;
  std::string xdo;
};

TEST_F(LauncherWindow, PlayStartsTheDemo) {
  const std::string w = launcher_window();
  ASSERT_FALSE(w.empty()) << program.output();
  click(w, kPlayX);
  EXPECT_TRUE(program.wait_for_output("tty: demo: Cinder Hollow demo starting")) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  EXPECT_EQ(program.output().find("launcher closed"), std::string::npos) << program.output();
}

TEST_F(LauncherWindow, QuitEndsWithStatusZero) {
  const std::string w = launcher_window();
  ASSERT_FALSE(w.empty()) << program.output();
  click(w, kQuitX);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  EXPECT_NE(program.output().find("morvathen: launcher closed; exiting.\n"), std::string::npos) << program.output();
  EXPECT_EQ(program.output().find("tty: demo"), std::string::npos) << program.output();
}

TEST_F(LauncherWindow, ClosingTheWindowQuits) {
  ASSERT_FALSE(launcher_window().empty()) << program.output();
  ASSERT_TRUE(close_window_named(server.display(), "Launcher"));
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  EXPECT_NE(program.output().find("morvathen: launcher closed; exiting.\n"), std::string::npos) << program.output();
}

}  // namespace

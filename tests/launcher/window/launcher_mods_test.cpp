// The Mods view of the real launcher (bin/morvathen on a private X server,
// driven by ZOZ_SCRIPT): a feature switched on there, or one of its options
// changed, acts in the game that PLAY then starts, and the selection is kept
// in mods/state.toml. The install holds the demo's game.toml and its bundled
// mod packages, all off. The result of an install picked in the file dialog
// shows once the dialog is through, with no input after it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <stb/stb_image.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/frontend/window/xvfb_server.h"
#include "tests/launcher/window/launcher_driver.h"

namespace fs = std::filesystem;

namespace {

/* Window coordinates at 1100 x 880 on the features page: the first row's
   switch ("16:9 widescreen" sorts first in its group), its name (selecting
   it), the first option of the selected feature, and PLAY (clicked again
   until the disc's verdict lets it start the game). */
constexpr const char *kWidescreenSwitch = "click:65,314";
constexpr const char *kWidescreenRow = "click:200,323";
constexpr const char *kFirstOption = "click:410,408";

class LauncherMods : public LauncherProgram {
 public:
  void SetUp() override {
    LauncherProgram::SetUp();
    if (IsSkipped()) return;
    fs::copy_file(SHIPPED_GAME_TOML, t / "game.toml");
    fs::create_directories(t / "mods");
    fs::copy(fs::path(DEMO_MODS) / "bundled", t / "mods" / "bundled", fs::copy_options::recursive);
    fs::copy_file(fs::path(DEMO_MODS) / "state.toml", t / "mods" / "state.toml");
  }

  /* A hidden launcher run of `script`, then PLAY, that plays the demo to its end. */
  void run(std::string script) {
    for (int i = 0; i < 25; i++) script += ";click:977,825;wait:60";
    std::vector<std::string> env = launcher_env();
    env.insert(env.end(), {"ZOZ_TEST_HIDDEN=1", "ZOZ_SCRIPT=" + script, "PSX_PRESENT_CAPTURE_FRAME=200"});
    ASSERT_TRUE(program.start({(t / "morvathen").string(), "--disc", DEMO_DISC}, env, t.path(), t / "out.txt"));
    ASSERT_EQ(program.wait_exit(), 0) << program.output();
    ASSERT_TRUE(says("tty: demo: done")) << program.output();
  }

  bool says(const std::string &text) const { return program.output().find(text) != std::string::npos; }

  std::string state_file() const {
    std::ifstream in(t / "mods" / "state.toml");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

/* The bundled widescreen feature switched on in the launcher: its plug-in
   selects 16:9 and the game's window, and the picture presented in it, are
   16:9 (1280 x 720 at the window width the launcher sets). */
TEST_F(LauncherMods, EnablingTheWidescreenFeatureGivesA16By9Window) {
  run(std::string("view:mods;wait:3;") + kWidescreenSwitch + ";wait:3");
  EXPECT_TRUE(says("morvathen: mod selected fixed display aspect 16:9\n")) << program.output();
  EXPECT_FALSE(says("adaptive display aspect")) << program.output();
  const size_t at = program.output().find("morvathen: window ");
  ASSERT_NE(at, std::string::npos) << program.output();
  int w = 0, h = 0;
  ASSERT_EQ(std::sscanf(program.output().c_str() + at, "morvathen: window %dx%d", &w, &h), 2);
  EXPECT_EQ(w * 9, h * 16) << w << "x" << h;
  int pw = 0, ph = 0, channels = 0;
  ASSERT_EQ(stbi_info((t / "present_000200.png").c_str(), &pw, &ph, &channels), 1);
  EXPECT_EQ(pw, w);
  EXPECT_EQ(ph, h);
  const std::string state = state_file();
  EXPECT_NE(state.find("package_id = \"demo-widescreen\"\nid = \"widescreen\"\nenabled = true"), std::string::npos)
      << state;
}

/* The feature's "Follow the window's shape" switch ticked on the page
   reaches the plug-in, which then asks for an aspect that follows the
   window up to 16:9. */
TEST_F(LauncherMods, AFeatureOptionChangedOnThePageReachesThePlugin) {
  run(std::string("view:mods;wait:3;") + kWidescreenSwitch + ";wait:3;" + kWidescreenRow + ";wait:3;" + kFirstOption +
      ";wait:3");
  EXPECT_TRUE(says("morvathen: mod selected fixed display aspect 16:9\n")) << program.output();
  EXPECT_TRUE(says("morvathen: mod selected adaptive display aspect (initial ")) << program.output();
  EXPECT_TRUE(says("range 4:3 through 16:9)")) << program.output();
  EXPECT_NE(state_file().find("follow_window"), std::string::npos) << state_file();
}

/* The dialog (a stand-in that answers a second later, after the click's
   own frames are long drawn) picks a file that is no package: the launcher
   shows why without the pointer moving again. */
TEST_F(LauncherMods, AnInstallsResultShowsWithoutFurtherInput) {
  t.write("junk.ridero", "not a zip archive");
  const fs::path zenity = t / "bin" / "zenity";
  std::ofstream(zenity) << "#!/bin/sh\nsleep 1\necho " << (t / "junk.ridero").string() << "\n";
  chmod(zenity.c_str(), 0755);
  ASSERT_TRUE(program.start({(t / "morvathen").string(), "--disc", DEMO_DISC}, marked_env(), t.path(), t / "out.txt"));
  const std::string window = wait_for_launcher(program, "1100x880");
  ASSERT_FALSE(window.empty()) << program.output();
  ASSERT_TRUE(click_item(program, xdo, server.display(), window, "mods"));
  ASSERT_TRUE(click_item(program, xdo, server.display(), window, "mod_install"));
  EXPECT_TRUE(program.wait_for_output("zel:item mod_message ")) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

}  // namespace

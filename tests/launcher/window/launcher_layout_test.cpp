// Every page of bin/morvathen's launcher, with the shipped game.toml and the
// demo's mod packages, at the window's own 1100x880 and at 1920x1080: the
// scripted launcher's text check finds no label cut at a panel's side and no
// text over other text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/launcher/window/launcher_driver.h"

namespace fs = std::filesystem;

namespace {

const char *const kPages[] = {"dashboard", "settings", "controller",   "netplay", "mods",
                              "assist_tools", "credits", "lobby", "netplay_mode", "sign_in"};

class LauncherLayout : public LauncherProgram {};

TEST_F(LauncherLayout, NoPageCutsOrOverlapsItsTextAtEitherSize) {
  fs::copy_file(SHIPPED_GAME_TOML, t / "game.toml");
  fs::create_directories(t / "mods");
  fs::copy(fs::path(DEMO_MODS) / "bundled", t / "mods" / "bundled", fs::copy_options::recursive);
  for (const char *size : {"1100x880", "1920x1080"}) {
    SCOPED_TRACE(size);
    std::string script = std::string("size:") + size + ";wait:5";
    for (const char *page : kPages) script += std::string(";view:") + page + ";wait:6;audit:" + page;
    std::vector<std::string> env = launcher_env();
    env.insert(env.end(), {"ZOZ_TEST_HIDDEN=1", "ZOZ_SCRIPT=" + script});
    Child run;
    ASSERT_TRUE(run.start({(t / "morvathen").string(), "--launcher", "--disc", DEMO_DISC}, env, t.path(),
                          t / (std::string("layout-") + size + ".txt")));
    EXPECT_EQ(run.wait_exit(), 0) << run.output();
    const std::string out = run.output();
    for (const char *page : kPages) {
      const std::string line = std::string("[dbg] audit ") + page + " " + size + ": ";
      const size_t at = out.find(line);
      ASSERT_NE(at, std::string::npos) << page << "\n" << out;
      const std::string verdict = out.substr(at, out.find('\n', at) - at);
      EXPECT_NE(verdict.find(" cut=0 overlap=0"), std::string::npos) << verdict << "\n" << out;
      EXPECT_EQ(verdict.find("glyphs=0 "), std::string::npos) << verdict;  // the page drew text
    }
  }
}

}  // namespace

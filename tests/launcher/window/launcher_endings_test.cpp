// bin/morvathen's launcher on a private X server, clicked with xdotool: a
// choice changed in the window is kept in settings.toml however the window
// ends (QUIT, the window closed, SIGTERM); PLAY with a mod selection that
// cannot apply stays in the launcher and shows why on the Mods page; the
// window carries the shipped icon and draws with the fonts shipped in
// assets/fonts beside the executable; a forced scale scales the layout and
// the pointer.
#include <gtest/gtest.h>
#include <signal.h>
#include <stb/stb_image.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/config/temp_files.h"
#include "tests/frontend/window/xvfb_server.h"
#include "tests/launcher/window/launcher_driver.h"

namespace fs = std::filesystem;

namespace {

/* The folder of the real executable (the install's assets are there). */
fs::path build_bin() {
  return fs::path(MORVATHEN_EXE).parent_path();
}

class LauncherEndings : public LauncherProgram {
 public:
  void start(const std::vector<std::string> &env = {}) {
    std::vector<std::string> e = marked_env();
    e.insert(e.end(), env.begin(), env.end());
    ASSERT_TRUE(program.start({(t / "morvathen").string(), "--launcher", "--disc", DEMO_DISC}, e, t.path(),
                              t / "out.txt"));
  }
  bool says(const std::string &text) const { return program.output().find(text) != std::string::npos; }
  bool click(const std::string &window, const std::string &name) {
    return click_item(program, xdo, server.display(), window, name);
  }
};

/* Player 1 on a pad in D-Pad mode (settings.toml), switched to Analog in the
   window: each ending keeps the switch. */
TEST_F(LauncherEndings, AChangedChoiceIsKeptWhateverEndsTheWindow) {
  const struct {
    const char *name;
    int how; /* 0 QUIT, 1 the window closed, 2 SIGTERM */
  } endings[] = {{"QUIT", 0}, {"window closed", 1}, {"SIGTERM", 2}};
  for (const auto &e : endings) {
    SCOPED_TRACE(e.name);
    t.write("settings.toml", "[controller]\np1_device = \"gamepad\"\np1_mode = \"digital\"\n");
    start();
    const std::string w = wait_for_launcher(program, "1100x880");
    ASSERT_FALSE(w.empty()) << program.output();
    ASSERT_TRUE(click(w, "pad_mode_0_1")) << program.output();
    if (e.how == 0) {
      ASSERT_TRUE(click(w, "quit")) << program.output();
    } else if (e.how == 1) {
      ASSERT_TRUE(close_window_named(server.display(), kLauncherTitle));
    } else {
      program.signal(SIGTERM);
    }
    EXPECT_EQ(program.wait_exit(), 0) << program.output();
    EXPECT_TRUE(says("morvathen: launcher closed; exiting.\n")) << program.output();
    EXPECT_FALSE(says("tty: demo")) << program.output();
    const std::string kept = read_file(t / "settings.toml");
    EXPECT_NE(kept.find("p1_mode   = \"analog\""), std::string::npos) << kept;
    EXPECT_NE(kept.find("p1_device = \"gamepad\""), std::string::npos) << kept;
  }
}

/* An enabled package whose disc patch expects bytes the demo disc does not
   hold: PLAY commits the selection in the window, the commit fails, the
   Mods page shows the guard's message, and the launcher stays open (QUIT
   then ends the run with status 0; the game never starts). */
TEST_F(LauncherEndings, AModPlanThatCannotApplyStaysOnTheModsPage) {
  fs::copy_file(SHIPPED_GAME_TOML, t / "game.toml");
  /* LBA 16 is the volume descriptor, which begins 01 "CD001". */
  t.write("mods/bundled/bad-guard/1.0.0/manifest.toml",
          "format_version = 1\nid = \"bad-guard\"\nversion = \"1.0.0\"\nname = \"Bad guard\"\n"
          "author = \"tests\"\ndescription = \"A disc patch for another disc.\"\n\n"
          "[[target]]\ngame_id = \"SLUS_007.43\"\n\n"
          "[[patch]]\ntarget = \"disc_user\"\noffset = 32768\nexpected = \"00 00 00 00\"\n"
          "replace = \"FF FF FF FF\"\n");
  t.write("mods/state.toml", "format_version = 2\n\n[[package]]\nid = \"bad-guard\"\nenabled = true\n");
  start();
  const std::string w = wait_for_launcher(program, "1100x880");
  ASSERT_FALSE(w.empty()) << program.output();
  ASSERT_TRUE(click(w, "play")) << program.output();
  ASSERT_TRUE(program.wait_for_output("[launcher] PLAY stopped by the mod selection: ")) << program.output();
  EXPECT_TRUE(says("bad-guard/")) << program.output();
  EXPECT_TRUE(says(": stock disc guard failed at LBA 16+0")) << program.output();
  /* The message is drawn on the Mods page, and the window still takes clicks. */
  EXPECT_TRUE(program.wait_for_output("zel:item mod_message ")) << program.output();
  ASSERT_TRUE(click(w, "quit")) << program.output();
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  EXPECT_TRUE(says("morvathen: launcher closed; exiting.\n")) << program.output();
  EXPECT_FALSE(says("cannot launch with selected mods")) << program.output();
  EXPECT_FALSE(says("tty: demo")) << program.output();
}

/* The launcher window's icon is the shipped assets/morvathen.png, and its
   fonts are read from assets/fonts beside the executable, not from the
   system's font folders. */
TEST_F(LauncherEndings, TheWindowHasTheShippedIconAndFonts) {
  fs::create_directory_symlink(build_bin() / "assets", t / "assets");
  start();
  const std::string w = wait_for_launcher(program, "1100x880");
  ASSERT_FALSE(w.empty()) << program.output();
  ASSERT_TRUE(program.wait_for_output("zel:first_swap")) << program.output();
  int iw = 0, ih = 0, n = 0;
  ASSERT_EQ(stbi_info((build_bin() / "assets" / "morvathen.png").c_str(), &iw, &ih, &n), 1);
  long icon_w = 0, icon_h = 0;
  EXPECT_TRUE(window_icon_size_named(server.display(), kLauncherTitle, &icon_w, &icon_h));
  EXPECT_EQ(icon_w, iw);
  EXPECT_EQ(icon_h, ih);
  const std::string fonts = (build_bin() / "assets" / "fonts").string();
  for (const char *font :
       {"LatoLatin-Regular.ttf", "NotoSansCJK-Regular.ttc", "NotoSansSymbols2-Regular.ttf", "Symbola.ttf"})
    EXPECT_TRUE(says("[launcher] font " + fonts + "/" + font + " found\n")) << font << "\n" << program.output();
  EXPECT_FALSE(says("/usr/share/fonts")) << program.output();
  EXPECT_FALSE(says("not found; skipped")) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

/* A forced scale of 2 on a window without high-density backing: the screens
   lay out in half the window's size (drawn at twice the density), and the
   pointer is scaled with them: a real click at twice QUIT's layout position
   is taken by QUIT. */
TEST_F(LauncherEndings, AForcedScaleOfTwoScalesTheLayoutAndThePointer) {
  start({"ZOZ_FORCE_SCALE=2"});
  const std::string w = wait_for_launcher(program);
  ASSERT_FALSE(w.empty()) << program.output();
  const int width = window_width_named(server.display(), kLauncherTitle);
  bool taken = false;
  for (int tries = 0; tries < 12 && !taken; tries++) {
    const auto [x, y] = marked_item(program, "quit");
    ASSERT_GE(x, 0) << program.output();
    EXPECT_LT(2 * x, width) << "QUIT is laid out in the half-size layout";
    xdotool(xdo, server.display(), {"mousemove", "--window", w, std::to_string(2 * x), std::to_string(2 * y)});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xdotool(xdo, server.display(), {"click", "1"});
    for (int i = 0; i < 100 && !taken; i++) {
      taken = says("zel:click quit\n");
      if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ASSERT_TRUE(taken) << program.output();
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  EXPECT_TRUE(says("morvathen: launcher closed; exiting.\n")) << program.output();
}

}  // namespace

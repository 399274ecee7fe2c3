// bin/morvathen in a program folder its user cannot write, run as the user
// "nobody" on a private X server: the launcher says where the choices go
// instead and what the last run's cards lost, and PLAY keeps the choices and
// the cards in the user's state folder.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/frontend/window/xvfb_server.h"
#include "tests/launcher/window/launcher_driver.h"

namespace fs = std::filesystem;

namespace {

TEST_F(LauncherProgram, AReadOnlyProgramFolderKeepsTheChoicesInTheStateFolder) {
  const std::string setpriv = find_on_path("setpriv");
  const struct passwd *nobody = getpwnam("nobody");
  if (geteuid() != 0 || setpriv.empty() || !nobody) GTEST_SKIP() << "needs root, setpriv and the user nobody";
  const fs::path state = t / "state";
  fs::create_directories(state / "morvathen");
  const std::string lost = "Memory card 1 (card1.mcd) lost 3 sectors of the last game's saves: No space left on device.";
  std::ofstream(state / "morvathen" / "card_losses.txt") << lost << "\n";
  for (const fs::path &p : {state, state / "morvathen", state / "morvathen" / "card_losses.txt"})
    ASSERT_EQ(chown(p.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(chmod(t.path().c_str(), 0555), 0);  // the program's folder: read-only for its user
  std::vector<std::string> env = marked_env();
  env.push_back("XDG_STATE_HOME=" + state.string());
  env.push_back("HOME=" + state.string());
  ASSERT_TRUE(program.start({setpriv, "--reuid=" + std::to_string(nobody->pw_uid),
                             "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups",
                             (t / "morvathen").string(), "--disc", DEMO_DISC},
                            env, t.path(), t / "out.txt"));
  const std::string window = wait_for_launcher(program, "1100x880");
  ASSERT_FALSE(window.empty()) << program.output();
  EXPECT_GT(marked_item(program, "save_note").first, 0) << "the launcher says where the choices go";
  EXPECT_TRUE(program.wait_for_output("[launcher] card losses of the last run: " + lost + "\n")) << program.output();
  ASSERT_TRUE(click_play(program, xdo, server.display(), window)) << program.output();
  EXPECT_TRUE(program.wait_for_output("tty: demo: Cinder Hollow demo starting")) << program.output();
  program.signal(SIGTERM);
  program.wait_exit();
  chmod(t.path().c_str(), 0755);
  const fs::path kept = state / "morvathen" / "settings.toml";
  std::ifstream in(kept);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("[memcard]"), std::string::npos) << "PLAY saved the choices in " << kept << ":\n"
                                                        << text << program.output();
  const fs::path card1 = state / "morvathen" / "card1.mcd";
  // The card that can be saved, relative as this state folder lies in the program's.
  EXPECT_NE(text.find("card1   = \"state/morvathen/card1.mcd\""), std::string::npos) << text;
  EXPECT_TRUE(fs::exists(card1)) << program.output();
  EXPECT_FALSE(fs::exists(state / "morvathen" / "card_losses.txt")) << "the losses are told once";
  EXPECT_FALSE(fs::exists(t / "settings.toml"));
  EXPECT_EQ(program.output().find("launcher settings not saved"), std::string::npos) << program.output();
}

}  // namespace

// Choosing files and running a setup job in the real launcher window
// (bin/morvathen --launcher on a private X server, driven with xdotool): the
// built-in browser takes a name typed relative to the folder it lists, a
// desktop dialog stand-in answers a pick while the window keeps drawing (a
// second pick waits for it), the confirmation dialogs answer, a disc
// conversion job shows its progress dialog while frames keep coming, and
// PLAY starts the demo with what was chosen and writes it back. The
// controls are found through the launcher's boot-timing marks; the disc
// verdict is read from the verdict colours in the window's pixels.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/config/temp_files.h"
#include "tests/frontend/window/xvfb_server.h"
#include "tests/launcher/window/launcher_driver.h"

namespace fs = std::filesystem;

namespace {

/* The verdict colours of the game panel: "Disc verified" and its OK marks,
   and "Disc verification failed"; the panel is the window's left 440 pixels. */
constexpr uint32_t kVerifiedGreen = 0x46E39B, kFailedRed = 0xF15252;
constexpr int kGamePanelRight = 440;

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_script(const fs::path &p, const std::string &body) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << body;
  chmod(p.c_str(), 0755);
}

class LauncherPick : public LauncherProgram {
 public:
  void SetUp() override {
    LauncherProgram::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fs::create_directories(t / "discs");
    const fs::path demo(DEMO_DISC);
    fs::copy_file(demo, t / "discs" / demo.filename());
    fs::copy_file(fs::path(demo).replace_extension(".bin"), t / "discs" / fs::path(demo).replace_extension(".bin").filename());
    good = (t / "discs" / demo.filename()).string();
    t.write("discs/junk.cue", "not a cue sheet\n");
    junk = (t / "discs/junk.cue").string();
  }

  void start(const std::string &disc, std::vector<std::string> extra = {}) {
    std::vector<std::string> env = marked_env();
    env.insert(env.end(), extra.begin(), extra.end());
    ASSERT_TRUE(program.start({(t / "morvathen").string(), "--launcher", "--disc", disc}, env, t.path(), t / "out.txt"));
    window = wait_for_launcher(program);
    ASSERT_FALSE(window.empty()) << program.output();
  }

  void click(const std::string &name) { click_item(program, xdo, server.display(), window, name); }

  /* Pixels of the game panel near `rgb` (each channel within 8). */
  int pixels_like(uint32_t rgb) {
    int w = 0, h = 0, n = 0;
    const std::vector<uint32_t> pixels = window_pixels_named(server.display(), kLauncherTitle, &w, &h);
    for (size_t i = 0; i < pixels.size(); i++) {
      if ((int)(i % (size_t)std::max(w, 1)) >= kGamePanelRight) continue;
      int close = 1;
      for (int shift : {0, 8, 16})
        close &= std::abs((int)((pixels[i] >> shift) & 0xFF) - (int)((rgb >> shift) & 0xFF)) <= 8;
      n += close;
    }
    return n;
  }

  /* Waits until the panel shows the verdict of a verified disc (`verified`)
     or of a failed one; false when it never does. */
  bool shows_verdict(bool verified) {
    for (int i = 0; i < 300; i++) {
      const int green = pixels_like(kVerifiedGreen), red = pixels_like(kFailedRed);
      if (verified ? green > 20 && red == 0 : red > 20 && green == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  /* Runs of the dialog stand-in so far (one line each). */
  int runs() {
    const std::string text = slurp(t / "runs");
    return (int)std::count(text.begin(), text.end(), '\n');
  }

  bool runs_reach(int n) {
    for (int i = 0; i < 200 && runs() < n; i++) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return runs() >= n;
  }

  /* PLAY, which writes the choices back; the demo starts, then the run is ended. */
  void play() {
    ASSERT_TRUE(click_play(program, xdo, server.display(), window));
    EXPECT_TRUE(program.wait_for_output("tty: demo: Cinder Hollow demo starting")) << program.output();
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait_exit(), 0) << program.output();
  }

  void quit() {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(close_window_named(server.display(), kLauncherTitle));
    EXPECT_EQ(program.wait_exit(), 0) << program.output();
  }

  std::string window, good, junk;
};

TEST_F(LauncherPick, TheBuiltInBrowserTakesANameRelativeToTheListedFolder) {
  start(junk, {"PELMORA_UI_BUILTIN_FILE_PICKER=1"});
  ASSERT_TRUE(shows_verdict(false)) << program.output();
  click("browse_medium");
  // The browser lists discs/ (the selected file's folder) while the program
  // runs in the folder above it: the bare name only exists in the listed one.
  click("picker_name");
  hold_keys(server.display(), window, "ctrl+a");
  xdotool(xdo, server.display(), {"type", "--delay", "30", fs::path(good).filename().string()});
  click("picker_confirm");
  ASSERT_TRUE(shows_verdict(true)) << program.output();
  play();
  EXPECT_NE(slurp(t / "disc.cfg").find(good), std::string::npos) << slurp(t / "disc.cfg");
}

TEST_F(LauncherPick, ADesktopDialogAnswersWhileTheWindowDrawsAndASecondPickWaits) {
  // The stand-in logs each run and its arguments, then answers the junk disc
  // once the test lets it.
  write_script(t / "bin" / "zenity", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> " + (t / "runs").string() +
                                         "\nwhile [ ! -e " + (t / "release").string() +
                                         " ]; do sleep 0.05; done\necho " + junk + "\n");
  start(good);
  ASSERT_TRUE(shows_verdict(true)) << program.output();
  click("browse_medium");
  ASSERT_TRUE(runs_reach(1)) << program.output();
  EXPECT_EQ(slurp(t / "runs"),
            "--file-selection --title=Select Disc --file-filter=PlayStation disc images (*.cue, *.bin, *.car, *.chd) | "
            "*.cue *.bin *.car *.chd\n")
      << program.output();
  // The window still answers clicks while the dialog is open; the second
  // pick waits for the first dialog.
  click("browse_medium");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(runs(), 1) << slurp(t / "runs");
  std::ofstream(t / "release") << "";
  EXPECT_TRUE(shows_verdict(false)) << program.output();
  EXPECT_TRUE(runs_reach(2)) << slurp(t / "runs");
  quit();
}

/* A cancelled skip leaves the box clear (the next click asks again); an
   accepted one is saved when PLAY writes the choices back. */
TEST_F(LauncherPick, TheSkipConfirmationCancelsAndAccepts) {
  start(good);
  click("skip_launcher");
  click("skip_cancel");
  click("skip_launcher");
  click("skip_accept");
  play();
  const std::string settings = slurp(t / "settings.toml");
  EXPECT_NE(settings.find("skip_launcher = true"), std::string::npos) << settings << program.output();
}

/* PLAY with a BIOS that cannot be used asks first: Cancel keeps the choice
   and plays nothing, Use OpenBIOS switches, and PLAY then starts the demo. */
TEST_F(LauncherPick, PlayWithAnUnusableBiosAsksAndOpenBiosPlays) {
  t.write("settings.toml", "[bios]\npath = \"" + (t / "bios" / "missing.bin").string() + "\"\n");
  start(good);
  ASSERT_TRUE(shows_verdict(true)) << program.output();
  click("play");
  click("bios_play_cancel");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(program.output().find("tty: demo"), std::string::npos) << program.output();
  click("play");
  click("bios_play_openbios");
  play();
  EXPECT_NE(program.output().find("[launcher] BIOS (OpenBIOS): usable"), std::string::npos) << program.output();
  EXPECT_EQ(slurp(t / "settings.toml").find("missing.bin"), std::string::npos) << slurp(t / "settings.toml");
}

TEST_F(LauncherPick, ADiscConversionShowsItsProgressWhileFramesKeepComing) {
  // The conversion script waits for the test, then writes the demo disc as
  // the converted image; the dialog stand-in picks the dump.
  const fs::path demo(DEMO_DISC);
  const std::string bin = fs::path(demo).replace_extension(".bin").string();
  write_script(t / "tools" / "prepare_disc.py",
               "import os, shutil, sys, time\n"
               "while not os.path.exists(" + ("'" + (t / "release").string() + "'") + "):\n    time.sleep(0.05)\n"
               "out = sys.argv[3]\n"
               "shutil.copyfile('" + bin + "', os.path.join(out, 'dump.bin'))\n"
               "sheet = open('" + demo.string() + "').read().replace('" + demo.stem().string() + ".bin', 'dump.bin')\n"
               "open(os.path.join(out, 'dump.cue'), 'w').write(sheet)\n");
  t.write("discs/dump.bin", "raw dump");
  write_script(t / "bin" / "zenity", "#!/bin/sh\necho " + (t / "discs/dump.bin").string() + "\n");
  /* A game with a disc-data folder (and an empty name: the window keeps its
     title), installed where no generate host takes the conversion's place. */
  install_outside_the_build();
  std::ifstream in(SHIPPED_GAME_TOML);
  std::string toml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t name = toml.find("\nname = ");
  ASSERT_NE(name, std::string::npos);
  toml.replace(name + 1, toml.find('\n', name + 1) - name - 1, "name = \"\"\ndisc_data_folder = \"velq\"");
  /* One seat and no serial expected: the verdict shows no netplay row and
     no serial check mark, as without a game. */
  for (const auto &[key, value] : {std::pair<std::string, std::string>{"players = ", "1"}, {"id = ", "\"\""}}) {
    const size_t at = toml.find("\n" + key);
    ASSERT_NE(at, std::string::npos) << key;
    toml.replace(at + 1, toml.find('\n', at + 1) - at - 1, key + value);
  }
  t.write("game.toml", toml);
  start(junk);
  ASSERT_TRUE(shows_verdict(false)) << program.output();
  click("convert_dump");
  ASSERT_TRUE(program.wait_for_output("zel:item setup_progress_bar")) << program.output();
  // Frames keep coming while the job blocks, with no input at all.
  EXPECT_TRUE(program.wait_for_output("zel:job_frame 40")) << program.output();
  EXPECT_EQ(program.output().find("zel:job_done"), std::string::npos);
  std::ofstream(t / "release") << "";
  EXPECT_TRUE(program.wait_for_output("zel:job_done")) << program.output();
  ASSERT_TRUE(shows_verdict(true)) << program.output();
  play();
  EXPECT_NE(slurp(t / "disc.cfg").find((t / "velq" / "dump.cue").string()), std::string::npos) << slurp(t / "disc.cfg");
}

}  // namespace

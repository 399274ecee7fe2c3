// Bindings and memory cards chosen in the real launcher window (bin/morvathen
// on a private X server, driven with xdotool through the controls' boot-timing
// marks) are what the demo then plays with: a key captured for Up on the
// controller page moves the cube, each host shortcut (key or pad chord)
// captured on the assist-tools page acts in the game, and a card created on
// the dashboard is the one the demo saves to.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/config/temp_files.h"
#include "tests/frontend/window/xvfb_server.h"
#include "tests/launcher/ini_probe.h"
#include "tests/launcher/window/launcher_driver.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kGameTitle = "Input Test";
constexpr size_t kCardBytes = 128 * 1024;

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LauncherInput : public LauncherProgram {
 public:
  // `script`: the launcher's automation script (ZOZ_SCRIPT), none when empty.
  void start(const std::string &script = {}) {
    std::vector<std::string> env = marked_env();
    if (!script.empty()) env.push_back("ZOZ_SCRIPT=" + script);
    ASSERT_TRUE(program.start({(t / "morvathen").string(), "--window-title", kGameTitle, "--disc", DEMO_DISC}, env,
                              t.path(), t / "out.txt"));
    window = wait_for_launcher(program);
    ASSERT_FALSE(window.empty()) << program.output();
  }

  void click(const std::string &name) { click_item(program, xdo, server.display(), window, name); }

  void press(const std::string &key) { hold_keys(server.display(), window, key); }

  // Waits until `file` holds `text`; false when it never does.
  bool file_holds(const fs::path &file, const std::string &text) {
    for (int i = 0; i < 600; i++) {
      if (slurp(file).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // Waits until the INI `file` holds every value of `want`; what it lacks
  // when it never does, else empty.
  std::string file_values(const fs::path &file, const IniValues &want) {
    std::string missing;
    for (int i = 0; i < 600; i++) {
      missing = ini_missing(slurp(file), want);
      if (missing.empty()) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return missing + "\n" + slurp(file);
  }

  // The game window's id once it is shown.
  std::string game_window() {
    for (int i = 0; i < 600; i++) {
      const std::string id = xdotool(xdo, server.display(), {"search", "--onlyvisible", "--name", kGameTitle});
      if (!id.empty()) return id.substr(0, id.find('\n'));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }

  bool says(const std::string &text) const { return program.output().find(text) != std::string::npos; }

  // The GUID of the script's pad once it is plugged in; empty, failing the
  // test, when it never is.
  std::string plugged_guid() {
    const std::string plugged = "[dbg] pad plugged: ";
    EXPECT_TRUE(program.wait_for_output(plugged)) << program.output();
    const std::string out = program.output();
    const size_t at = out.find(plugged);
    if (at == std::string::npos) return {};
    return out.substr(at + plugged.size(), out.find('\n', at) - at - plugged.size());
  }

  // Shift+Space in the open save-state menu saves slot 1: sent until the
  // game says so (the menu opens at one of the game's next frames).
  bool menu_saves() {
    for (int i = 0; i < 600; i++) {
      if (says("savestate: SAVED slot 0")) return true;
      if (i % 10 == 0) send_key_to_window(server.display(), kGameTitle, "space", true);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  std::string window;
};

/* Up gets J as its key and the comma key as its alternative (written
   "Comma": the file splits values at commas); holding the comma key in the
   demo tilts the cube, whose first corner is 128,88 unmoved. */
TEST_F(LauncherInput, AKeyCapturedForUpMovesTheCube) {
  start();
  click("configure_0");
  click("bind_0_0");
  press("j");
  ASSERT_TRUE(file_holds(t / "keybinds.ini", "up        = J\n")) << slurp(t / "keybinds.ini");
  click("bind_0_1");
  press("comma");
  ASSERT_TRUE(file_holds(t / "keybinds.ini", "up        = J, Comma\n")) << slurp(t / "keybinds.ini");
  // Escape ends a capture without binding; the alternative stays.
  click("bind_0_1");
  press("Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_NE(slurp(t / "keybinds.ini").find("up        = J, Comma\n"), std::string::npos);

  ASSERT_TRUE(click_play(program, xdo, server.display(), window));
  const std::string game = game_window();
  ASSERT_FALSE(game.empty()) << program.output();
  ASSERT_TRUE(program.wait_for_output("tty: demo: Cinder Hollow demo starting")) << program.output();
  xdotool(xdo, server.display(), {"keydown", "--window", game, "comma"});
  ASSERT_TRUE(program.wait_for_output("tty: demo: cube corner at ")) << program.output();
  xdotool(xdo, server.display(), {"keyup", "--window", game, "comma"});
  const std::string out = program.output();
  const size_t at = out.find("tty: demo: cube corner at ");
  const std::string corner = out.substr(at, out.find('\n', at) - at);
  EXPECT_EQ(corner.find(" at 128,88,"), std::string::npos) << corner;
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

/* A gamepad button captured for Up on the controller page is the one the
   game reads as Up. The pad is the automation script's virtual gamepad (an
   SDL virtual game controller in the program itself), which the script
   chooses as player 1's input source; then it clicks Up's gamepad binding
   and presses Guide, which no control has by default, and holds it through
   PLAY: the demo's first frame has the cube tilted, where the unmoved
   cube's first corner is 128,88. Positions at 1100 x 880 on the controller
   page: the source list, its third entry (the pad), Up's gamepad column. */
TEST_F(LauncherInput, AGamepadButtonCapturedForUpMovesTheCube) {
  // The script holds at its last wait while the test clicks PLAY.
  start("padplug;wait:10;view:controller;wait:5;click:550,284;wait:5;click:550,386;wait:5;click:917,486;wait:10"
        ";padbtn:guide,1;wait:1000000");
  const std::string guid = plugged_guid();
  ASSERT_EQ(guid.size(), 32u) << guid;
  const std::string pad = "mapping." + guid;
  ASSERT_EQ(file_values(t / "input.ini", {{pad, "up", "guide"}, {pad, "deadzone", "10"}, {pad, "name_custom", "0"}}), "");

  ASSERT_TRUE(click_play(program, xdo, server.display(), window));
  ASSERT_FALSE(game_window().empty()) << program.output();
  EXPECT_NE(slurp(t / "settings.toml").find("p1_device = \"" + guid + "\"\n"), std::string::npos)
      << slurp(t / "settings.toml");
  ASSERT_TRUE(program.wait_for_output("tty: demo: pad in port 1")) << program.output();
  ASSERT_TRUE(program.wait_for_output("tty: demo: cube corner at ")) << program.output();
  const std::string run = program.output();
  const size_t c = run.find("tty: demo: cube corner at ");
  const std::string corner = run.substr(c, run.find('\n', c) - c);
  EXPECT_EQ(corner.find(" at 128,88,"), std::string::npos) << corner;
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

/* "Auto Map All" asks for every control in its order and takes the keys
   as they come, one press each. */
TEST_F(LauncherInput, AutoMapAllTakesAKeyForEveryControlInItsOrder) {
  start();
  click("configure_0");
  click("map_all");
  const char *const order[24] = {"up",    "down",   "left",   "right",    "ls_up", "ls_down", "ls_left", "ls_right",
                                 "cross", "circle", "square", "triangle", "rs_up", "rs_down", "rs_left", "rs_right",
                                 "l1",    "l2",     "r1",     "r2",       "start", "select",  "l3",      "r3"};
  for (int i = 0; i < 24; i++) xdotool(xdo, server.display(), {"key", "--delay", "60", std::string(1, char('a' + i))});
  for (int i = 0; i < 24; i++) {
    char line[32];
    std::snprintf(line, sizeof line, "%-9s = %c\n", order[i], 'A' + i);
    EXPECT_TRUE(file_holds(t / "keybinds.ini", line)) << line << slurp(t / "keybinds.ini");
  }
  close_window_named(server.display(), "PSX - Launcher");
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

/* The save-states menu's hotkey captured on the settings page is the key
   that opens the menu in the game (Shift+Space there saves slot 1). */
TEST_F(LauncherInput, AHotkeyCapturedInTheLauncherOpensTheMenuInTheGame) {
  start();
  click("settings");
  // The hotkeys panel closes the settings page's right column: scrolled into view.
  const auto [x, y] = marked_item(program, "hotkey_0");
  ASSERT_GE(x, 0);
  xdotool(xdo, server.display(), {"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
  xdotool(xdo, server.display(), {"click", "--repeat", "10", "--delay", "50", "5"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  click("hotkey_15");
  press("F3");
  ASSERT_TRUE(file_holds(t / "config.ini", "SaveStateMenu = F3\n")) << slurp(t / "config.ini");
  ASSERT_TRUE(click_play(program, xdo, server.display(), window));
  ASSERT_TRUE(program.wait_for_output("morvathen: present cadence: ")) << program.output();
  ASSERT_TRUE(send_key_to_window(server.display(), kGameTitle, "F3"));
  ASSERT_TRUE(send_key_to_window(server.display(), kGameTitle, "space", true));
  EXPECT_TRUE(program.wait_for_output("savestate: SAVED slot 0")) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

/* With no gamepad plugged in, the player's source list offers the pad
   input.ini remembers (and nothing else); choosing it shows the pad's own
   column, and forgetting it takes its lines out of the file (the emptied
   [gamepads] section with them). */
TEST_F(LauncherInput, ARememberedPadIsOfferedAndCanBeForgotten) {
  const std::string guid = "030000005e0400008e02000010010000";
  const std::string kept = "[controller]\nenabled = true\n";
  t.write("input.ini", kept + "[gamepads]\n" + guid + " = Couch Pad\n[mapping." + guid + "]\ncross = y\n");
  start();
  click("configure_0");
  click("source_0");
  click("source_pad_0");
  EXPECT_EQ(output_count(program, "zel:item source_pad_1 "), 0u) << "one pad offered";
  ASSERT_NE(marked_item(program, "pad_6").first, -1) << "the chosen pad's column is shown";
  click("forget_pad");
  for (int i = 0; i < 100 && slurp(t / "input.ini").find(guid) != std::string::npos; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string after = slurp(t / "input.ini");
  EXPECT_EQ(after.rfind(kept, 0), 0u) << after;
  EXPECT_EQ(after.find(guid), std::string::npos) << after;
  EXPECT_EQ(after.find("[gamepads]"), std::string::npos) << after;
  close_window_named(server.display(), "PSX - Launcher");
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

/* A remembered pad chosen for the player brings the dead zone input.ini
   keeps for it (none written: 10 %, 3277 of 32767 in the settings the game
   reads, where 50 % stood), and at PLAY the pad the file only names gets a
   section of its own with that dead zone, and its GUID becomes the player's
   device in the settings, so the game opens that pad. */
TEST_F(LauncherInput, AChosenPadsDeadZoneIsPlayedAndItsSectionWrittenAtPlay) {
  const std::string guid = "030000005e0400008e02000010010000";
  const std::string before = "[controller]\nenabled = true\n\n[gamepads]\n" + guid + " = Couch Pad\n";
  t.write("input.ini", before);
  t.write("settings.toml", "[controller]\np1_deadzone = 16384\n");
  start();
  // The pad store brings a file without the stick lines up to date once, as it loads.
  ASSERT_TRUE(file_holds(t / "input.ini", "[mapping]\n")) << slurp(t / "input.ini");
  const std::string loaded = slurp(t / "input.ini");
  click("source_0");
  click("source_pad_0");
  EXPECT_EQ(slurp(t / "input.ini"), loaded) << "nothing written before PLAY";
  ASSERT_TRUE(click_play(program, xdo, server.display(), window));
  ASSERT_FALSE(game_window().empty()) << program.output();
  const std::string pad = "mapping." + guid;
  EXPECT_EQ(file_values(t / "input.ini", {{"controller", "enabled", "true"}, {"gamepads", guid, "Couch Pad"},
                                          {pad, "deadzone", "10"}, {pad, "name_custom", "0"}}),
            "");
  EXPECT_NE(slurp(t / "settings.toml").find("p1_deadzone = 3277\n"), std::string::npos) << slurp(t / "settings.toml");
  EXPECT_NE(slurp(t / "settings.toml").find("p1_device = \"" + guid + "\"\n"), std::string::npos)
      << slurp(t / "settings.toml");
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

/* "Rename Gamepad" stores the name typed in its dialog as the user's own. */
TEST_F(LauncherInput, APadRenamedOnTheControllerPageKeepsTheUsersName) {
  const std::string guid = "030000005e0400008e02000010010000";
  t.write("input.ini", "[gamepads]\n" + guid + " = Couch Pad\n[mapping." + guid + "]\ndeadzone = 25\ncross = y\n");
  start();
  click("configure_0");
  click("source_0");
  click("source_pad_0");
  click("rename_pad");
  click("rename_text");
  press("ctrl+a");
  xdotool(xdo, server.display(), {"type", "--delay", "30", "Sofa"});
  click("rename_ok");
  const std::string pad = "mapping." + guid;
  EXPECT_EQ(file_values(t / "input.ini", {{"gamepads", guid, "Sofa"}, {pad, "deadzone", "25"}, {pad, "cross", "y"},
                                          {pad, "name_custom", "1"}}),
            "");
  close_window_named(server.display(), "PSX - Launcher");
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

/* The controller page's dead-zone slider reaches 50 %, or 100 % while the
   player's value is past 50 (a remembered pad brings its own), and "Save
   Profile" stores its value in the pad's section. The values are typed in
   (Ctrl+click turns the slider into a text field), and the slider keeps
   what is typed within its range. */
TEST_F(LauncherInput, TheDeadZoneSliderSetsThePadsDeadZoneWithinItsRange) {
  const std::string guid = "030000005e0400008e02000010010000";
  const std::string pad = "mapping." + guid;
  t.write("input.ini", "[gamepads]\n" + guid + " = Couch Pad\n[" + pad + "]\ndeadzone = 60\nname_custom = 0\n");
  start();
  click("configure_0");
  click("source_0");
  click("source_pad_0");
  const struct {
    const char *typed, *stored;
  } steps[] = {{"70", "70"}, {"40", "40"}, {"80", "50"}};
  for (const auto &s : steps) {
    SCOPED_TRACE(s.typed);
    xdotool(xdo, server.display(), {"keydown", "ctrl"});
    click("deadzone");
    xdotool(xdo, server.display(), {"keyup", "ctrl"});
    press("ctrl+a");
    xdotool(xdo, server.display(), {"type", "--delay", "30", s.typed});
    press("Return");
    click("save_pad");
    EXPECT_EQ(file_values(t / "input.ini", {{pad, "deadzone", s.stored}, {pad, "name_custom", "0"}}), "");
  }
  close_window_named(server.display(), "PSX - Launcher");
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

/* "New" refuses a name a file has already (that card stays as it was) and
   otherwise writes a whole blank card, assigns it to the slot, and the demo
   saves to it. */
TEST_F(LauncherInput, ANewCardIsCreatedWholeAndTheDemoSavesToIt) {
  const fs::path old_card = t / "old.mcd", fresh = t / "cards" / "fresh.mcd";
  t.write("old.mcd", "an old card's bytes");
  fs::create_directories(t / "cards");
  // The desktop dialog stand-in answers with the path in "answer".
  const fs::path zenity = t / "bin" / "zenity";
  std::ofstream(zenity) << "#!/bin/sh\necho run >> " + (t / "runs").string() + "\ncat " + (t / "answer").string() +
                               "\n";
  chmod(zenity.c_str(), 0755);
  start();
  std::ofstream(t / "answer") << old_card.string() << "\n";
  click("memcard_new_0");
  ASSERT_TRUE(file_holds(t / "runs", "run\n")) << program.output();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(slurp(old_card), "an old card's bytes");
  std::ofstream(t / "answer") << fresh.string() << "\n";
  click("memcard_new_0");
  for (int i = 0; i < 100 && !fs::exists(fresh); i++) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string card = slurp(fresh);
  ASSERT_EQ(card.size(), kCardBytes);
  EXPECT_EQ(card.substr(0, 2), "MC");
  EXPECT_EQ(slurp(old_card), "an old card's bytes");

  ASSERT_TRUE(click_play(program, xdo, server.display(), window));
  ASSERT_TRUE(
      program.wait_for_output("[launcher] memory card 1 " + fresh.string() + ": formatted, 0 of 15 blocks used"))
      << program.output();
  ASSERT_TRUE(program.wait_for_output("tty: demo: memory card has no save yet")) << program.output();
  ASSERT_TRUE(program.wait_for_output("tty: demo: memory card save written and read back, run 1")) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  EXPECT_FALSE(slurp(fresh) == card) << "the demo's save is in the new card\n" << program.output();
}

/* Killed (-9) in the middle of formatting a new card: the launcher's job
   worker is held inside the card's write (its temporary file is a FIFO the
   test reads only the first bytes of) while the window shows the job's
   progress, then the launcher is killed. Nothing is left under the new card's
   name, the slot's old card keeps every byte, and the next launcher still
   has that card in the slot. */
TEST_F(LauncherInput, AKillDuringFormattingLeavesTheOldCardAndNoHalfCard) {
  const fs::path old_card = t / "old.mcd", fresh = t / "cards" / "fresh.mcd", held = t / "cards" / "fresh.mcd.tmp";
  /* A card with one block in use: "MC", then directory frame 1 marked in use (0x51). */
  std::string bytes(kCardBytes, '\0');
  bytes[0] = 'M';
  bytes[1] = 'C';
  bytes[128] = '\x51';
  for (size_t i = 8192; i < kCardBytes; i++) bytes[i] = char(i * 7);
  t.write("old.mcd", bytes);
  t.write("settings.toml", "[memcard]\ncard1 = \"" + old_card.string() + "\"\n");
  const std::string settings = slurp(t / "settings.toml");
  fs::create_directories(t / "cards");
  ASSERT_EQ(mkfifo(held.c_str(), 0644), 0);
  const fs::path zenity = t / "bin" / "zenity";
  std::ofstream(zenity) << "#!/bin/sh\necho " + fresh.string() + "\n";
  chmod(zenity.c_str(), 0755);
  start();
  const int fifo = open(held.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  click("memcard_new_0");
  /* The first bytes of the new card: the launcher is writing it now, and
     waits there for the rest of the card to be taken. */
  char head[2] = {};
  size_t got = 0;
  for (int i = 0; i < 300 && got < sizeof head; i++) {
    pollfd p{fifo, POLLIN, 0};
    if (poll(&p, 1, 100) == 1 && (p.revents & POLLIN)) {
      const ssize_t n = read(fifo, head + got, sizeof head - got);
      if (n > 0) got += size_t(n);
    }
  }
  ASSERT_EQ(got, sizeof head) << program.output();
  EXPECT_EQ(std::string(head, 2), "MC");
  // The card is written on the job worker: the window goes on drawing, its progress with it.
  EXPECT_TRUE(program.wait_for_output("zel:item setup_progress_bar ")) << program.output();
  program.signal(SIGKILL);
  EXPECT_EQ(program.wait_exit(), -1);
  close(fifo);
  fs::remove(held);

  EXPECT_FALSE(fs::exists(fresh)) << "no half card under the new card's name";
  EXPECT_EQ(slurp(old_card), bytes) << "the old card keeps every byte";
  EXPECT_EQ(slurp(t / "settings.toml"), settings);

  Child again;
  ASSERT_TRUE(again.start({(t / "morvathen").string(), "--window-title", kGameTitle, "--disc", DEMO_DISC},
                          marked_env(), t.path(), t / "again.txt"));
  ASSERT_FALSE(wait_for_launcher(again).empty()) << again.output();
  again.signal(SIGTERM);
  EXPECT_EQ(again.wait_exit(), 0) << again.output();
  EXPECT_NE(again.output().find("[launcher] memory card 1 " + old_card.string() + ": formatted, 1 of 15 blocks used\n"),
            std::string::npos)
      << again.output();
  EXPECT_FALSE(fs::exists(fresh));
}

/* Each host shortcut's key captured on the assist-tools page goes to
   config.ini [KeyMap] with PLAY and acts in the game, pressed in turn: the
   rewind strip opens and closes (rewind is on in settings.toml), the game
   runs fast while the fast-forward key is held, the toggle locks and
   unlocks it, and the save-state menu opens and saves. Keys are SDL
   scancodes: F2 59 to F5 62. */
TEST_F(LauncherInput, EachShortcutKeyCapturedOnTheAssistPageActsInTheGame) {
  enum Act { kPressTwice, kHold, kMenu };
  const struct {
    int shortcut;
    const char *keysym;
    int scancode;
    const char *ini;    // config.ini [KeyMap]
    Act act;
    const char *first;  // the game's line once the shortcut acts
    const char *then;   // after the second press or the release
  } rows[] = {
      {0, "F2", 59, "Rewind = F2\n", kPressTwice, "morvathen: rewind strip open (", "morvathen: rewind strip closed\n"},
      {2, "F4", 61, "Turbo = F4\n", kHold, "morvathen: fast forward held\n", "morvathen: fast forward released\n"},
      {3, "F5", 62, "TurboToggle = F5\n", kPressTwice, "morvathen: fast forward locked\n",
       "morvathen: fast forward unlocked\n"},
      {1, "F3", 60, "SaveStateMenu = F3\n", kMenu, nullptr, nullptr},
  };
  t.write("settings.toml", "[video]\nrewind = true\nrewind_interval = 4\n");
  start();
  click("assist_tools");
  for (const auto &row : rows) {
    SCOPED_TRACE(row.keysym);
    click("assist_key_" + std::to_string(row.shortcut));
    press(row.keysym);
    ASSERT_TRUE(program.wait_for_output("[launcher] host shortcut " + std::to_string(row.shortcut) + ": key " +
                                        std::to_string(row.scancode) + "\n"))
        << program.output();
  }
  ASSERT_TRUE(click_play(program, xdo, server.display(), window));
  for (const auto &row : rows) ASSERT_TRUE(file_holds(t / "config.ini", row.ini)) << slurp(t / "config.ini");
  const std::string game = game_window();
  ASSERT_FALSE(game.empty()) << program.output();
  ASSERT_TRUE(program.wait_for_output("morvathen: present cadence: ")) << program.output();
  for (const auto &row : rows) {
    SCOPED_TRACE(row.keysym);
    switch (row.act) {
      case kPressTwice:
        ASSERT_TRUE(send_key_to_window(server.display(), kGameTitle, row.keysym));
        ASSERT_TRUE(program.wait_for_output(row.first)) << program.output();
        ASSERT_TRUE(send_key_to_window(server.display(), kGameTitle, row.keysym));
        ASSERT_TRUE(program.wait_for_output(row.then)) << program.output();
        break;
      case kHold:
        hold_keys(server.display(), game, row.keysym);
        ASSERT_TRUE(program.wait_for_output(row.first)) << program.output();
        ASSERT_TRUE(program.wait_for_output(row.then)) << program.output();
        break;
      case kMenu:
        ASSERT_TRUE(send_key_to_window(server.display(), kGameTitle, row.keysym));
        EXPECT_TRUE(menu_saves()) << program.output();
        break;
    }
  }
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

/* A pad chord captured for a host shortcut (L1 and one more button held
   together: 1000 + the buttons' bits, L1 bit 9) is kept in settings.toml
   and, held on player 1's pad in the game, acts there. The pad is the
   automation script's, chosen as player 1's source (positions at 1100 x 880
   on the controller page: the source list, its third entry); the script
   then starts the capture on the assist-tools page, presses the chord, and
   holds it again through PLAY (a picture taken once it holds it tells the
   test to go on). Rewind is on in settings.toml. */
struct PadShortcut {
  const char *name;
  int shortcut;
  const char *button;  // held with L1
  int chord;
  const char *saved;   // settings.toml [hotkeys]
  const char *acted;   // the game's line; none: the save-state menu opens and saves
};

// The row's name, not its bytes, in the test's listing.
void PrintTo(const PadShortcut &p, std::ostream *os) { *os << p.name; }

class LauncherPadShortcut : public LauncherInput, public testing::WithParamInterface<PadShortcut> {};

TEST_P(LauncherPadShortcut, AChordCapturedInTheLauncherActsInTheGame) {
  const PadShortcut &row = GetParam();
  const std::string chord_down = std::string("padbtn:leftshoulder,1;padbtn:") + row.button + ",1";
  const std::string chord_up = std::string("padbtn:leftshoulder,0;padbtn:") + row.button + ",0";
  const fs::path held = t / "held.png";
  t.write("settings.toml", "[video]\nrewind = true\nrewind_interval = 4\n");
  start("padplug;wait:10;view:controller;wait:5;click:550,284;wait:5;click:550,386;wait:5;view:assist_tools;wait:5"
        ";capassist:" + std::to_string(row.shortcut) + ",1;wait:10;" + chord_down + ";wait:5;" + chord_up +
        ";wait:10;" + chord_down + ";wait:2;shot:" + held.string() + ";wait:1000000");
  ASSERT_TRUE(program.wait_for_output("[launcher] host shortcut " + std::to_string(row.shortcut) + ": pad chord " +
                                      std::to_string(row.chord) + "\n"))
      << program.output();
  for (int i = 0; i < 600 && !fs::exists(held); i++) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(fs::exists(held)) << program.output();
  ASSERT_TRUE(click_play(program, xdo, server.display(), window));
  ASSERT_TRUE(file_holds(t / "settings.toml", row.saved)) << slurp(t / "settings.toml");
  for (const char *key : {"Rewind", "SaveStateMenu", "Turbo"})
    EXPECT_EQ(slurp(t / "config.ini").find(key), std::string::npos) << "an unchanged shortcut key is not written";
  ASSERT_TRUE(program.wait_for_output("morvathen: present cadence: ")) << program.output();
  if (row.acted)
    EXPECT_TRUE(program.wait_for_output(row.acted)) << program.output();
  else
    EXPECT_TRUE(menu_saves()) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

/* Bits: Y 3, L3 7, R3 8, L1 9, R1 10. Held through PLAY, B and X would
   also drive the launcher's pages; Y and the stick clicks do not. */
INSTANTIATE_TEST_SUITE_P(
    EachShortcut, LauncherPadShortcut,
    testing::Values(PadShortcut{"Rewind", 0, "y", 1520, "rewind_pad = 1520\n", "morvathen: rewind strip open ("},
                    PadShortcut{"SaveStates", 1, "rightshoulder", 2536, "save_state_menu_pad = 2536\n", nullptr},
                    PadShortcut{"FastForward", 2, "leftstick", 1640, "fast_forward_pad = 1640\n",
                                "morvathen: fast forward held\n"},
                    PadShortcut{"FastForwardToggle", 3, "rightstick", 1768, "fast_forward_toggle_pad = 1768\n",
                                "morvathen: fast forward locked\n"}),
    [](const testing::TestParamInfo<PadShortcut> &p) { return std::string(p.param.name); });

/* The controller page's keyboard table through keybinds.ini: a key is
   captured for one slot and leaves other controls alone (Up again for Up
   keeps L-Stick Up's Up), a right click clears a slot, Reset to Defaults
   brings the player's default keys back and Save Profile writes the file. */
TEST_F(LauncherInput, TheKeyboardTableRoundTripsThroughKeybindsIni) {
  start();
  click("configure_0");
  const fs::path ini = t / "keybinds.ini";
  click("bind_0_0");
  press("j");
  ASSERT_TRUE(file_holds(ini, "up        = J\n")) << slurp(ini);
  click("bind_0_0");
  press("Up");
  ASSERT_TRUE(file_holds(ini, "up        = Up\n")) << slurp(ini);
  EXPECT_NE(slurp(ini).find("ls_up     = Up\n"), std::string::npos) << slurp(ini);
  click("bind_5_1");  // Circle's alternate takes Cross's X; Cross keeps it
  press("x");
  ASSERT_TRUE(file_holds(ini, "circle    = S, X\n")) << slurp(ini);
  EXPECT_NE(slurp(ini).find("cross     = X\n"), std::string::npos) << slurp(ini);
  click_item(program, xdo, server.display(), window, "bind_4_0", "3");
  ASSERT_TRUE(file_holds(ini, "triangle  = None\n")) << slurp(ini);
  click("binds_reset");
  ASSERT_TRUE(file_holds(ini, "triangle  = A\n")) << slurp(ini);
  EXPECT_NE(slurp(ini).find("circle    = S\n"), std::string::npos) << slurp(ini);
  const size_t wrote = output_count(program, "[Keybinds] Wrote ");
  fs::remove(ini);
  click("save_keys");
  ASSERT_TRUE(file_holds(ini, "[player1]\nup        = Up\n")) << slurp(ini);
  EXPECT_GT(output_count(program, "[Keybinds] Wrote "), wrote);
  close_window_named(server.display(), "PSX - Launcher");
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

/* A gamepad player's Reset to Defaults puts the built-in sources back into
   its pad's own section of input.ini. */
TEST_F(LauncherInput, AGamepadPlayersResetPutsTheBuiltInSourcesInItsPadsSection) {
  start("padplug;wait:10;view:controller;wait:5;click:550,284;wait:5;click:550,386;wait:5;click:917,486;wait:10"
        ";padbtn:guide,1;wait:5;padbtn:guide,0;wait:1000000");
  const std::string pad = "mapping." + plugged_guid();
  const fs::path ini = t / "input.ini";
  ASSERT_EQ(file_values(ini, {{pad, "up", "guide"}, {pad, "deadzone", "10"}, {pad, "name_custom", "0"}}), "");
  click("binds_reset");
  EXPECT_EQ(file_values(ini, {{pad, "up", "dpup"},
                              {pad, "cross", "a"},
                              {pad, "ls_up", "lefty-"},
                              {pad, "select", "back"},
                              {pad, "rs_right", "rightx+"},
                              {pad, "deadzone", "10"},
                              {pad, "name_custom", "0"}}),
            "");
  close_window_named(server.display(), "PSX - Launcher");
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

}  // namespace

// The binding facade with a model of another console profile: a key or pad
// input captured on the controller page lands in that console's own file,
// in its own format, and the page's label follows.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "launcher/launcher_binds.h"
#include "tests/launcher/model/model_fixture.h"

namespace {

std::string slurp(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using FacadeTest = ModelTest;

TEST_F(FacadeTest, EachProfilesInputsGoToItsOwnFile) {
  const struct {
    const char *system, *keys_file, *written_file;
    std::function<void(LauncherModel *)> change;
    std::vector<std::string> lines;
    std::function<void(const LauncherModel *)> labels;
  } cases[] = {
      {"NINTENDO ENTERTAINMENT SYSTEM", "keybinds.ini", "keybinds.ini",
       [](LauncherModel *m) { launcher_binds_set_button_slot(m, 1, 4, 0, 44); },
       {"# NES Controller Keybinds\n", "[player1]\na = Space\n", "[camera]\n"},
       [](const LauncherModel *m) {
         EXPECT_STREQ(m->key_label[0][4], "Space");
         EXPECT_STREQ(m->key_label[1][0], "W") << "player 2's up by default";
       }},
      {"SEGA GENESIS", "settings.ini", "settings.ini",
       [](LauncherModel *m) {
         launcher_binds_set_button_slot(m, 2, 6, 0, 6);
         launcher_binds_set_pad_button(m, 1, 4, 2, 3, -1);
       },
       {"[input.p2]\nkey.Up = 12\n", "\nkey.C = 6\n", "[input.p1]\n", "\npad.A = axis:3:-\n"},
       [](const LauncherModel *m) {
         EXPECT_STREQ(m->key_label[1][6], "C");
         EXPECT_STREQ(m->pad_label[0][4], "righty-");
         EXPECT_STREQ(m->pad_label[0][5], "a") << "B defaults to the pad's button 0";
       }},
      {"GAME BOY", "runtime_prefs.ini", "runtime_prefs.ini",
       [](LauncherModel *m) { launcher_binds_set_button_slot(m, 1, 5, 1, 10); },
       {"keyboard.b.1=key:10\n", "keyboard.up.0=key:82\n"},
       [](const LauncherModel *m) {
         EXPECT_STREQ(m->key2_label[0][5], "G");
         EXPECT_STREQ(m->key_label[0][7], "Backspace");
       }},
      {"NINTENDO 64", "input.cfg", "input.cfg",
       [](LauncherModel *m) {
         launcher_binds_set_button_slot(m, 1, 0, 1, 4);
         launcher_binds_set_pad_button(m, 1, 2, 2, 5, 1);
       },
       {"\nkb.A.0=key:27\nkb.A.1=key:4\n", "\npad.Z.0=axis+:5\npad.Z.1=axis+:5\npad.START.0=button:6\n"},
       [](const LauncherModel *m) {
         EXPECT_STREQ(m->key_label[0][0], "X");
         EXPECT_STREQ(m->key_label[3][0], "X") << "one keyboard map for every player";
         EXPECT_STREQ(m->pad_label[0][2], "RT");
       }},
      {"SUPER NINTENDO", "", "keybinds.ini",
       [](LauncherModel *m) {
         launcher_binds_set_button_slot(m, 2, 4, 0, 44);
         launcher_binds_set_pad_button(m, 1, 5, 1, 3, 0);
       },
       {"[player2]\na       = Space\n"},
       [](const LauncherModel *m) {
         EXPECT_STREQ(m->key_label[1][4], "Space");
         EXPECT_STREQ(m->key_label[0][0], "Up") << "up is the store's index 8";
         EXPECT_STREQ(m->pad_label[0][5], "Y");
         EXPECT_STREQ(m->pad_label[0][0], "D-Pad Up");
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.system);
    PelmoraLauncherCGameInfo gi{};
    gi.title = "Game";
    gi.system_name = c.system;
    PelmoraLauncherCSettings s{};
    init(&s, &gi);
    const std::string keys = *c.keys_file ? (t / c.keys_file).string() : std::string();
    launcher_binds_load(m.get(), (t / "config.ini").c_str(), keys.c_str());
    c.change(m.get());
    const std::string text = slurp(t / c.written_file);
    for (const std::string &line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    c.labels(m.get());
  }
  EXPECT_NE(slurp(t / "config.ini").find(
                "[GamepadMap]\nControls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, Y, Y, X, Lb, Rb\n"),
            std::string::npos)
      << "the SNES pad line: B (position 7) took the pad's button 3, Y";
}

}  // namespace

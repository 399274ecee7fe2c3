// The binding facade's reset and 3D-camera keys for the other console
// profiles: "Reset to Defaults" of the controller view puts a player's
// inputs back in that console's own file, and the NES camera keys land in
// keybinds.ini's [camera] section. Expected lines are the stores' default
// tables written out by hand (SDL scancodes: 27 X, 29 Z, 14 K, 94 Keypad 6).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "launcher/launcher_binds.h"
#include "launcher/launcher_binds_other.h"
#include "tests/launcher/model/model_fixture.h"

namespace {

// Drives the launcher's binding facade against real files in a temporary directory and reads those
// files back as text. The fixture's load() starts a model for one console, a test then changes or
// resets bindings through the facade, and both the file and the labels held in the model are
// checked. Facade calls count players from 1, while the label arrays count from 0. Files are read
// in binary mode so that line endings are compared as written, and a file that cannot be opened
// reads as an empty string.
std::string slurp(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Takes the model m and the temporary directory t from ModelTest.
class BindsReset : public ModelTest {
 protected:
  // Has to run before any facade call in a test. pad_player counts from 1, and 0 leaves all
  // players without a pad; host_bindings set to 1 marks the bindings as managed by the host.
  void load(const char *system, const char *keys_file, int pad_player = 0, int host_bindings = 0) {
    PelmoraLauncherCGameInfo gi{};
    gi.title = "Game";
    gi.system_name = system;
    gi.bindings_host_managed = host_bindings;
    PelmoraLauncherCSettings s{};
    if (pad_player) {
      // The - 1 turns the player number into an array index, so pad_player 1 fills entry 0. The
      // source and the GUID are set together for the same player.
      s.player_source[pad_player - 1] = 2;
      std::snprintf(s.pad_guid[pad_player - 1], sizeof s.pad_guid[0], "03000000aabb");
    }
    init(&s, &gi);
    // An empty name stays an empty path instead of being joined to the directory, which would hand
    // over the directory itself as the key file.
    const std::string keys = *keys_file ? (t / keys_file).string() : std::string();
    launcher_binds_load(m.get(), (t / "config.ini").c_str(), keys.c_str());
  }
};

TEST_F(BindsReset, AResetPutsThePlayersDefaultsBackInItsConsolesFile) {
  // Each case makes one change, so the reset has something to undo. The N64 keyboard case acts on
  // player 2 yet expects kb.A.0 and label row 0, since the names in that file carry no player
  // number. The N64 pad case gives player 1 a pad and expects pad.Z.0 to return from axis+:5 to
  // axis+:4. In the SNES pad case Y then stands twice in Controls: the earlier holder keeps it.
  const struct {
    const char *system, *keys_file, *file;
    int pad_player, player;
    std::function<void(LauncherModel *)> change;
    std::vector<std::string> changed, reset;
    std::function<void(const LauncherModel *)> labels;
  } cases[] = {
      {"SUPER NINTENDO",
       "",
       "keybinds.ini",
       0,
       1,
       [](LauncherModel *m) { launcher_binds_set_button_slot(m, 1, 4, 0, 44); },
       {"[player1]\na       = Space\n"},
       {"[player1]\na       = X\n"},
       [](const LauncherModel *m) { EXPECT_STREQ(m->key_label[0][4], "X"); }},
      {"SUPER NINTENDO",
       "",
       "config.ini",
       0,
       1,
       [](LauncherModel *m) { launcher_binds_set_pad_button(m, 1, 5, 1, 3, 0); },
       {"Controls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, Y, Y, X, Lb, Rb\n"},
       {"Controls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, Rb\n"},
       [](const LauncherModel *m) { EXPECT_STREQ(m->pad_label[0][5], "A"); }},
      {"NINTENDO ENTERTAINMENT SYSTEM",
       "keybinds.ini",
       "keybinds.ini",
       0,
       1,
       [](LauncherModel *m) { launcher_binds_set_button_slot(m, 1, 4, 0, 44); },
       {"[player1]\na = Space\n"},
       {"[player1]\na = Z\n"},
       [](const LauncherModel *m) { EXPECT_STREQ(m->key_label[0][4], "Z"); }},
      {"SEGA GENESIS",
       "settings.ini",
       "settings.ini",
       0,
       1,
       [](LauncherModel *m) { launcher_binds_set_button_slot(m, 1, 6, 0, 44); },
       {"\nkey.C = 44\n"},
       {"\nkey.C = 6\n"},
       [](const LauncherModel *m) { EXPECT_STREQ(m->key_label[0][6], "C"); }},
      {"GAME BOY",
       "runtime_prefs.ini",
       "runtime_prefs.ini",
       0,
       1,
       [](LauncherModel *m) { launcher_binds_set_button_slot(m, 1, 5, 1, 10); },
       {"keyboard.b.1=key:10\n"},
       {"keyboard.b.1=key:14\n"},
       [](const LauncherModel *m) { EXPECT_STREQ(m->key2_label[0][5], "K"); }},
      {"NINTENDO 64",
       "input.cfg",
       "input.cfg",
       0,
       2,
       [](LauncherModel *m) { launcher_binds_set_button_slot(m, 2, 0, 0, 4); },
       {"\nkb.A.0=key:4\n"},
       {"\nkb.A.0=key:27\n"},
       [](const LauncherModel *m) { EXPECT_STREQ(m->key_label[0][0], "X"); }},
      {"NINTENDO 64",
       "input.cfg",
       "input.cfg",
       1,
       1,
       [](LauncherModel *m) { launcher_binds_set_pad_button(m, 1, 2, 2, 5, 1); },
       {"\npad.Z.0=axis+:5\npad.Z.1=axis+:5\n"},
       {"\npad.Z.0=axis+:4\npad.Z.1=axis+:5\n"},
       [](const LauncherModel *m) { EXPECT_STREQ(m->pad_label[0][2], "lefttrigger+"); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.system) + " " + c.file);
    load(c.system, c.keys_file, c.pad_player);
    c.change(m.get());
    // Proves that the change reached the file before the reset runs; otherwise a reset that did
    // nothing could pass on defaults that were there all along. The line breaks inside the
    // expected texts mark whole lines, so key:4 cannot match the start of key:44.
    for (const std::string &line : c.changed) EXPECT_NE(slurp(t / c.file).find(line), std::string::npos) << line;
    launcher_binds_reset_player(m.get(), c.player);
    const std::string text = slurp(t / c.file);
    for (const std::string &line : c.reset) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    c.labels(m.get());
  }
}

// Player 1 first gets a key other than the default. If a reset of player 2 fell through to player
// 1, the line would read key:14 instead of key:10.
TEST_F(BindsReset, PlayersAProfileDoesNotHaveAreIgnored) {
  load("GAME BOY", "runtime_prefs.ini");
  launcher_binds_set_button_slot(m.get(), 1, 5, 1, 10);
  launcher_binds_reset_player(m.get(), 2);
  EXPECT_NE(slurp(t / "runtime_prefs.ini").find("keyboard.b.1=key:10\n"), std::string::npos)
      << "the Game Boy has one player";
}

TEST_F(BindsReset, TheNesCameraKeysLandInTheCameraSection) {
  load("NINTENDO ENTERTAINMENT SYSTEM", "keybinds.ini");
  EXPECT_STREQ(m->camera_key_label[3], "Keypad 6");
  // The steps build on each other in one file, so their order counts. Camera key 3 is look_right;
  // scancode 0 unbinds it and is written as None. Index 12 is one past the last of the twelve
  // camera keys, so that step must leave the None of the step before it. The last step calls the
  // facade's reset directly.
  const struct {
    std::function<void(LauncherModel *)> act;
    const char *line, *label;
  } steps[] = {
      {[](LauncherModel *mm) { launcher_binds_set_camera(mm, 3, 14); }, "\nlook_right = K\n", "K"},
      {[](LauncherModel *mm) { launcher_binds_set_camera(mm, 3, 0); }, "\nlook_right = None\n", "(unbound)"},
      {[](LauncherModel *mm) { launcher_binds_set_camera(mm, 12, 14); }, "\nlook_right = None\n", "(unbound)"},
      {launcher_binds_reset_camera, "\nlook_right = Keypad 6\n", "Keypad 6"},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.line);
    s.act(m.get());
    const std::string text = slurp(t / "keybinds.ini");
    EXPECT_NE(text.find(std::string("[camera]\n")), std::string::npos);
    EXPECT_NE(text.find(s.line), std::string::npos) << text;
    EXPECT_STREQ(m->camera_key_label[3], s.label);
  }
}

/* A host that keeps its own NES bindings: no labels or camera keys are
   read or written, though a reset still writes keybinds.ini. */
TEST_F(BindsReset, AHostWithItsOwnNesBindingsKeepsTheCameraKeys) {
  // Space is not the default for a, so the Z found at the end has to come from the reset.
  t.write("keybinds.ini", "[player1]\na = Space\n");
  load("NINTENDO ENTERTAINMENT SYSTEM", "keybinds.ini", 0, 1);
  // With bindings that are not host managed this label reads "Keypad 6" right after loading; here
  // it stays empty.
  EXPECT_STREQ(m->camera_key_label[3], "");
  launcher_binds_set_camera(m.get(), 3, 14);
  EXPECT_STREQ(m->camera_key_label[3], "");
  EXPECT_EQ(slurp(t / "keybinds.ini").find("look_right = K\n"), std::string::npos);
  launcher_binds_reset_player(m.get(), 1);
  EXPECT_NE(slurp(t / "keybinds.ini").find("[player1]\na = Z\n"), std::string::npos) << slurp(t / "keybinds.ini");
}

}  // namespace

// The binding facade with a model of another console profile: a key or pad
// input captured on the controller page lands in that console's own file,
// in its own format, and the page's label follows.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "launcher/launcher_binds.h"
#include "launcher/launcher_binds_other.h"
#include "tests/launcher/model/model_fixture.h"

namespace {

// Makes binding edits for several consoles through the launcher's facade and checks both places
// where they must show: the console's file on disk and the labels in the model. Each test walks a
// table of system names, calls and expected texts; a row sets up the model, loads the binding
// files, makes its edit and reads the file back at once. Rows share one folder, so a file written
// by one row is still there for checks after the loop. A file that cannot be opened reads as empty
// text.
std::string slurp(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using FacadeTest = ModelTest;

TEST_F(FacadeTest, EachProfilesInputsGoToItsOwnFile) {
  // keys_file is the name given to launcher_binds_load, written_file the one read back after
  // change. Edit calls count players from 1, label arrays from 0. After the player come control,
  // slot and scancode: 1, 4, 0, 44 puts Space in the first slot of player 1's control 4.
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
         // Control 6 is the console's C button and scancode 6 the keyboard's C: the file stores
         // the number, the label shows the key's name.
         launcher_binds_set_button_slot(m, 2, 6, 0, 6);
         // After the player come control, kind, index and direction. Kind 2 is an axis, so 2, 3,
         // -1 becomes axis:3:- in the file and righty- in the label; kind 1, in the SNES row, is a
         // button.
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
         // Slot 1 is the second binding, held apart in key2_label and written with the suffix .1.
         EXPECT_STREQ(m->key2_label[0][5], "G");
         EXPECT_STREQ(m->key_label[0][7], "Backspace");
       }},
      {"NINTENDO 64", "input.cfg", "input.cfg",
       [](LauncherModel *m) {
         launcher_binds_set_button_slot(m, 1, 0, 1, 4);
         // Source and GUID have to be in place before the pad edit: they tie it to this pad's
         // mapping in input.ini, besides the numbered axis in input.cfg.
         m->settings.player_source[0] = 2;
         std::snprintf(m->settings.pad_guid[0], sizeof m->settings.pad_guid[0], "03000000aabb");
         launcher_binds_set_pad_button(m, 1, 2, 2, 5, 1);
       },
       {"\nkb.A.0=key:27\nkb.A.1=key:4\n", "\npad.Z.0=axis+:5\npad.Z.1=axis+:5\npad.START.0=button:6\n"},
       [](const LauncherModel *m) {
         EXPECT_STREQ(m->key_label[0][0], "X");
         EXPECT_STREQ(m->key_label[3][0], "X") << "one keyboard map for every player";
         EXPECT_STREQ(m->pad_label[0][2], "righttrigger+") << "the pad's own source in input.ini";
         EXPECT_STREQ(m->pad_label[1][2], "lefttrigger+") << "a player without that pad keeps the default";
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
    // An empty name joined to t would give the folder's own path, so that case passes an empty
    // string instead.
    const std::string keys = *c.keys_file ? (t / c.keys_file).string() : std::string();
    launcher_binds_load(m.get(), (t / "config.ini").c_str(), keys.c_str());
    c.change(m.get());
    const std::string text = slurp(t / c.written_file);
    for (const std::string &line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    c.labels(m.get());
  }
  // Positions count from 0. The pad's Y also stands at position 8 and stays there: one button may
  // serve two controls.
  EXPECT_NE(slurp(t / "config.ini").find(
                "[GamepadMap]\nControls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, Y, Y, X, Lb, Rb\n"),
            std::string::npos)
      << "the SNES pad line: B (position 7) took the pad's button 3, Y";
  const std::string pads = slurp(t / "input.ini");
  // Comes from the N64 row, which sets neither a dead zone nor a name itself.
  EXPECT_NE(pads.find("[mapping.03000000aabb]\ndeadzone    = 15\nname_custom = 0\n"), std::string::npos) << pads;
  EXPECT_NE(pads.find("\nz           = righttrigger+\n"), std::string::npos) << "the N64 pad's Z: " << pads;
}

/* A gamepad player's pad profile saved, renamed and forgotten on the N64
   (its input.ini beside input.cfg) and the SNES (config.ini's
   "Controller.<GUID>" section). */
TEST_F(FacadeTest, PadProfilesOfTheN64AndTheSnes) {
  // The three calls work on one profile in order: save creates it, rename names it and marks the
  // name custom, forget clears it. The N64 makes a first name from an ellipsis and the GUID's last
  // eight characters, here 11112222; the SNES leaves it empty. Forgetting leaves the SNES keys in
  // the file without values.
  const struct {
    const char *system, *guid, *file;
    void (*save)(LauncherModel *, int);
    void (*rename)(LauncherModel *, int, const char *);
    void (*forget)(LauncherModel *, int);
    std::string saved, renamed, forgotten;
    const char *saved_name;
    int source_after; /* player 1's source once the pad is forgotten */
  } cases[] = {
      {"NINTENDO 64", "0300000011112222", "input.ini", launcher_binds_save_n64_gamepad,
       launcher_binds_rename_n64_gamepad, launcher_binds_delete_n64_gamepad,
       "[gamepads]\n0300000011112222 = Controller \u202611112222\n\n",
       "[mapping.0300000011112222]\ndeadzone    = 25\nname_custom = 1\n", "[mapping]\n", "Controller \u202611112222",
       1},
      {"SUPER NINTENDO", "03000000cafe", "config.ini", launcher_binds_save_snes_gamepad,
       launcher_binds_rename_snes_gamepad, launcher_binds_delete_snes_gamepad,
       "[Controller.03000000cafe]\nControls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, "
       "Rb\nDeadzone = 25\n",
       "\nName = Blue\nNameCustom = 1\n", "Controls = \nDeadzone = \nName = \nNameCustom = 0\n", "", 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.system);
    PelmoraLauncherCGameInfo gi{};
    gi.title = "Game";
    gi.system_name = c.system;
    PelmoraLauncherCSettings s{};
    s.player_source[0] = 2;
    s.deadzone_pct[0] = 25;
    std::snprintf(s.pad_guid[0], sizeof s.pad_guid[0], "%s", c.guid);
    init(&s, &gi);
    launcher_binds_load(m.get(), (t / "config.ini").c_str(), (t / "input.cfg").c_str());
    // Set again after init and the load, so that the save sees source 2 and this GUID whatever
    // those two made of the settings.
    m->settings.player_source[0] = 2;
    std::snprintf(m->settings.pad_guid[0], sizeof m->settings.pad_guid[0], "%s", c.guid);
    // An empty name makes the N64 save build one from the GUID.
    m->pad_name[0][0] = 0;
    c.save(m.get(), 1);
    EXPECT_NE(slurp(t / c.file).find(c.saved), std::string::npos) << slurp(t / c.file);
    EXPECT_STREQ(m->pad_name[0], c.saved_name);
    c.rename(m.get(), 1, "Blue");
    EXPECT_STREQ(m->pad_name[0], "Blue");
    EXPECT_NE(slurp(t / c.file).find(c.renamed), std::string::npos) << slurp(t / c.file);
    c.forget(m.get(), 1);
    EXPECT_NE(slurp(t / c.file).find(c.forgotten), std::string::npos) << slurp(t / c.file);
    EXPECT_EQ(slurp(t / c.file).find(std::string("[mapping.") + c.guid), std::string::npos) << slurp(t / c.file);
    // Forgetting the pad puts an N64 player back to source 1, while an SNES player stays at 2.
    EXPECT_EQ(m->settings.player_source[0], c.source_after);
  }
}

}  // namespace

// The other console profiles' binding stores through their files: each case
// is a file text going in, what the store then holds, one change, and the
// file text that comes out. Expected files are written from the formats
// (SDL scancode names: 4 A, 26 W, 29 Z, 44 Space, 49 "\", 82 Up, 89-98 the
// keypad digits, 86 "Keypad -", 87 "Keypad +", 229 Right Shift).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "launcher/gb_binds.h"
#include "launcher/genesis_binds.h"
#include "launcher/n64_binds.h"
#include "launcher/nes_binds.h"
#include "launcher/snes_gamepad_map.h"
#include "launcher/two_player_keybinds.h"
#include "tests/config/temp_files.h"

namespace {

// Pushes each binding store through a whole round trip: run() writes a starting file, a callback
// loads it, checks values and makes a change, and the resulting file is compared in full. The N64
// test does its own steps and looks for chosen lines, then reloads. Most stores are handed the
// path on each call, but the two-player store gets it at init and is then asked without it, so its
// table has to be reset between cases. A missing file reads as an empty string.
std::string slurp(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Copies at most SNES_GAMEPAD_TOKEN bytes including the terminator, so the target must be that
// large. A null text becomes an empty token, which matters because snes_gamepad_token returns null
// for inputs it has no name for.
void safe_copy_token(char *token, const char *text) {
  std::snprintf(token, SNES_GAMEPAD_TOKEN, "%s", text ? text : "");
}

struct RoundTrip {
  const char *name;
  const char *file_in; /* null: no file */
  // Gets the path of the case's file and does all the store calls; what it leaves on disk is
  // judged afterwards.
  std::function<void(const char *path)> load_check_change;
  // The complete file, so an extra blank line or a lost comment fails the case.
  std::string file_out;
};

void run(const char *file_name, const RoundTrip &c) {
  SCOPED_TRACE(c.name);
  TempDir t;
  const std::string path = (t / file_name).string();
  // With a null text the file is not even created empty, so the store meets a path that does not
  // exist.
  if (c.file_in) t.write(file_name, c.file_in);
  c.load_check_change(path.c_str());
  EXPECT_EQ(slurp(path), c.file_out);
}

// The lines stand in the order of the camera indices, from look_up at 0 to toggle at 11. This
// string must stay above kNesCreated, which copies it while the globals are being initialised from
// top to bottom.
const std::string kNesCamera =
    "look_up = Keypad 8\nlook_down = Keypad 2\nlook_left = Keypad 4\nlook_right = Keypad 6\n"
    "roll_left = Keypad 7\nroll_right = Keypad 9\nzoom_in = Keypad +\nzoom_out = Keypad -\n"
    "sprite_smaller = Keypad 1\nsprite_larger = Keypad 3\nreset = Keypad 5\ntoggle = Keypad 0\n";

// The buttons stand here in file order, which is not the index order of the store: a is the first
// line but index 4, and up is index 0. The doubled backslash is a single one in the file.
const std::string kNesCreated =
    "# NES Controller Keybinds\n# Edit key names to customize. Use SDL key names.\n"
    "# Common keys: Z, X, Tab, Return, Up, Down, Left, Right\n"
    "# A, B, C, ..., W, S, D, K, L, Space, Left Shift, Right Shift\n\n"
    "[player1]\na = Z\nb = X\nselect = \\\nstart = Return\nup = Up\ndown = Down\nleft = Left\nright = Right\n\n"
    "[player2]\na = K\nb = L\nselect = Right Shift\nstart = \\\nup = W\ndown = S\nleft = A\nright = D\n\n"
    "[zapper]\n# Mouse as the Zapper light gun (default on for Zapper games):\n"
    "# left click = trigger, mouse position = aim.  Set false to disable.\nmouse = true\n"
    "# Show a crosshair at the aim point (and hide the OS cursor).\ncrosshair = true\n\n"
    "[camera]\n# Optional Voxel/3D camera keys. Gamepad look defaults to the right stick.\n" +
    kNesCamera +
    "\n# Gamepad bindings (SDL game-controller button names).\n"
    "# Values may list multiple buttons separated by commas, e.g. \"a, b\".\n"
    "# Valid names: a b x y back start guide leftshoulder rightshoulder\n"
    "#   leftstick rightstick dpup dpdown dpleft dpright (use \"none\" to unbind).\n"
    "# deadzone: left-stick threshold 0-32767.  analog: stick also moves the d-pad.\n"
    "# Names are positional (a=bottom, b=right, x=left, y=top on an Xbox pad).\n\n"
    "[gamepad1]\na = a,b\nb = x,y\nselect = back\nstart = start\nup = dpup\ndown = dpdown\nleft = dpleft\n"
    "right = dpright\ndeadzone = 16000\nanalog = true\n\n"
    "[gamepad2]\na = a,b\nb = x,y\nselect = back\nstart = start\nup = dpup\ndown = dpdown\nleft = dpleft\n"
    "right = dpright\ndeadzone = 16000\nanalog = true\n\n";

TEST(BindStores, Nes) {
  const RoundTrip cases[] = {
      {"a missing file is created with every section", nullptr,
       [](const char *p) {
         // Init alone has to create the file, since this case makes no change afterwards.
         zel_nes_binds_init(p);
         EXPECT_EQ(zel_nes_binds_get(p, 0, 4), 29);
         EXPECT_EQ(zel_nes_binds_get(p, 1, 7), 229);
         // Player indices are 0 and 1 here; index 2 reads as 0, the same value as an unbound key.
         EXPECT_EQ(zel_nes_binds_get(p, 2, 0), 0);
         EXPECT_EQ(zel_nes_camera_bind_get(p, 11), 98);
       },
       kNesCreated},
      {"an older file gains the camera keys; YES is true, on is false; a set writes its line",
       "# mine\n[player1]\nA = Space\nup = W\n[zapper]\nmouse = YES\ncrosshair = on\n",
       [](const char *p) {
         zel_nes_binds_init(p);
         // The file spells the button "A", so names match in any case. The line keeps that
         // spelling in the result.
         EXPECT_EQ(zel_nes_binds_get(p, 0, 4), 44);
         EXPECT_EQ(zel_nes_binds_get(p, 0, 0), 26);
         EXPECT_EQ(zel_nes_binds_get(p, 0, 5), 27) << "a button the file does not name keeps its default";
         // Both start at -1, so a getter that leaves one untouched cannot pass for either true or
         // false.
         int mouse = -1, crosshair = -1;
         zel_nes_zapper_get(p, &mouse, &crosshair);
         EXPECT_EQ(mouse, 1);
         EXPECT_EQ(crosshair, 0);
         // Scancode 82 replaces W in the existing up line. The result gains no line for b, which
         // the file never named: missing buttons are served from the defaults but not added.
         zel_nes_binds_set(p, 0, 0, 82);
         // Scancode 0 unbinds look_up and is written as None. The expected text therefore drops
         // the first line of kNesCamera and puts the None line in its place.
         zel_nes_camera_bind_set(p, 0, 0);
       },
       "# mine\n[player1]\nA = Space\nup = Up\n[zapper]\nmouse = YES\ncrosshair = on\n\n[camera]\nlook_up = None\n" +
           kNesCamera.substr(kNesCamera.find('\n') + 1)},
  };
  for (const auto &c : cases) run("keybinds.ini", c);
}

TEST(BindStores, Genesis) {
  // The whole section as one change writes it: twelve keys, then twelve pad lines, both in index
  // order, so index 6 is C.
  const std::string p2 =
      "[input.p2]\nkey.Up = 12\nkey.Down = 14\nkey.Left = 13\nkey.Right = 15\nkey.A = 17\nkey.B = 16\nkey.C = 6\n"
      "key.Start = 229\nkey.X = 24\nkey.Y = 18\nkey.Z = 19\nkey.Mode = 56\n"
      "pad.Up = button:11\npad.Down = button:12\npad.Left = button:13\npad.Right = button:14\npad.A = button:1\n"
      "pad.B = button:0\npad.C = button:2\npad.Start = button:6\npad.X = button:3\npad.Y = button:9\n"
      "pad.Z = button:10\npad.Mode = button:4\n";
  const RoundTrip cases[] = {
      {"another player's section is appended after an empty line; the rest stays",
       "; runner\n[video]\nscale = 3\n\n[input.p1]\nkey.Up = 83\npad.A = axis:3:-\npad.B = none\nother = 1",
       [](const char *p) {
         zel_genesis_binds_init(p);
         EXPECT_EQ(zel_genesis_binds_get_key(p, 0, 0), 83);
         EXPECT_EQ(zel_genesis_binds_get_key(p, 0, 1), 81);
         // 9 is none of the expected results, so each value has to be filled in by the getter.
         int kind = 9, index = 9, dir = 9;
         zel_genesis_binds_get_pad(p, 0, 4, &kind, &index, &dir);
         // axis:3:- is kind 2, index 3 and direction -1, which folds into 200 + 30 - 1 = 229.
         EXPECT_EQ(kind * 100 + index * 10 + dir, 2 * 100 + 3 * 10 - 1);
         zel_genesis_binds_get_pad(p, 0, 5, &kind, &index, &dir);
         // A pad line set to none must override the default, button:0 in the written tables, and
         // read as kind 0.
         EXPECT_EQ(kind, 0);
         // Changing one key of player 2 writes that player's full section, while player 1's
         // incomplete one is not filled up. The input ends without a line break, so the store has
         // to add one before the empty line and the new heading.
         zel_genesis_binds_set_key(p, 1, 6, 6);
       },
       "; runner\n[video]\nscale = 3\n\n[input.p1]\nkey.Up = 83\npad.A = axis:3:-\npad.B = none\nother = 1\n\n" + p2},
      {"a player's own section is rewritten in place, its new lines after its last",
       "[input.p1]\n  key.Up\t= 83\npad.A = axis:3:-\nother = 1\n\n[tail]\nx = 1\n",
       [](const char *p) {
         zel_genesis_binds_init(p);
         // Kind 2, index 1 with direction 7 comes out as axis:1:+, so a positive direction need
         // not be exactly 1. The write also tidies the untouched key.Up line, whose indent and tab
         // are gone in the result, and puts the missing lines before the empty line that precedes
         // [tail].
         zel_genesis_binds_set_pad(p, 0, 5, 2, 1, 7);
       },
       "[input.p1]\nkey.Up = 83\npad.A = axis:3:-\nother = 1\nkey.Down = 81\nkey.Left = 80\nkey.Right = 79\n"
       "key.A = 29\nkey.B = 27\nkey.C = 6\nkey.Start = 40\nkey.X = 4\nkey.Y = 22\nkey.Z = 7\nkey.Mode = 42\n"
       "pad.Up = button:11\npad.Down = button:12\npad.Left = button:13\npad.Right = button:14\npad.B = axis:1:+\n"
       "pad.C = button:2\npad.Start = button:6\npad.X = button:3\npad.Y = button:9\npad.Z = button:10\n"
       "pad.Mode = button:4\n\n[tail]\nx = 1\n"},
  };
  for (const auto &c : cases) run("settings.ini", c);
}

TEST(BindStores, GameBoy) {
  // Indices run up, down, left, right, a, b, start, select, each with slots 0 and 1. Lines already
  // in the file are rewritten where they stand, and the missing ones follow at the end in index
  // order.
  const RoundTrip cases[] = {
      {"a key named twice stays on the customised slot; a set takes the key from its holder",
       "# prefs\nvolume=80\nkeyboard.up.1=key:26\nkeyboard.a.0=key:26\nkeyboard.b.0 = none\n",
       [](const char *p) {
         zel_gb_binds_init(p);
         // Scancode 26 is named for up slot 1 and for a slot 0. The a line keeps it and the up
         // slot reads 0, so one key never drives two buttons.
         EXPECT_EQ(zel_gb_binds_get_slot(p, 4, 0), 26);
         EXPECT_EQ(zel_gb_binds_get_slot(p, 0, 1), 0);
         EXPECT_EQ(zel_gb_binds_get(p, 5), 0);
         EXPECT_EQ(zel_gb_binds_get_slot(p, 7, 1), 229);
         // 82 is the default of up slot 0. Giving it to b takes it from there, which is why the
         // next check reads 0 and the file says keyboard.up.0=none.
         zel_gb_binds_set_slot(p, 5, 0, 82);
         EXPECT_EQ(zel_gb_binds_get(p, 0), 0);
         // 600 lies beyond SDL's 512 scancodes, so it must not reach the file; start slot 1 is
         // expected as none.
         zel_gb_binds_set_slot(p, 6, 1, 600);
       },
       "# prefs\nvolume=80\nkeyboard.up.1=none\nkeyboard.a.0=key:26\nkeyboard.b.0=key:82\n"
       "keyboard.up.0=none\nkeyboard.down.0=key:81\nkeyboard.down.1=key:22\nkeyboard.left.0=key:80\n"
       "keyboard.left.1=key:4\nkeyboard.right.0=key:79\nkeyboard.right.1=key:7\nkeyboard.a.1=key:13\n"
       "keyboard.b.1=key:14\nkeyboard.start.0=key:40\nkeyboard.start.1=none\nkeyboard.select.0=key:42\n"
       "keyboard.select.1=key:229\n"},
  };
  for (const auto &c : cases) run("runtime_prefs.ini", c);
}

const std::string kTwoPlayerHeader =
    "# Controller Keybinds\n# Edit values to customize. Restart the game to apply.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n#\n"
    "# l2/r2/l3/r3 are only used by systems with a deeper button set than\n"
    "# SNES (e.g. PSX L2/R2 shoulders, L3/R3 stick clicks); harmless if unused.\n#\n"
    "# Both players default to the same keys. Only a player whose Input\n"
    "# source is Keyboard reads them, so this is not a conflict unless you\n"
    "# put BOTH players on the keyboard -- rebind one if you do.\n\n";

// Builds one player's section as the store writes it, with names padded to a common column. The
// line order is also the index order of the buttons: a is 0, select 7, up 8 and r3 15. n counts
// from 1, as in the headings.
std::string two_player_block(int n, const char *a, const char *select) {
  return "[player" + std::to_string(n) + "]\na       = " + a +
         "\nb       = Z\nx       = S\ny       = A\nl       = C\nr       = V\nstart   = Return\nselect  = " + select +
         "\nup      = Up\ndown    = Down\nleft    = Left\nright   = Right\nl2      = Q\nr2      = E\n"
         "l3      = None\nr3      = None\n\n";
}

TEST(BindStores, TwoPlayerKeyboard) {
  const RoundTrip cases[] = {
      {"a missing file is written with both players on the defaults", nullptr,
       [](const char *p) {
         // Creating the file prints a message on standard output. Capturing it lets the test check
         // the text and the path, and it has to begin before init.
         testing::internal::CaptureStdout();
         pelmoraui_keybinds_init(p);
         EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Keybinds] Wrote " + std::string(p) + "\n");
       },
       kTwoPlayerHeader + two_player_block(1, "X", "Right Shift") + two_player_block(2, "X", "Right Shift")},
      {"player 2's A in capitals and an alias load; a section in other case is ignored",
       "[player2]\nA = Space\nselect = rshift\n[Player1]\na = Q\n",
       [](const char *p) {
         // The table lives in the store between calls, not in the file. Without these resets,
         // values left by an earlier load could pass for the defaults expected below. They must
         // come before init, or they would wipe what the file sets.
         pelmoraui_keybinds_reset_player(1);
         pelmoraui_keybinds_reset_player(2);
         pelmoraui_keybinds_init(p);
         EXPECT_EQ(pelmoraui_keybinds_get_button(2, 0), 44);
         EXPECT_EQ(pelmoraui_keybinds_get_button(2, 7), 229);
         // 27 is X, the default: the Q under [Player1] was not taken.
         EXPECT_EQ(pelmoraui_keybinds_get_button(1, 0), 27);
         uint8_t keys[512] = {};
         keys[44] = keys[82] = 1;
         // Space and Up are held, which are player 2's a and up. Their indices are 0 and 8, but
         // the mask has bits 3 and 7, so bit positions do not follow the button indices.
         EXPECT_EQ(pelmoraui_keybinds_read_player(keys, 2), (1u << 3) | (1u << 7));
         // Index 15 is r3, the last None in the block, which is why the expected text is patched
         // with rfind; l3 just above it must stay None.
         pelmoraui_keybinds_set_button(1, 15, 4);
         // The save writes a complete file again: the header and both blocks appear although the
         // input held neither, and the [Player1] lines are gone.
         pelmoraui_keybinds_save();
       },
       kTwoPlayerHeader +
           two_player_block(1, "X", "Right Shift").replace(two_player_block(1, "X", "Right Shift").rfind("None"), 4, "A") +
           two_player_block(2, "Space", "Right Shift")},
  };
  for (const auto &c : cases) run("keybinds.ini", c);
}

/* input.cfg is rewritten whole: its lines are checked, and a reload of what
   was written holds the same table. */
TEST(BindStores, N64) {
  TempDir t;
  // Mixes valid lines with ones the store must pass over: blanks around =, a lower-case name, slot
  // 2 and the device "mouse".
  const std::string path = t.write("input.cfg",
                                   "# mine\nkb.A.0=key:4\nkb.A.1=key:5\nkb.B.0 = key:6\nkb.b.0=key:7\n"
                                   "pad.Z.1=joyaxis-:2\nkb.START.0=key:9\nkb.R.2=key:1\nmouse.A.0=key:1\n")
                               .string();
  const char *p = path.c_str();
  zel_n64_binds_init(p);
  // Reads one slot as "kind:value", so a failure shows both. Device 0 is the keyboard and 1 the
  // pad.
  const auto bind = [&](int device, int input, int slot) {
    int kind = 0, value = 0;
    zel_n64_binds_get(p, device, input, slot, &kind, &value);
    return std::to_string(kind) + ":" + std::to_string(value);
  };
  EXPECT_EQ(bind(0, 0, 0), "1:4");
  // Works because the slot 0 line comes first. In the opposite order kb.A.0 would clear the slot
  // that kb.A.1 had just set.
  EXPECT_EQ(bind(0, 0, 1), "1:5");
  EXPECT_EQ(bind(0, 1, 0), "1:29") << "blanks around = skip the line, and so does a lower-case name";
  EXPECT_EQ(bind(0, 3, 0), "1:9");
  EXPECT_EQ(bind(0, 3, 1), "0:-1") << "a slot-0 line clears slot 1 (88 by default)";
  // The file names slot 1 of this input alone, so slot 0 keeps its default, and a slot 1 line
  // clears nothing.
  EXPECT_EQ(bind(1, 2, 0), "3:4");
  EXPECT_EQ(bind(1, 2, 1), "7:2");
  // There is no device 2; asking for it gives the unbound pair.
  EXPECT_EQ(bind(2, 0, 0), "0:-1");
  // Kind 0 with value -1 is how a slot is unbound. Input 10 is C_UP, and this one change makes the
  // store write the whole table.
  zel_n64_binds_set(p, 0, 10, 0, 0, -1);
  const std::string out = slurp(path);
  // The line breaks on both sides pin whole lines, so key:4 does not match key:44. The list mixes
  // lines from the input, the new unbinding and defaults the input never named.
  for (const char *line : {"\nkb.A.0=key:4\n", "\nkb.A.1=key:5\n", "\nkb.C_UP.0=none\n", "\npad.Z.0=axis+:4\n",
                           "\npad.Z.1=joyaxis-:2\n", "\nkb.Z.1=key:44\n", "\npad.STICK_RIGHT.0=axis+:0\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  EXPECT_EQ(out.find("kb.C_UP.1"), std::string::npos) << "an unbound slot 1 is not written";
  EXPECT_NE(out.find("#   field: key:<scancode> | button:<n> | axis+:<n> | axis-:<n> | none\nkb.A.0=key:4\n"),
            std::string::npos)
      << "four comment lines, then the keyboard device from its first input";
  // Loads again from the file just written, so the following checks show that the unbinding is
  // stored as none and not replaced by the default.
  zel_n64_binds_init(p);
  EXPECT_EQ(bind(0, 10, 0), "0:-1") << "the unbinding survives a reload";
  EXPECT_EQ(bind(1, 2, 1), "7:2");
  zel_n64_binds_reset_device(p, 1);
  // Slot 1 goes from the file's joyaxis-:2 back to its default axis+:5.
  EXPECT_EQ(bind(1, 2, 1), "3:5");
  EXPECT_EQ(bind(0, 0, 0), "1:4") << "the keyboard device is kept";
  char label[32];
  // Covers the fallbacks as well: button 11 has a name, while 20 has none and gets the plain
  // "Button". Kinds 5 and 7 are labelled by number.
  const struct {
    int kind, value;
    const char *text;
  } labels[] = {{1, 44, "Space"}, {2, 11, "D-Pad Up"}, {2, 20, "Button"}, {3, 1, "L-Stick Down"},
                {4, 0, "L-Stick Left"}, {5, 3, "Btn 3"}, {7, 2, "Axis 2-"}, {0, -1, "\xE2\x80\x94"}};
  for (const auto &l : labels) {
    zel_n64_binds_label(l.kind, l.value, label, sizeof label);
    EXPECT_STREQ(label, l.text);
  }
}

/* The SNES gamepad lines of config.ini: a player's tokens read over the
   defaults, one control rebound and the line written back in place. */
TEST(BindStores, SnesGamepadMap) {
  const RoundTrip cases[] = {
      {"tokens are trimmed, a comment cut, missing positions keep their defaults",
       "[Video]\nScale=2\n[gamepadmap]\nEnableGamepad1 = true\ncontrols = DpadUp, DpadDown ,  DpadLeft,DpadRight, "
       "Back, Start, A # swapped\n",
       [](const char *p) {
         // One token per position of the Controls line; the store fills it and the test edits it
         // in place.
         SnesGamepadOrder order;
         snes_gamepad_read_config_order(p, 0, order);
         std::string joined;
         for (const auto &token : order) joined += std::string(token) + "|";
         // The line gives seven tokens, so positions 7 to 11 come from the defaults. A shows up
         // twice because the file puts it at 6 and the default has it at 7.
         EXPECT_EQ(joined, "DpadUp|DpadDown|DpadLeft|DpadRight|Back|Start|A|A|Y|X|Lb|Rb|");
         snes_gamepad_read_config_order(p, 1, order);
         EXPECT_STREQ(order[7], "A") << "player 2 has no line: the defaults";
         // The buffer holds player 2's order after the read above. Writing it back without this
         // second read would replace player 1's tokens with the defaults.
         snes_gamepad_read_config_order(p, 0, order);
         // Controls are numbered differently from the positions in the line, so the index has to
         // be translated: control 5 sits at position 7.
         const int position = snes_gamepad_position_of_control(5); /* B */
         ASSERT_EQ(position, 7);
         safe_copy_token(order[position], snes_gamepad_token(2, 5, 1));
         // Rewrites the line in the store's own form: the key becomes "Controls", the spacing is
         // evened out, the trailing comment goes, and the positions missing before are now spelled
         // out.
         EXPECT_EQ(snes_gamepad_write_config_order(p, 0, order), 1);
       },
       "[Video]\nScale=2\n[gamepadmap]\nEnableGamepad1 = true\n"
       "Controls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, A, R2, Y, X, Lb, Rb\n"},
      {"a pad's profile section is found in any case; a key is added to it",
       "[Controller.03000000abcd]\n# c\n  Name =  My Pad \nNameCustom = 1\n[Other]\nx = 1\n",
       [](const char *p) {
         char out[64];
         EXPECT_EQ(snes_profile_get(p, "03000000ABCD", "name", out, sizeof out), 1);
         // Outer blanks are trimmed while the one inside the name stays.
         EXPECT_STREQ(out, "My Pad");
         EXPECT_EQ(snes_profile_get(p, "03000000ABCD", "Deadzone", out, sizeof out), 0);
         // Without a GUID there is no section to look in, so the result is 0, as for a missing
         // key.
         EXPECT_EQ(snes_profile_get(p, "", "Name", out, sizeof out), 0);
         // The new key goes after the last line of the pad's section, before [Other], and the
         // existing lines keep their spacing.
         EXPECT_EQ(snes_profile_set(p, "03000000ABCD", "Deadzone", "15"), 1);
       },
       "[Controller.03000000abcd]\n# c\n  Name =  My Pad \nNameCustom = 1\nDeadzone = 15\n[Other]\nx = 1\n"},
  };
  for (const auto &c : cases) run("config.ini", c);

  // Null and the empty string differ here: null means the input has no token, as for button 15 or
  // axis 1, while kind 0 is a valid "unbound" and gives an empty one. Axis 5 is taken with
  // direction 0, axis 4 with -1 is not.
  const struct {
    int kind, code, direction;
    const char *token;
  } tokens[] = {{1, 11, 0, "DpadUp"}, {1, 9, 0, "Lb"}, {1, 15, 0, nullptr}, {2, 4, -1, nullptr},
                {2, 5, 0, "R2"},      {2, 1, 1, nullptr}, {0, 0, 0, ""}};
  for (const auto &t : tokens) {
    const char *got = snes_gamepad_token(t.kind, t.code, t.direction);
    // Building a std::string from a null pointer is undefined, so null is replaced by a marker on
    // both sides, which also keeps it apart from the empty token.
    EXPECT_EQ(got ? std::string(got) : "(null)", t.token ? std::string(t.token) : "(null)") << t.kind << " " << t.code;
  }
  // Tokens match in any case, as "rb" and "l2" show. An empty one reads "(unbound)", and one
  // without a label of its own, such as "Misc", is shown as it is.
  const struct {
    const char *token, *label;
  } labels[] = {{"Lb", "L1"},      {"rb", "R1"},         {"l2", "L2"},  {"DpadLeft", "D-Pad Left"},
                {"", "(unbound)"}, {"Guide", "Guide"},   {"Misc", "Misc"}};
  for (const auto &l : labels) {
    char out[32];
    snes_gamepad_label(l.token, out, sizeof out);
    EXPECT_STREQ(out, l.label) << l.token;
  }
}

}  // namespace

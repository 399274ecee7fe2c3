// The SNES, N64 and PlayStation gamepad mapping stores through their files:
// each case is a file text going in, what the store then holds, a change,
// and the file text that comes out. Key columns are 11 wide for SNES and N64
// (the longest N64 name, "stick_right"; the SNES names are shorter and get
// the minimum of 11) and 9 for the PlayStation.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "launcher/n64_pad_binds.h"
#include "launcher/psx_pad_binds.h"
#include "launcher/snes_pad_binds.h"
#include "tests/config/temp_files.h"

namespace {

std::string slurp(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One store taken through one file: the callback loads, checks and changes the store by path, and
// the file must then equal `file_out` byte for byte. An empty `file_in` is not the same as null:
// the file exists but has nothing in it.
struct RoundTrip {
  const char *name;
  const char *file_in; /* null: no file */
  std::function<void(const char *path)> load_check_change;
  std::string file_out;
};

void run(const RoundTrip &c) {
  SCOPED_TRACE(c.name);
  TempDir t;
  const std::string path = (t / "input.ini").string();
  if (c.file_in) t.write("input.ini", c.file_in);
  c.load_check_change(path.c_str());
  EXPECT_EQ(slurp(path), c.file_out);
}

// The label functions of the three stores and zel_n64_pad_binds_source share this signature. An
// empty GUID asks for the plain [mapping] section.
std::string label_of(void (*label)(const char *, const char *, int, char *, size_t), const char *path, const char *guid,
                     int control) {
  char out[48];
  label(path, guid, control, out, sizeof out);
  return out;
}

const std::string kSnesSeed =
    "; Morvathen SNES input mapping. A SNES button is active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>],\n"
    "; keyed by SDL joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n\n";

/* A rewrite keeps the header's comment lines but, like every blank line, not its last one. */
std::string rewritten(const std::string &seed) {
  // The first write to a file with no lines of its own above the sections puts the seed in as it
  // stands, blank line included; the next write reads that back and drops the blank line. So cases
  // with one write expect the seed itself, and those with several expect rewritten(seed).
  return seed.substr(0, seed.size() - 1);
}

// The line order is the store's control index: up is 0, select 4, start 5, a 6, l 10 and r 11. The
// numbers passed to label_of and zel_snes_pad_binds_set in the cases are these.
const std::string kSnesMap =
    "up          = dpup\n"
    "down        = dpdown\n"
    "left        = dpleft\n"
    "right       = dpright\n"
    "select      = back\n"
    "start       = start\n"
    "a           = b\n"
    "b           = a\n"
    "x           = y\n"
    "y           = x\n"
    "l           = leftshoulder\n"
    "r           = rightshoulder\n";

// The search text has a space after the l, so it passes over the "left" line and stops at the l
// button's. The + 1 keeps the newline that ends the y line; l and r, the last two lines, are then
// written anew.
const std::string kSnesMapLUnbound =
    kSnesMap.substr(0, kSnesMap.find("\nl ") + 1) + "l           = none\n" + "r           = rightshoulder\n";

const std::string kN64Seed =
    "; Morvathen N64 input mapping. An N64 input is active when its listed source is\n"
    "; pressed. Per-device overrides live in [mapping.<guid>], keyed by SDL\n"
    "; joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "; Keyboard binds are NOT here \xE2\x80\x94 they stay in the runners' own input.cfg.\n\n";

/* The N64 controls with their built-in sources, z and c_down given. */
std::string n64_map(const char *z, const char *c_up, const char *c_down) {
  return std::string(
             "a           = a\n"
             "b           = b\n"
             "z           = ") +
         z +
         "\n"
         "start       = start\n"
         "dpad_up     = dpup\n"
         "dpad_down   = dpdown\n"
         "dpad_left   = dpleft\n"
         "dpad_right  = dpright\n"
         "l           = leftshoulder\n"
         "r           = rightshoulder\n"
         "c_up        = " +
         c_up +
         "\n"
         "c_down      = " +
         c_down +
         "\n"
         "c_left      = rightx-\n"
         "c_right     = rightx+\n"
         "stick_up    = lefty-\n"
         "stick_down  = lefty+\n"
         "stick_left  = leftx-\n"
         "stick_right = leftx+\n";
}

const std::string kPsxSeed =
    "; Morvathen input mapping. PSX buttons are active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>].\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n"
    "[controller]\n"
    "enabled = true\n"
    "device = 0\n"
    "deadzone = 3277\n"
    "\n";

/* The 24 PlayStation lines with `cross` and `triangle` as given. */
std::string psx_map(const std::string &triangle, const std::string &cross) {
  // By line order triangle, the first argument, is control 4 and cross, the second, is control 6.
  return "up        = dpup\ndown      = dpdown\nleft      = dpleft\nright     = dpright\n"
         "triangle  = " + triangle + "\ncircle    = b\ncross     = " + cross + "\nsquare    = x\n"
         "l1        = leftshoulder\nl2        = lefttrigger\nr1        = rightshoulder\nr2        = righttrigger\n"
         "l3        = leftstick\nr3        = rightstick\nstart     = start\nselect    = back\n"
         "ls_up     = lefty-\nls_down   = lefty+\nls_left   = leftx-\nls_right  = leftx+\n"
         "rs_up     = righty-\nrs_down   = righty+\nrs_left   = rightx-\nrs_right  = rightx+\n";
}

TEST(PadBindStores, RoundTrips) {
  const RoundTrip cases[] = {
      {"SNES: a missing file is created with the header and the defaults", nullptr,
       [](const char *p) {
         zel_snes_pad_binds_init(p);
         EXPECT_EQ(label_of(zel_snes_pad_binds_label, p, "", 6), "b");
         EXPECT_EQ(zel_snes_pad_binds_known_count(p), 0);
         EXPECT_EQ(zel_snes_pad_binds_deadzone(p, "03000000abcd"), 10);
       },
       kSnesSeed + "[mapping]\n" + kSnesMap + "\n"},
      {"SNES: up bound to the down default is healed; foreign lines stay above, without blank lines",
       "[Controller]\nenabled = true\n\n; keep me\n[mapping]\nup = DPDOWN\ndown = dpdown\nl = none\n",
       [](const char *p) {
         // Source names are read without regard to case, so DPDOWN makes up and down share one
         // source. Up goes back to dpup; down, being on its own default, keeps dpdown. Keys the
         // section lacks are filled in with their defaults.
         zel_snes_pad_binds_init(p);
         EXPECT_EQ(label_of(zel_snes_pad_binds_label, p, "", 0), "dpup");
         EXPECT_EQ(label_of(zel_snes_pad_binds_label, p, "", 10), "leftshoulder") << "unbound shows the default";
         // "Gamepad" is the placeholder and isn't kept as a name here, so no [gamepads] section
         // appears. The new section starts from the built-in sources, not from [mapping]: its l is
         // leftshoulder although [mapping] has none.
         zel_snes_pad_binds_remember(p, "03000000abcd", "Gamepad", 20);
         EXPECT_EQ(zel_snes_pad_binds_deadzone(p, "03000000abcd"), 20);
       },
       "[Controller]\nenabled = true\n; keep me\n[mapping]\n" + kSnesMapLUnbound + "\n[mapping.03000000abcd]\n" +
           "deadzone    = 20\nname_custom = 0\n" + kSnesMap + "\n"},
      {"SNES: a renamed pad keeps its name when remembered again, and a trigger binds as an axis", "",
       [](const char *p) {
         zel_snes_pad_binds_rename(p, "0300beef", "Left Hand");
         // The rename set name_custom to 1, so "Generic Pad" is ignored. A dead zone of -1 means
         // none given, and the file gets 10.
         zel_snes_pad_binds_remember(p, "0300beef", "Generic Pad", -1);
         // Kind 2 is an axis and the last argument its direction, so control 11, r, becomes
         // "righttrigger+". The expected text is kSnesMap with its last source cut off and this
         // one put in.
         zel_snes_pad_binds_set(p, "0300beef", 11, 2, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
         char name[64];
         zel_snes_pad_binds_name(p, "0300beef", name, sizeof name);
         EXPECT_STREQ(name, "Left Hand");
         EXPECT_EQ(zel_snes_pad_binds_name_is_custom(p, "0300beef"), 1);
         EXPECT_EQ(label_of(zel_snes_pad_binds_label, p, "0300beef", 11), "righttrigger+");
       },
       rewritten(kSnesSeed) + "[gamepads]\n0300beef = Left Hand\n\n[mapping]\n" + kSnesMap +
           "\n[mapping.0300beef]\ndeadzone    = 10\nname_custom = 1\n" +
           kSnesMap.substr(0, kSnesMap.size() - std::string("rightshoulder\n").size()) + "righttrigger+\n\n"},
      {"N64: a pad of [gamepads] with its own section; a list keeps its first source",
       "; user note\n[gamepads]\n0300ABCDEF123456 = My Pad\n\n[mapping.0300ABCDEF123456]\n"
       "deadzone = 30\nname_custom = 1\nz = righttrigger+\nc_up = a, x\n",
       [](const char *p) {
         // The GUID is in capitals in the file but in small letters in the calls and the output:
         // the store lowers it as it reads. Of "a, x" only a is kept, and the x is gone from the
         // file once it is rewritten.
         zel_n64_pad_binds_init(p);
         EXPECT_EQ(label_of(zel_n64_pad_binds_source, p, "0300abcdef123456", 2), "righttrigger+");
         EXPECT_EQ(label_of(zel_n64_pad_binds_source, p, "0300abcdef123456", 10), "a");
         EXPECT_EQ(label_of(zel_n64_pad_binds_source, p, "", 2), "lefttrigger+");
         EXPECT_EQ(zel_n64_pad_binds_deadzone(p, "0300abcdef123456"), 30);
         char guid[40], name[64];
         ASSERT_EQ(zel_n64_pad_binds_known_at(p, 0, guid, sizeof guid, name, sizeof name), 1);
         EXPECT_STREQ(guid, "0300abcdef123456");
         EXPECT_STREQ(name, "My Pad");
         EXPECT_EQ(zel_n64_pad_binds_known_at(p, 1, guid, sizeof guid, name, sizeof name), 0);
         // Kind 1 is a button, so c_down becomes "a", in this pad's section alone.
         zel_n64_pad_binds_set(p, "0300abcdef123456", 11, 1, SDL_CONTROLLER_BUTTON_A, 0);
       },
       "; user note\n[gamepads]\n0300abcdef123456 = My Pad\n\n[mapping]\n" +
           n64_map("lefttrigger+", "righty-", "righty+") +
           "\n[mapping.0300abcdef123456]\ndeadzone    = 30\nname_custom = 1\n" + n64_map("righttrigger+", "a", "a") +
           "\n"},
      {"N64: d-pad up bound to d-pad down's default is healed on load", "[mapping]\ndpad_up = dpdown\n",
       [](const char *p) { zel_n64_pad_binds_init(p); },
       kN64Seed + "[mapping]\n" + n64_map("lefttrigger+", "righty-", "righty+") + "\n"},
      {"N64: a deleted pad frees its slot; the next new pad takes it and is written first",
       "[mapping.aaaa1111]\n[mapping.bbbb2222]\n",
       [](const char *p) {
         // aaaa1111 held the first slot. cccc3333, unknown until the reset, takes it and gets the
         // N64 default dead zone, 15, and the built-in sources. A new pad therefore need not come
         // last, and an index into the list may mean another pad after a delete.
         zel_n64_pad_binds_delete(p, "aaaa1111");
         zel_n64_pad_binds_reset(p, "cccc3333");
         char guid[40], name[64];
         ASSERT_EQ(zel_n64_pad_binds_known_at(p, 0, guid, sizeof guid, name, sizeof name), 1);
         EXPECT_STREQ(guid, "cccc3333");
         // The literal is in two parts because a \x escape takes every hex digit that follows it;
         // the first c of the GUID would otherwise run into \xA6.
         EXPECT_STREQ(name,
                      "Controller \xE2\x80\xA6"
                      "cccc3333");
         EXPECT_EQ(zel_n64_pad_binds_known_count(p), 2);
       },
       rewritten(kN64Seed) + "[mapping]\n" + n64_map("lefttrigger+", "righty-", "righty+") +
           "\n[mapping.cccc3333]\ndeadzone    = 15\nname_custom = 0\n" + n64_map("lefttrigger+", "righty-", "righty+") +
           "\n[mapping.bbbb2222]\ndeadzone    = 15\nname_custom = 0\n" + n64_map("lefttrigger+", "righty-", "righty+") +
           "\n"},
      {"N64: a saved profile stores the name, its flag and the default dead zone", "[mapping]\nz = none\n",
       [](const char *p) {
         // 0 is the custom flag and -1 asks for the default dead zone, 15 here. Unlike the SNES
         // remember call, this one stores "Gamepad" as a name. z gets its built-in source though
         // [mapping] has none.
         zel_n64_pad_binds_save_profile(p, "dddd4444", "Gamepad", 0, -1);
         EXPECT_EQ(zel_n64_pad_binds_name_is_custom(p, "dddd4444"), 0);
       },
       kN64Seed + "[gamepads]\ndddd4444 = Gamepad\n\n[mapping]\n" + n64_map("none", "righty-", "righty+") +
           "\n[mapping.dddd4444]\ndeadzone    = 15\nname_custom = 0\n" + n64_map("lefttrigger+", "righty-", "righty+") +
           "\n"},
      {"PS: a missing file is created with the header and the 24 defaults", nullptr,
       [](const char *p) {
         zel_psx_pad_binds_init(p);
         EXPECT_EQ(label_of(zel_psx_pad_binds_label, p, "", 6), "a");
         EXPECT_EQ(zel_psx_pad_binds_deadzone(p, "03000000abcd"), 10);
       },
       kPsxSeed + "[mapping]\n" + psx_map("y", "a") + "\n"},
      {"PS: a file without the stick lines gains them once as it loads", "[mapping]\ncross = b\n",
       [](const char *p) { zel_psx_pad_binds_init(p); }, kPsxSeed + "[mapping]\n" + psx_map("y", "b") + "\n"},
      {"PS: a list keeps every source up to a comment, as the game reads it; a cleared pad control is unbound",
       "[controller]\nenabled = true\n[mapping]\ncross = A, x ; both\nls_up = lefty-\n",
       [](const char *p) {
         zel_psx_pad_binds_init(p);
         EXPECT_EQ(label_of(zel_psx_pad_binds_label, p, "", 6), "a, x");
         // Kind 0 clears control 4, triangle, which is stored as none. The pad was unknown, so its
         // section is first made from [mapping], "a, x" included. The key name_custom is longer
         // than the 9-wide column and simply runs past it.
         zel_psx_pad_binds_set(p, "03000000abcd", 4, 0, 0, 0);
         EXPECT_EQ(label_of(zel_psx_pad_binds_label, p, "03000000abcd", 4), "(unbound)");
         EXPECT_EQ(label_of(zel_psx_pad_binds_label, p, "03000000abcd", 6), "a, x") << "a new pad starts from [mapping]";
       },
       "[controller]\nenabled = true\n[mapping]\n" + psx_map("y", "a, x") +
           "\n[mapping.03000000abcd]\ndeadzone  = 10\nname_custom = 0\n" + psx_map("none", "a, x") + "\n"},
  };
  for (const RoundTrip &c : cases) run(c);
}

TEST(PadBindStores, SnesControlOrderAndOlderNames) {
  const struct {
    int ui;
    int store;
  } order[] = {{0, 0}, {3, 3}, {4, 6}, {5, 7}, {6, 8}, {7, 9}, {8, 10}, {9, 11}, {10, 5}, {11, 4}, {12, -1}, {-1, -1}};
  // After the d-pad the UI order is a, b, x, y, l, r, start, select, while the store has select
  // and start first: UI 4 is a, store 6, and UI 10 is start, store 5. An index outside 0 to 11
  // gives -1.
  for (const auto &o : order) EXPECT_EQ(zel_snes_pad_binds_index_from_ui(o.ui), o.store) << o.ui;
  const struct {
    const char *older;
    const char *sdl;
  } names[] = {{"LB", "leftshoulder"}, {"DpadUp", "dpup"}, {"r2", "righttrigger"},
               {"l3", "leftstick"},    {"Back", "back"},   {"l4", nullptr},
               {"", nullptr},          {nullptr, nullptr}, {"dpadupdpadupdpadupdpadup", nullptr}};
  // Unknown, empty and null names give null, and so does the overlong one, which begins with a
  // valid name but must not match by it. EXPECT_STREQ takes two null pointers as equal.
  for (const auto &n : names) {
    const char *got = zel_snes_pad_binds_legacy_token(n.older);
    EXPECT_STREQ(got, n.sdl) << (n.older ? n.older : "(null)");
  }
}

TEST(PadBindStores, N64FileBesideTheKeyboardFile) {
  const struct {
    const char *keys;
    const char *out;
  } cases[] = {{"/home/u/n64/input.cfg", "/home/u/n64/input.ini"}, {"input.cfg", "input.ini"}, {"", "input.ini"}};
  for (const auto &c : cases) {
    char out[64];
    // Only the last part of the path is replaced, so input.ini lands in the folder of input.cfg; a
    // name without a folder, or an empty path, gives plain input.ini.
    zel_n64_pad_binds_path(c.keys, out, sizeof out);
    EXPECT_STREQ(out, c.out) << c.keys;
  }
}

}  // namespace

// The other console profiles' binding stores name every line of their own
// sections they cannot use (file, line number, why) and still take the
// good lines around it; lines of sections that belong to others are no
// fault.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "launcher/gb_binds.h"
#include "launcher/genesis_binds.h"
#include "launcher/n64_binds.h"
#include "launcher/nes_binds.h"
#include "launcher/snes_pad_binds.h"
#include "launcher/two_player_keybinds.h"
#include "tests/config/temp_files.h"

namespace {

// Feeds each console profile's binding store a small file that mixes good and bad lines, then
// compares what the store prints on standard error with a hand-written list. A case carries the
// file name and text, the load call, the expected reports and a check on values taken from the
// good lines. The loop runs them in that order and captures standard error around the load alone,
// so nothing the check prints can disturb the comparison.
struct Hostile {
  const char *store, *file, *text;
  std::function<void(const char *path)> load;
  std::vector<std::string> reports;  // the lines of standard error, in order, after "<file>:"
  std::function<void(const char *path)> check;  // the good lines were taken
};

TEST(BindReports, EveryUnusableLineOfTheStoresOwnSectionsIsNamed) {
  const Hostile cases[] = {
      {"two-player keyboard", "keybinds.ini", "[player1]\nup = W\ndown W\nwarp = Q\n[player9]\nup = S\n",
       [](const char *p) { pelmoraui_keybinds_init(p); },
       {"3: no '=', line left as it is: down W", "4: unknown control, line left as it is: warp = Q",
        "5: not [player1] or [player2], line left as it is: [player9]",
        "6: outside a player section, line left as it is: up = S"},
       [](const char *) { EXPECT_EQ(pelmoraui_keybinds_get_button(0, 8), 26); }},
      {"NES", "keybinds.ini",
       "[player1]\nup = W\nturbo = Q\n[zapper]\nmouse = false\nsight = 1\n[camera]\nspin = Keypad 1\n[rumble]\nx = 1\n",
       [](const char *p) { zel_nes_binds_init(p); },
       {"3: unknown control, line left as it is: turbo = Q", "6: not mouse or crosshair, line left as it is: sight = 1",
        "8: unknown camera action, line left as it is: spin = Keypad 1",
        "9: not a player, [zapper] or [camera] section, line left as it is: [rumble]",
        "10: outside a player, [zapper] or [camera] section, line left as it is: x = 1"},
       [](const char *p) {
         EXPECT_EQ(zel_nes_binds_get(p, 0, 0), 26);
         // Starts at the opposite of the expected 0, so the result has to come from the getter.
         int mouse = 1, crosshair = 0;
         zel_nes_zapper_get(p, &mouse, &crosshair);
         EXPECT_EQ(mouse, 0);
       }},
      {"N64", "input.cfg", "kb.A.0=key:4\nkb.A\nkb.Q.0=key:5\ntv.A.0=key:5\nkb.B.3=key:5\nkb.B.0=laser:5\nkb.Z.0=key\n",
       [](const char *p) { zel_n64_binds_init(p); },
       {"2: no '=', line left as it is: kb.A", "3: unknown input, line left as it is: kb.Q.0=key:5",
        "4: unknown device, line left as it is: tv.A.0=key:5", "5: slot not 0 or 1, line left as it is: kb.B.3=key:5",
        "6: unknown kind, line left as it is: kb.B.0=laser:5",
        "7: not none or <kind>:<number>, line left as it is: kb.Z.0=key"},
       [](const char *p) {
         int kind = 0, value = 0;
         zel_n64_binds_get(p, 0, 0, 0, &kind, &value);
         // Folds both results into one number: key:4 is kind 1 and value 4, which gives 1004.
         EXPECT_EQ(kind * 1000 + value, 1004);
       }},
      {"Genesis", "settings.ini", "[video]\nscale\n[input.p1]\nkey.Up = 83\nkey.Warp = 1\nturbo\n",
       [](const char *p) { zel_genesis_binds_init(p); },
       {"5: not key.<button> or pad.<button>, line left as it is: key.Warp = 1", "6: no '=', line left as it is: turbo"},
       [](const char *p) { EXPECT_EQ(zel_genesis_binds_get_key(p, 0, 0), 83); }},
      {"Game Boy", "runtime_prefs.ini", "volume=80\nkeyboard.a.0=key:26\nkeyboard.b.0=Z\n",
       [](const char *p) { zel_gb_binds_init(p); },
       {"3: not key:<scancode> or none, line left as it is: keyboard.b.0=Z"},
       [](const char *p) { EXPECT_EQ(zel_gb_binds_get_slot(p, 4, 0), 26); }},
      {"SNES pads", "snes_input.ini", "[Controller]\nenabled\n[mapping]\nup = dpdown\nwarp = a\nturbo\n",
       [](const char *p) { zel_snes_pad_binds_init(p); },
       {"5: unknown control, line left as it is: warp = a", "6: no '=', line left as it is: turbo"},
       [](const char *) {}},
  };
  for (const Hostile &c : cases) {
    SCOPED_TRACE(c.store);
    // A new directory for each case matters because the two-player and NES cases both use the name
    // keybinds.ini.
    TempDir t;
    const std::string path = t.write(c.file, c.text).string();
    ::testing::internal::CaptureStderr();
    c.load(path.c_str());
    const std::string err = ::testing::internal::GetCapturedStderr();
    std::string want;
    // The path goes in front of each report, so a store that names the wrong file fails too.
    for (const std::string &r : c.reports) want += path + ":" + r + "\n";
    std::string got;
    for (size_t at = 0; at < err.size();) {
      const size_t end = err.find('\n', at), colon = err.find("] ", at);
      // Cuts the store's tag by keeping what follows the first "] " of the line. The colon < end
      // test keeps a line without a tag from borrowing the "] " of a later one; such a line is
      // dropped. Reports may hold "] " themselves, as in "not [player1] or", so the first match is
      // the one to use.
      if (colon != std::string::npos && colon < end) got += err.substr(colon + 2, end - colon - 2) + "\n";
      at = end == std::string::npos ? err.size() : end + 1;
    }
    EXPECT_EQ(got, want) << err;
    c.check(path.c_str());
  }
}

}  // namespace

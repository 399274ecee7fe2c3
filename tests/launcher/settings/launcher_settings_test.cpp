// The cartridge profile's config.ini: which values load, which changes are
// written, and that every other line of the file survives.
#include "launcher/launcher_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/config/temp_files.h"

namespace {

// A game info for the cartridge profile that offers shader, vsync, renderer and rewind but not
// run-ahead. It holds only a pointer to the path, so the text lives in a static string; the next
// call overwrites it, and an earlier result must not be used after that.
PelmoraLauncherCGameInfo snes(const std::string &ini) {
  PelmoraLauncherCGameInfo gi{};
  static std::string path;
  path = ini;
  gi.system_name = "super nintendo";
  gi.config_ini_path = path.c_str();
  gi.shader_offered = gi.vsync_offered = gi.renderer_offered = gi.rewind_offered = 1;
  return gi;
}

// The system name decides, and a null info or one without a name is answered with 0.
TEST(LauncherSettings, OnlyTheCartridgeProfileKeepsConfigIni) {
  PelmoraLauncherCGameInfo gi{};
  EXPECT_EQ(launcher_settings_supported(nullptr), 0);
  EXPECT_EQ(launcher_settings_supported(&gi), 0);
  gi.system_name = "PLAYSTATION";
  EXPECT_EQ(launcher_settings_supported(&gi), 0);
  gi.system_name = "super nintendo";
  EXPECT_EQ(launcher_settings_supported(&gi), 1);
}

// Each case loads one file and looks at one field through a pointer to member. The start value -7
// is none of the expected settings, so a rejected value (Volume = 101, an unknown word, a number
// too large for an int) shows up as a field left alone rather than as a 0.
TEST(LauncherSettings, LoadTable) {
  struct Case {
    const char *ini;
    int PelmoraLauncherCSettings::*field;
    int expected;  // the field starts at -7
  } cases[] = {
      {"[Graphics]\nVSync = false\n", &PelmoraLauncherCSettings::vsync, 2},
      {"[graphics]\nvsync = adaptive # comment\n", &PelmoraLauncherCSettings::vsync, 3},
      {"[Graphics]\nVSync = sometimes\n", &PelmoraLauncherCSettings::vsync, -7},
      {"[Sound]\nVolume = 80 ; loud\n", &PelmoraLauncherCSettings::volume, 80},
      {"[Sound]\nVolume = 101\n", &PelmoraLauncherCSettings::volume, -7},
      {"[Sound]\nVolume = 99999999999999999999\n", &PelmoraLauncherCSettings::volume, -7},
      {"[Sound\nVolume = 30\n", &PelmoraLauncherCSettings::volume, -7},  // no closing bracket
      {"[Sound\nVolume = 30\n[Sound]\nVolume = 40\n", &PelmoraLauncherCSettings::volume, 40},
      {"[Graphics]\nOutputMethod = sdl-software\n", &PelmoraLauncherCSettings::output_method, 1},
      {"[Graphics]\nLinearFiltering = TRUE\n", &PelmoraLauncherCSettings::linear_filter, 1},
      {"[Graphics]\nWindowScale = 9\n", &PelmoraLauncherCSettings::window_scale, -7},
      {"[General]\nRunAhead = 2\n", &PelmoraLauncherCSettings::run_ahead, -7},  // run-ahead not offered
      {"[Rewind]\nInterval = 30\n", &PelmoraLauncherCSettings::rewind_interval, 30},
  };
  for (const Case &c : cases) {
    TempDir t;
    const std::string ini = t.write("config.ini", c.ini).string();
    PelmoraLauncherCGameInfo gi = snes(ini);
    PelmoraLauncherCSettings s{};
    // The dot binds tighter than .*, so this reads as s.*(c.field).
    s.*c.field = -7;
    launcher_settings_load(&s, &gi);
    EXPECT_EQ(s.*c.field, c.expected) << c.ini;
  }
}

// Number and word values end at a comment character ("80 ; loud" loads as 80), but a shader path
// keeps its ';'. The Renderer line of over 3000 characters is skipped as a whole: no cut-off piece
// is stored, and the line after it still loads.
TEST(LauncherSettings, TextsKeepCommentCharactersAndLongLinesAreSkipped) {
  TempDir t;
  const std::string ini =
      t.write("config.ini", "[Graphics]\nShader = /s/crt;v2.glslp\nRenderer = " + std::string(3000, 'x') +
                                "\nWindowScale = 3\n")
          .string();
  PelmoraLauncherCGameInfo gi = snes(ini);
  PelmoraLauncherCSettings s{};
  launcher_settings_load(&s, &gi);
  EXPECT_STREQ(s.shader_path, "/s/crt;v2.glslp");
  EXPECT_STREQ(s.renderer_id, "");
  EXPECT_EQ(s.window_scale, 3);
}

// Saving compares the current settings with the snapshot and writes only the fields that differ,
// so the first call, with equal settings, must leave the file's bytes alone.
TEST(LauncherSettings, SaveWritesOnlyChangesAndKeepsOtherLines) {
  TempDir t;
  const std::string ini = t.write("config.ini", "; mine\n[Graphics]\nVSync = 1\nOther = kept\n[KeyMap]\nTurbo = T\n").string();
  PelmoraLauncherCGameInfo gi = snes(ini);
  PelmoraLauncherCSettings snap{}, cur{};
  snap.vsync = cur.vsync = 1;
  snap.player_source[0] = 1;
  cur = snap;
  launcher_settings_save(&cur, &snap, &gi);
  EXPECT_EQ(read_file(ini), "; mine\n[Graphics]\nVSync = 1\nOther = kept\n[KeyMap]\nTurbo = T\n");  // nothing changed
  // A vsync of 2 is stored as "VSync = 0", the counterpart of "false" loading as 2. The changed
  // player source gives two lines, SourceP1 and EnableGamepad1, each in a section the file did not
  // have.
  cur.vsync = 2;
  cur.player_source[0] = 2;
  // This differs from the empty id in the snapshot, so it would be due for writing; the expected
  // text has no Renderer line.
  std::strcpy(cur.renderer_id, "gl\nx");  // a line feed is never written
  launcher_settings_save(&cur, &snap, &gi);
  EXPECT_EQ(read_file(ini),
            "; mine\n[Graphics]\nVSync = 0\nOther = kept\n[KeyMap]\nTurbo = T\n\n[Controller]\nSourceP1 = 2\n"
            "\n[GamepadMap]\nEnableGamepad1 = true\n");  // new sections after an empty line
}

}  // namespace

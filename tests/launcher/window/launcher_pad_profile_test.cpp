// The controller view of a launcher window opened in this process for the
// SNES and N64 profiles: the pad-profile buttons of a gamepad player save,
// rename and forget the pad's profile in that console's file (the N64's
// input.ini beside input.cfg, the SNES config.ini's "Controller.<GUID>"
// section); a keyboard player's buttons take no click.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/launcher/window/in_process_launcher.h"

namespace {

std::string slurp(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LauncherPadProfile : public InProcessLauncher {
 protected:
  /* Player 1 on `system` with input `source` (2: the pad of `guid`), dead zone 25. */
  void player(const char *system, int source, const char *guid) {
    gi = PelmoraLauncherCGameInfo{};
    gi.system_name = system;
    settings = PelmoraLauncherCSettings{};
    settings.player_source[0] = source;
    settings.deadzone_pct[0] = 25;
    std::snprintf(settings.pad_guid[0], sizeof settings.pad_guid[0], "%s", guid);
  }

  /* A run on the controller view; player 1's source and pad name after it. */
  std::string run(const std::string &script) {
    return InProcessLauncher::run("controller", script, [this](const LauncherModel &m) {
      source_after = m.settings.player_source[0];
      name_after = m.pad_name[0];
    });
  }

  int source_after = -1;
  std::string name_after;
};

TEST_F(LauncherPadProfile, TheButtonsActOnThePadsProfile) {
  const struct {
    const char *name, *system;
    int source;
    const char *file_in; /* the console's pad file before the run; null: none */
    const char *button, *file;
    std::string expected; /* found in the file after the click */
    const char *gone;     /* not in the file after the click; null: no check */
    int source_after;
  } cases[] = {
      {"N64: a pad without a name is saved under its fallback name", "NINTENDO 64", 2, nullptr, "n64_save_profile",
       "input.ini", "[gamepads]\n0300000011112222 = Controller \u202611112222\n\n", nullptr, 2},
      {"N64: the saved pad keeps the player's dead zone", "NINTENDO 64", 2, nullptr, "n64_save_profile", "input.ini",
       "[mapping.0300000011112222]\ndeadzone    = 25\nname_custom = 0\n", nullptr, 2},
      {"N64: a forgotten pad loses its section and its player the pad", "NINTENDO 64", 2,
       "[gamepads]\n0300000011112222 = Blue Pad\n", "n64_delete", "input.ini", "[mapping]\n", "0300000011112222", 1},
      {"SNES: the profile stores the player's GamepadMap line and dead zone", "SUPER NINTENDO", 2, nullptr,
       "snes_save_profile", "config.ini",
       "[Controller.0300000011112222]\nControls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, A, Y, X, "
       "Lb, Rb\nDeadzone = 25\n",
       nullptr, 2},
      {"SNES: a forgotten profile keeps its section with empty values", "SUPER NINTENDO", 2, nullptr, "snes_delete",
       "config.ini", "[Controller.0300000011112222]\nControls = \nName = \nDeadzone = \nNameCustom = 0\n", nullptr, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(t / "input.ini");
    std::filesystem::remove(t / "config.ini");
    if (c.file_in) t.write(c.file, c.file_in);
    player(c.system, c.source, "0300000011112222");
    const auto xy = at(run("wait:1"), c.button);
    ASSERT_GE(xy.first, 0);
    const std::string err = run(click_at(xy));
    EXPECT_TRUE(clicked(err, c.button)) << err;
    const std::string text = slurp(t / c.file);
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    if (c.gone) {
      EXPECT_EQ(text.find(c.gone), std::string::npos) << text;
    }
    EXPECT_EQ(source_after, c.source_after);
  }
}

TEST_F(LauncherPadProfile, RenamingNamesThePadAsTheUsersChoice) {
  player("NINTENDO 64", 2, "0300000011112222");
  const auto rename = at(run("wait:1"), "n64_rename");
  ASSERT_GE(rename.first, 0);
  const std::string opened = run(click_at(rename) + ";wait:3");
  const auto field = at(opened, "rename_text"), ok = at(opened, "rename_ok");
  ASSERT_GE(field.first, 0) << opened;
  ASSERT_GE(ok.first, 0) << opened;
  const std::string err =
      run(click_at(rename) + ";wait:3;" + click_at(field) + ";wait:2;text:Blue;wait:2;" + click_at(ok));
  EXPECT_TRUE(clicked(err, "rename_ok")) << err;
  EXPECT_EQ(name_after, "Blue");
  const std::string text = slurp(t / "input.ini");
  EXPECT_NE(text.find("[gamepads]\n0300000011112222 = Blue\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[mapping.0300000011112222]\ndeadzone    = 15\nname_custom = 1\n"), std::string::npos) << text;
}

/* The buttons of a keyboard player, and of the PlayStation profile, are not there to click. */
TEST_F(LauncherPadProfile, OnlyAGamepadPlayerOfTheseProfilesGetsThem) {
  const struct {
    const char *system;
    int source;
    const char *button;
    bool drawn;
  } cases[] = {
      {"NINTENDO 64", 1, "n64_save_profile", true},
      {"SUPER NINTENDO", 1, "snes_delete", true},
      {"PLAYSTATION", 2, "n64_save_profile", false},
      {"PLAYSTATION", 2, "snes_save_profile", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.system) + " " + c.button);
    std::filesystem::remove(t / "config.ini");
    player(c.system, c.source, "0300000011112222");
    const auto xy = at(run("wait:1"), c.button);
    EXPECT_EQ(xy.first >= 0, c.drawn);
    if (!c.drawn) continue;
    const std::string err = run(click_at(xy));
    EXPECT_FALSE(clicked(err, c.button)) << "a keyboard player's button is greyed out";
    EXPECT_EQ(slurp(t / "config.ini").find("[Controller."), std::string::npos);
  }
}

}  // namespace

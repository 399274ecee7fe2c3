// The settings record against the real files: settings.toml read into the
// record and written back unchanged, and a commit of choices made through the
// model that the program then starts with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "config/settings_table.h"
#include "config/user_setting_values.h"
#include "config/user_settings.h"
#include "frontend/host_osd.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "frontend/psx_launcher_adapter.h"
#include "launcher/launcher_model.h"
#include "tests/display_required.h"
#include "tests/frontend/psx_main/program_fixture.h"

namespace {

TEST(LauncherRoundTrip, SettingsTomlSurvivesTheRecord) {
  TempDir t;
  const fs::path path = t.write("settings.toml",
                                "[video]\nrenderer = \"vulkan\"\ninternal_resolution = \"1440p\"\nwindow_width = 1600\n"
                                "vsync = \"adaptive\"\nfmv_filter = \"sharp\"\nscanlines = true\n"
                                "[bios]\npath = \"/b/SCPH1001.BIN\"\n[memcard]\ndir = \"/cards\"\ncard1 = \"/cards/a.mcd\"\n"
                                "enable2 = false\n[controller]\np1_mode = \"digital\"\n");
  const MorvathenV4::UserSettings before = MorvathenV4::load_user_settings(path);
  ASSERT_FALSE(before.syntax_error);
  PelmoraLauncherCSettings record;
  psx_launcher_settings_from_user(before, t.path(), &record);
  EXPECT_EQ(record.renderer, 2);
  EXPECT_EQ(record.internal_resolution, 1440);
  EXPECT_EQ(record.vsync, 3);
  EXPECT_EQ(record.fmv_filter, 3);
  EXPECT_STREQ(record.bios_path, "/b/SCPH1001.BIN");
  EXPECT_STREQ(record.memcard_path[0], "/cards/a.mcd");
  EXPECT_STREQ(record.memcard_path[1], "/cards/card2.mcd");
  EXPECT_EQ(record.memcard_enabled[1], -1);
  host_volume_set(35);
  psx_launcher_settings_from_user(before, t.path(), &record);
  EXPECT_EQ(record.volume, 35) << "the launcher shows the game's master volume";
  host_volume_set(100);
  MorvathenV4::UserSettings after = MorvathenV4::load_user_settings(path);
  psx_launcher_settings_to_user(record, after);
  ASSERT_TRUE(MorvathenV4::save_user_settings(path, after));
  const MorvathenV4::UserSettings reread = MorvathenV4::load_user_settings(path);
  EXPECT_EQ(reread.renderer.value, 2);
  EXPECT_EQ(reread.internal_resolution.value, 1440);
  EXPECT_EQ(reread.window_width.value, 1600);
  EXPECT_EQ(reread.vsync.value, -1);
  EXPECT_EQ(reread.fmv_filter.value, 2);
  EXPECT_TRUE(reread.scanlines.value);
  EXPECT_EQ(reread.bios_path.value, "/b/SCPH1001.BIN");
  EXPECT_EQ(reread.memcard_dir.value, "/cards");
  EXPECT_EQ(reread.card1_path.value, "/cards/a.mcd");
  EXPECT_FALSE(reread.enable_card2.value);
  EXPECT_EQ(reread.pad_mode[0].value, 2);
}

/* settings.toml keeps five players; the run plays three pads, and players 4
   and 5 go through the launcher's record and back into the file unchanged.
   A deadzone of 16,384 is 50 % (16,384 x 100 / 32,767 = 50.002) and 50 %
   is 16,384 again (16,383.5 rounded away from zero). */
TEST(LauncherRoundTrip, PlayersFourAndFiveGoThroughTheRecordIntoTheFile) {
  TempDir t;
  const fs::path path = t.write("settings.toml",
                                "[controller]\np4_device = \"keyboard\"\np4_mode = \"digital\"\np4_deadzone = 16384\n"
                                "p5_device = \"none\"\np5_mode = \"analog\"\np5_deadzone = 0\n");
  const MorvathenV4::UserSettings before = MorvathenV4::load_user_settings(path);
  ASSERT_FALSE(before.syntax_error);
  PelmoraLauncherCSettings record;
  psx_launcher_settings_from_user(before, t.path(), &record);
  const struct {
    int player;
    int source, mode, percent;
    const char *device;
    int deadzone;
  } cases[] = {{4, 1, 2, 50, "keyboard", 16384}, {5, 0, 1, 0, "none", 0}};
  MorvathenV4::UserSettings after = MorvathenV4::load_user_settings(path);
  psx_launcher_settings_to_user(record, after);
  ASSERT_TRUE(MorvathenV4::save_user_settings(path, after));
  const MorvathenV4::UserSettings reread = MorvathenV4::load_user_settings(path);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.player);
    const size_t p = size_t(c.player - 1);
    EXPECT_EQ(record.player_source[p], c.source);
    EXPECT_EQ(record.pad_mode[p], c.mode);
    EXPECT_EQ(record.deadzone_pct[p], c.percent);
    EXPECT_EQ(reread.device[p].value, c.device);
    EXPECT_EQ(reread.pad_mode[p].value, c.mode);
    EXPECT_EQ(reread.deadzone[p].value, c.deadzone);
  }
}

/* A player's device text gives the launcher's source and chosen pad; the
   source and pad the launcher hands back become the device text the game
   reads (a GUID opens that pad; "gamepad" and the other words any pad). */
TEST(LauncherRoundTrip, ThePadAPlayerChoseIsTheDeviceTheGameReads) {
  const struct {
    const char *before;  // p2_device in settings.toml
    int source;          // read into the record
    const char *guid;
    int set_source;  // what the launcher hands back
    const char *set_guid;
    const char *after;  // p2_device written
  } cases[] = {
      {"keyboard", 1, "", 2, "03000000de280000ff11000001000000", "03000000de280000ff11000001000000"},
      {"none", 0, "", 2, "", "gamepad"},
      {"KEYBOARD", 1, "", 0, "", "none"},
      {"gamepad", 2, "", 2, "0300aa", "0300aa"},
      {"Auto", 2, "", 2, "", "Auto"},
      {" controller ", 2, "", 1, "", "keyboard"},
      {"0300old", 2, "0300old", 2, "0300new", "0300new"},
      {" 0300old ", 2, "0300old", 2, "", "gamepad"},
      {"0300old", 2, "0300old", 2, "0300old", "0300old"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.before);
    TempDir t;
    const fs::path path = t.write("settings.toml", std::string("[controller]\np2_device = \"") + c.before + "\"\n");
    const MorvathenV4::UserSettings user = MorvathenV4::load_user_settings(path);
    ASSERT_FALSE(user.syntax_error);
    PelmoraLauncherCSettings record{};
    psx_launcher_settings_from_user(user, t.path(), &record);
    EXPECT_EQ(record.player_source[1], c.source);
    EXPECT_STREQ(record.pad_guid[1], c.guid);
    record.player_source[1] = c.set_source;
    std::snprintf(record.pad_guid[1], sizeof record.pad_guid[1], "%s", c.set_guid);
    MorvathenV4::UserSettings after = MorvathenV4::load_user_settings(path);
    psx_launcher_settings_to_user(record, after);
    ASSERT_TRUE(MorvathenV4::save_user_settings(path, after));
    EXPECT_NE(read_file(path).find(std::string("p2_device = \"") + c.after + "\"\n"), std::string::npos)
        << read_file(path);
  }
}

/* Without Vulkan the list has two renderers and its note says why, in the words the start-up log uses. */
TEST(LauncherRoundTrip, TheRendererListSaysWhyVulkanIsMissing) {
  for (const int vulkan : {0, 1}) {
    PelmoraLauncherCGameInfo gi{};
    ae_fill_psx_launcher_game_info(&gi, "T", "NTSC-U", 1, vulkan, 0, 0, 1, nullptr, 0, 0);
    EXPECT_EQ(gi.renderer_count, vulkan ? 3 : 2);
    if (vulkan) {
      EXPECT_EQ(gi.renderer_note, nullptr);
    } else {
      ASSERT_NE(gi.renderer_note, nullptr);
      EXPECT_STREQ(gi.renderer_note, "Vulkan: this game does not offer Vulkan, so a Vulkan request runs on OpenGL.");
    }
  }
}

TEST(LauncherRoundTrip, ABrokenSettingsFileIsNotOverwritten) {
  TempDir t;
  const fs::path path = t.write("settings.toml", "[video\n");
  launcher_set_exe_dir(t.path().c_str());
  static LauncherModel m;
  PelmoraLauncherCGameInfo gi{};
  gi.system_name = "PLAYSTATION";
  const fs::path cwd = fs::current_path();
  fs::current_path(t.path());
  launcher_model_init(&m, nullptr, &gi, nullptr);
  std::string error;
  EXPECT_FALSE(psx_launcher_write_back(&m, path, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(read_file(path), "[video\n");
  launcher_model_shutdown(&m);
  fs::current_path(cwd);
  launcher_set_exe_dir(nullptr);
}

// Choices made through the model reach the next run of the program.
TEST_F(Program, ACommitIsWhatTheProgramStartsWith) {
  const fs::path cwd = fs::current_path();
  fs::current_path(t.path());
  g_lnch.argv0 = (t / "morvathen").string();
  g_lnch.can_regen = 0;
  g_lnch.expected_serial.clear();
  launcher_set_exe_dir(t.path().c_str());
  psx_ir_build_list(0, 1, 240);
  static PelmoraLauncherCGameInfo gi;
  gi = PelmoraLauncherCGameInfo{};
  ae_fill_psx_launcher_game_info(&gi, "Cinder Hollow", "NTSC-U", 1, 1, 0, 0, 1, nullptr, 0, 0);
  t.write("settings.toml", "[bios]\npath = \"/old/SCPH1001.BIN\"\n");
  t.write("bios.cfg", "/old/SCPH1001.BIN\n");
  PelmoraLauncherCSettings record;
  psx_launcher_settings_from_user(MorvathenV4::load_user_settings(t / "settings.toml"), t.path(), &record);
  static LauncherModel m;
  launcher_model_init(&m, &record, &gi, DEMO_DISC);
  ASSERT_EQ(launcher_model_wait_verdict(&m, 60000), 1);
  EXPECT_EQ(m.disc_verdict, 1) << m.disc_message;
  launcher_model_set_renderer(&m, 1);
  launcher_model_set_internal_resolution(&m, 720);
  EXPECT_EQ(launcher_model_toggle_geometry_correction(&m), 1);
  const fs::path cards = t / "picked cards";
  launcher_model_set_memcard_path(&m, 0, (cards / "card1.mcd").c_str());
  launcher_model_set_memcard_path(&m, 1, (cards / "card2.mcd").c_str());
  // This build runs its bundled BIOS only: a file pick is refused, the open BIOS chosen.
  launcher_model_request_bios_path(&m, SHIPPED_BIOS);
  EXPECT_EQ(m.bios_rejected, 1);
  EXPECT_STREQ(m.settings.bios_path, "/old/SCPH1001.BIN");
  EXPECT_NE(std::string(m.bios_message).find("bundled OpenBIOS only"), std::string::npos) << m.bios_message;
  launcher_model_request_bios_path(&m, "");
  EXPECT_STREQ(m.settings.bios_path, "");
  EXPECT_EQ(launcher_model_can_launch(&m), 1);
  std::string error;
  ASSERT_TRUE(psx_launcher_write_back(&m, t / "settings.toml", &error)) << error;
  launcher_model_shutdown(&m);
  fs::current_path(cwd);
  launcher_set_exe_dir(nullptr);
  EXPECT_FALSE(fs::exists(t / "bios.cfg"));
  EXPECT_EQ(read_file(t / "settings.toml").find("[bios]"), std::string::npos);
  EXPECT_EQ(read_file(t / "disc.cfg"), std::string(DEMO_DISC) + "\n");

  const Outcome r = run({});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.says("morvathen: renderer backend requested: opengl\n")) << r.output;
  EXPECT_TRUE(r.says("morvathen: internal resolution 720p")) << r.output;
  EXPECT_TRUE(r.says("morvathen: geometry correction on, perspective texturing off")) << r.output;
  EXPECT_TRUE(r.says("morvathen: BIOS " + (t / "bios" / "OpenBIOS.BIN").string() + " (OPENBIOS)")) << r.output;
  EXPECT_EQ(size_of(cards / "card1.mcd"), 131072u);
  EXPECT_FALSE(fs::exists(t / "card1.mcd"));
}

// Cards inside the install are written relative to it: a copy of the
// install's folder uses its own cards, and a card outside stays absolute.
TEST_F(Program, ACopiedInstallUsesItsOwnCards) {
  const fs::path cwd = fs::current_path();
  fs::current_path(t.path());
  g_lnch.argv0 = (t / "morvathen").string();
  launcher_set_exe_dir(t.path().c_str());
  static PelmoraLauncherCGameInfo gi;
  gi = PelmoraLauncherCGameInfo{};
  ae_fill_psx_launcher_game_info(&gi, "Cinder Hollow", "NTSC-U", 1, 1, 0, 0, 1, nullptr, 0, 0);
  t.write("settings.toml", "");
  PelmoraLauncherCSettings record;
  psx_launcher_settings_from_user(MorvathenV4::load_user_settings(t / "settings.toml"), t.path(), &record);
  EXPECT_STREQ(record.memcard_path[0], (t / "card1.mcd").c_str());
  static LauncherModel m;
  launcher_model_init(&m, &record, &gi, DEMO_DISC);
  const fs::path outside = t / ".." / (t.path().filename().string() + "-cards") / "card2.mcd";
  launcher_model_set_memcard_path(&m, 1, outside.c_str());
  std::string error;
  ASSERT_TRUE(psx_launcher_write_back(&m, t / "settings.toml", &error)) << error;
  launcher_model_shutdown(&m);
  fs::current_path(cwd);
  launcher_set_exe_dir(nullptr);
  const MorvathenV4::UserSettings saved = MorvathenV4::load_user_settings(t / "settings.toml");
  EXPECT_EQ(saved.memcard_dir.value, fs::path("."));
  EXPECT_EQ(saved.card1_path.value, fs::path("card1.mcd"));
  EXPECT_EQ(saved.card2_path.value, outside);

  const fs::path moved = t.path().string() + "-moved";
  int status = -1;
  const std::string copy = command_output("cp -a " + quoted(t.path().string()) + " " + quoted(moved.string()), &status);
  ASSERT_EQ(status, 0) << copy;
  const std::string out = command_output("cd / && timeout 120 " + quoted((moved / "morvathen").string()) +
                                             " --headless --disc " + quoted(DEMO_DISC) + " 2>&1",
                                         &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(size_of(moved / "card1.mcd"), 131072u) << out;
  EXPECT_FALSE(fs::exists(t / "card1.mcd"));
  PelmoraLauncherCSettings again;
  psx_launcher_settings_from_user(MorvathenV4::load_user_settings(moved / "settings.toml"), moved, &again);
  EXPECT_STREQ(again.memcard_path[0], (moved / "card1.mcd").c_str());
  EXPECT_STREQ(again.memcard_path[1], outside.c_str());
  std::error_code ec;
  fs::remove_all(moved, ec);
  fs::remove_all(outside.parent_path(), ec);
}

}  // namespace

namespace {

// With a display the launcher's records and model are filled from the real
// start-up state (logged when it closes); a scripted PLAY starts the game.
/* A settings.toml without a renderer opens the launcher on OpenGL, its
   label whole, and PLAY writes it back as "opengl". */
// settings.toml kept in the user's state folder (a read-only install):
// cards inside the install are still written relative to the install,
// which is what the program resolves them against.
TEST(LauncherRoundTrip, SettingsElsewhereKeepCardsRelativeToTheInstall) {
  TempDir t;
  const fs::path install = t / "bin", state = t / "state";
  fs::create_directories(install);
  fs::create_directories(state);
  static PelmoraLauncherCGameInfo gi;
  gi = PelmoraLauncherCGameInfo{};
  ae_fill_psx_launcher_game_info(&gi, "Cinder Hollow", "NTSC-U", 1, 1, 0, 0, 1, nullptr, 0, 0);
  PelmoraLauncherCSettings record;
  psx_launcher_settings_from_user(MorvathenV4::UserSettings{}, install, &record);
  static LauncherModel m;
  launcher_model_init(&m, &record, &gi, DEMO_DISC);
  std::string error;
  ASSERT_TRUE(psx_launcher_write_back(&m, state / "settings.toml", &error, install)) << error;
  launcher_model_shutdown(&m);
  const MorvathenV4::UserSettings saved = MorvathenV4::load_user_settings(state / "settings.toml");
  EXPECT_EQ(saved.card1_path.value, fs::path("card1.mcd"));
  PelmoraLauncherCSettings again;
  psx_launcher_settings_from_user(saved, install, &again);
  EXPECT_STREQ(again.memcard_path[0], (install / "card1.mcd").c_str());
}

TEST(LauncherRoundTrip, TheLauncherPreselectsTheDefaultRenderer) {
  PelmoraLauncherCGameInfo gi{};
  ae_fill_psx_launcher_game_info(&gi, "T", "NTSC-U", 1, 1, 0, 0, 1, nullptr, 0, 0);
  TempDir t;
  PelmoraLauncherCSettings record;
  psx_launcher_settings_from_user(MorvathenV4::UserSettings{}, t.path(), &record);
  LauncherModel m;
  launcher_model_init(&m, &record, &gi, nullptr);
  EXPECT_STREQ(launcher_model_renderer_label(&m), "OpenGL (Recommended)");
  MorvathenV4::UserSettings written;
  psx_launcher_settings_to_user(m.settings, written);
  launcher_model_shutdown(&m);
  const fs::path path = t.path() / "settings.toml";
  ASSERT_TRUE(MorvathenV4::save_user_settings(path, written));
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("renderer          = \"opengl\"\n"), std::string::npos) << text;
}

TEST_F(Program, LauncherFillsTheModelThenTheGameStarts) {
  MORV_NEEDS_DISPLAY(std::getenv("DISPLAY") ? nullptr : "needs a display (DISPLAY is unset)");
  const Outcome r = run_in(t.path(),
                           "-u PSX_NO_LAUNCHER DUNMERE_TOOLCHAIN_SKIP_UPDATE=1 LIBGL_ALWAYS_SOFTWARE=1 "
                           "SDL_AUDIODRIVER=dummy ZOZ_TEST_HIDDEN=1 'ZOZ_SCRIPT=wait:2;click:977,825;wait:5'",
                           {}, {"--time-limit", "60"});  // the demo ends by itself well before
  EXPECT_TRUE(r.says("[launcher] disc CinderHollow.cue: ")) << r.output;
  EXPECT_TRUE(r.says(", verdict 1 ")) << r.output;
  EXPECT_TRUE(r.says("[launcher] BIOS (OpenBIOS): usable, Using bundled OpenBIOS.\n")) << r.output;
  EXPECT_TRUE(r.says("[launcher] memory card 1 ")) << r.output;
  EXPECT_TRUE(r.says("Play allowed")) << r.output;
  EXPECT_FALSE(r.says("morvathen: launcher closed")) << r.output;
  EXPECT_TRUE(r.says("tty: demo: Cinder Hollow demo starting")) << r.output;
}

/* The defaults that "Restore Defaults" puts back: the display, controller
   and launcher choices of a settings.toml without them (OpenGL, native
   resolution, cards and pad modes as shipped, the launcher shown), while the
   BIOS, the memory cards, the disc and the player's name stay as chosen. */
TEST(LauncherRoundTrip, DefaultsResetChoicesAndKeepTheMedia) {
  TempDir t;
  const fs::path path = t.write("settings.toml",
                                "[video]\nrenderer = \"vulkan\"\ninternal_resolution = \"1440p\"\nscanlines = true\n"
                                "[bios]\npath = \"/b/SCPH1001.BIN\"\n[memcard]\ncard1 = \"/cards/a.mcd\"\nenable2 = false\n"
                                "[controller]\np1_mode = \"digital\"\n[launcher]\nskip_launcher = true\n");
  PelmoraLauncherCSettings current, defaults, shipped;
  psx_launcher_settings_from_user(MorvathenV4::load_user_settings(path), t.path(), &current);
  current.disc_number = 2;
  std::snprintf(current.player_name, sizeof current.player_name, "%s", "Ash");
  psx_launcher_defaults_for(current, t.path(), &defaults);
  psx_launcher_settings_from_user(MorvathenV4::UserSettings{}, t.path(), &shipped);
  EXPECT_EQ(defaults.renderer, shipped.renderer);
  EXPECT_NE(defaults.renderer, current.renderer);
  EXPECT_EQ(defaults.internal_resolution, 1);
  EXPECT_EQ(defaults.scanlines, 0);
  EXPECT_EQ(defaults.pad_mode[0], shipped.pad_mode[0]);
  EXPECT_EQ(defaults.skip_launcher, 0);
  EXPECT_STREQ(defaults.bios_path, "/b/SCPH1001.BIN");
  EXPECT_STREQ(defaults.memcard_path[0], "/cards/a.mcd");
  EXPECT_EQ(defaults.memcard_enabled[1], -1);
  EXPECT_EQ(defaults.disc_number, 2);
  EXPECT_STREQ(defaults.player_name, "Ash");
}

// Settings files that are no regular file: a FIFO (whose open would block)
// and a link to /dev/zero (whose read would never end) for the binding and
// moderation files, a folder for config.ini. The launcher reports each,
// opens, closes in order, and leaves every one as it was.
TEST_F(Program, TheLauncherStartsPastSettingsFilesThatAreNoRegularFiles) {
  MORV_NEEDS_DISPLAY(std::getenv("DISPLAY") ? nullptr : "needs a display (DISPLAY is unset)");
  ASSERT_EQ(::mkfifo((t / "keybinds.ini").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((t / "moderation.ini").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", t / "input.ini");
  fs::create_directory(t / "config.ini");
  const Outcome r = run_in(t.path(),
                           "-u PSX_NO_LAUNCHER DUNMERE_TOOLCHAIN_SKIP_UPDATE=1 LIBGL_ALWAYS_SOFTWARE=1 "
                           "SDL_AUDIODRIVER=dummy ZOZ_TEST_HIDDEN=1 'ZOZ_SCRIPT=wait:1;quit' timeout 120",
                           {}, {});
  EXPECT_EQ(r.status, 0) << r.output;  // 124 had the time-out ended it
  const auto said = [&](const std::string &tag, const std::string &file, const std::string &why) {
    return r.says("[" + tag + "] cannot read " + (t / file).string() + ": " + why + "\n");
  };
  EXPECT_TRUE(said("Keybinds", "keybinds.ini", "it is not a regular file")) << r.output;
  EXPECT_TRUE(said("Moderation", "moderation.ini", "it is not a regular file")) << r.output;
  EXPECT_TRUE(said("pad_binds", "input.ini", "it is not a regular file")) << r.output;
  EXPECT_TRUE(said("KeyMap", "config.ini", "it is a directory")) << r.output;
  EXPECT_TRUE(r.says("Play allowed")) << r.output;
  EXPECT_FALSE(r.says("[Keybinds] Loaded")) << r.output;
  EXPECT_EQ(fs::symlink_status(t / "keybinds.ini").type(), fs::file_type::fifo);
  EXPECT_EQ(fs::symlink_status(t / "moderation.ini").type(), fs::file_type::fifo);
  EXPECT_EQ(fs::symlink_status(t / "input.ini").type(), fs::file_type::symlink);
  EXPECT_EQ(fs::symlink_status(t / "config.ini").type(), fs::file_type::directory);
}

}  // namespace

namespace {

const PelmoraLauncherCTableSetting *table_entry(const PelmoraLauncherCSettings &s, const char *key) {
  for (int i = 0; i < s.table_count; i++)
    if (std::string(s.table[i].key) == key) return &s.table[i];
  return nullptr;
}

/* Each [video] value of settings.toml reaches its record field by the
   table row's type (words by their place, fractions in percent, the record's
   own codes where it counts otherwise) and comes back as the file writes it;
   an absent key takes the row's default. */
TEST(LauncherRoundTrip, VideoFieldsFollowTheTableRows) {
  const struct {
    const char *file;     // [video] line, "" for none
    int PelmoraLauncherCSettings::*field;
    int record;           // the record's value
    const char *written;  // the line written back
  } rows[] = {
      {"renderer = \"software\"", &PelmoraLauncherCSettings::renderer, 0, "renderer          = \"software\""},
      {"", &PelmoraLauncherCSettings::renderer, 1, "renderer          = \"opengl\""},
      {"vsync = \"off\"", &PelmoraLauncherCSettings::vsync, 2, "vsync             = \"immediate\""},  // the writer's word for 0
      {"vsync = \"adaptive\"", &PelmoraLauncherCSettings::vsync, 3, "vsync             = \"adaptive\""},
      {"fmv_filter = \"bilinear\"", &PelmoraLauncherCSettings::fmv_filter, 2, "fmv_filter        = \"bilinear\""},
      {"", &PelmoraLauncherCSettings::fmv_filter, 1, "fmv_filter        = \"nearest\""},
      {"antialiasing = false", &PelmoraLauncherCSettings::antialiasing, 0, "antialiasing      = false"},
      {"", &PelmoraLauncherCSettings::antialiasing, 4, "antialiasing      = true"},
      {"crt_filter = \"composite\"", &PelmoraLauncherCSettings::screen_kind, 2, "crt_filter        = \"composite\""},
      {"scanline_strength = 0.25", &PelmoraLauncherCSettings::scanline_strength_pct, 25, "scanline_strength = 0.25"},
      {"rewind_depth = 120", &PelmoraLauncherCSettings::rewind_depth, 100, "rewind_depth      = 100"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.file);
    TempDir t;
    const fs::path path = t.write("settings.toml", std::string("[video]\n") + r.file + "\n");
    PelmoraLauncherCSettings record;
    psx_launcher_settings_from_user(MorvathenV4::load_user_settings(path), t.path(), &record);
    EXPECT_EQ(record.*r.field, r.record);
    MorvathenV4::UserSettings after = MorvathenV4::load_user_settings(path);
    psx_launcher_settings_to_user(record, after);
    const std::string text = MorvathenV4::format_user_settings(after);
    EXPECT_NE(text.find(std::string(r.written) + "\n"), std::string::npos) << text;
  }
}

/* A [video] setting the record has no field for travels in its table by
   key: the launcher's change is written, an untouched one leaves the file
   as it was. */
TEST(LauncherRoundTrip, TableSettingsAreWrittenWhenChanged) {
  TempDir t;
  const fs::path path = t.write("settings.toml", "[video]\nfast_boot = true\n");
  PelmoraLauncherCSettings record;
  psx_launcher_settings_from_user(MorvathenV4::load_user_settings(path), t.path(), &record);
  const PelmoraLauncherCTableSetting *low = table_entry(record, "video.low_latency_input");
  const PelmoraLauncherCTableSetting *fast = table_entry(record, "video.fast_boot");
  ASSERT_NE(low, nullptr);
  ASSERT_NE(fast, nullptr);
  EXPECT_EQ(low->kind, LAUNCHER_TABLE_SWITCH);
  EXPECT_EQ(low->value, 1) << "the row's default";
  EXPECT_EQ(fast->value, 1);
  EXPECT_EQ(table_entry(record, "video.renderer"), nullptr) << "the record has a field for it";

  MorvathenV4::UserSettings untouched = MorvathenV4::load_user_settings(path);
  psx_launcher_settings_to_user(record, untouched);
  EXPECT_FALSE(untouched.low_latency_input.present);
  EXPECT_TRUE(untouched.fast_boot.value);

  record.table[low - record.table].value = 0;
  MorvathenV4::UserSettings changed = MorvathenV4::load_user_settings(path);
  psx_launcher_settings_to_user(record, changed);
  ASSERT_TRUE(changed.low_latency_input.present);
  EXPECT_FALSE(changed.low_latency_input.value);
}

using MorvathenV4::UserSettingValue;

bool same(const UserSettingValue &a, const UserSettingValue &b) {
  return a.present == b.present && a.integer == b.integer && a.number == b.number && a.text == b.text;
}

std::string shown(const UserSettingValue &v) {
  if (!v.present) return "(absent)";
  return v.text.empty() ? std::to_string(v.integer) + "/" + std::to_string(v.number) : v.text;
}

/* Values other than the row's default in the row's own terms, one per try:
   the switch flipped, each other word, the numbers the range names and a
   few the launcher lists (window widths, rates), two fractions, a text. */
std::vector<UserSettingValue> other_values(const SettingEntry &row) {
  const UserSettingValue fallback = MorvathenV4::user_setting_get(MorvathenV4::UserSettings{}, row);
  std::vector<UserSettingValue> out;
  const auto add = [&](auto fill) {
    UserSettingValue v;
    v.present = true;
    fill(v);
    if (!same(v, fallback)) out.push_back(v);
  };
  switch (row.type) {
    case SETTING_BOOL: add([&](UserSettingValue &v) { v.integer = fallback.integer ? 0 : 1; }); break;
    case SETTING_WORD:
      for (const std::string &w : MorvathenV4::user_setting_words(row)) add([&](UserSettingValue &v) { v.text = w; });
      break;
    case SETTING_INT: {
      const std::string range = row.range;
      std::vector<long long> numbers;
      const std::regex number("[0-9]+");
      for (std::sregex_iterator n(range.begin(), range.end(), number), end; n != end; ++n)
        numbers.push_back(std::stoll(n->str()));
      for (long long n : {2, 4, 90, 120, 1600, 1920}) numbers.push_back(n);
      for (long long n : numbers) add([&](UserSettingValue &v) { v.integer = n; });
      break;
    }
    case SETTING_FLOAT:
      for (double f : {0.25, 0.75}) add([&](UserSettingValue &v) { v.number = f; });
      break;
    case SETTING_TEXT:
    case SETTING_PATH: add([&](UserSettingValue &v) { v.text = "/x/crt.glslp"; }); break;
    default: break;
  }
  return out;
}

/* Rows the launcher carries for a choice the PlayStation host does not
   offer: the model keeps them at their default, and PLAY writes that. */
const char *const kNotOffered[] = {"video.adaptive_view"};

/* Every row the launcher carries makes the whole trip a PLAY makes:
   settings.toml read into the settings record, the launcher's record made
   from it, the model set up over it and committed, the record put back into
   the file's settings record and settings.toml written and read again, both
   for a value the launcher brings to a file without it and for one the file
   already holds. Each
   row's value is set and read through the row's member; at least one value
   other than the default comes back as set (the default, for a choice not
   offered), and the defaults come back as defaults. */
TEST(LauncherRoundTrip, EveryRowTheLauncherCarriesComesBackThroughTheModelAndTheFile) {
  psx_ir_build_list(0, 1, 240);
  PelmoraLauncherCGameInfo gi{};
  ae_fill_psx_launcher_game_info(&gi, "T", "NTSC-U", 2, 1, 0, 0, 1, nullptr, 0, 0);
  TempDir t;
  const fs::path path = t.path() / "settings.toml";
  // `launcher` is what the launcher is handed, `file` what settings.toml holds at PLAY.
  const auto trip = [&](const MorvathenV4::UserSettings &launcher, const MorvathenV4::UserSettings &file) {
    EXPECT_TRUE(MorvathenV4::save_user_settings(path, launcher));
    PelmoraLauncherCSettings record, committed;
    psx_launcher_settings_from_user(MorvathenV4::load_user_settings(path), t.path(), &record);
    EXPECT_TRUE(MorvathenV4::save_user_settings(path, file));
    auto m = std::make_unique<LauncherModel>();
    launcher_model_init(m.get(), &record, &gi, nullptr);
    launcher_model_commit(m.get(), &committed);
    launcher_model_shutdown(m.get());
    MorvathenV4::UserSettings user = MorvathenV4::load_user_settings(path);
    psx_launcher_settings_to_user(committed, user);
    EXPECT_TRUE(MorvathenV4::save_user_settings(path, user));
    return MorvathenV4::load_user_settings(path);
  };
  const MorvathenV4::UserSettings defaults = trip(MorvathenV4::UserSettings{}, MorvathenV4::UserSettings{});
  int rows = 0;
  for (const SettingEntry &row : k_settings_table) {
    if (row.source != SETTING_USER_TOML || !row.launcher) continue;
    ++rows;
    SCOPED_TRACE(row.key);
    const UserSettingValue fallback = MorvathenV4::user_setting_get(MorvathenV4::UserSettings{}, row);
    EXPECT_TRUE(same(MorvathenV4::user_setting_get(defaults, row), fallback))
        << "default " << shown(fallback) << " came back as " << shown(MorvathenV4::user_setting_get(defaults, row));
    const bool offered = std::find_if(std::begin(kNotOffered), std::end(kNotOffered), [&](const char *key) {
                           return std::string(key) == row.key;
                         }) == std::end(kNotOffered);
    std::string tried;
    bool back = false;
    for (const UserSettingValue &v : other_values(row)) {
      MorvathenV4::UserSettings set;
      if (!MorvathenV4::user_setting_set(set, row, v)) continue;
      const UserSettingValue want = offered ? MorvathenV4::user_setting_get(set, row) : fallback;
      // chosen in the launcher over a file without it, and kept from a file that has it
      const UserSettingValue chosen = MorvathenV4::user_setting_get(trip(set, MorvathenV4::UserSettings{}), row);
      const UserSettingValue kept = MorvathenV4::user_setting_get(trip(set, set), row);
      tried += " " + shown(want) + "->" + shown(chosen) + "," + shown(kept);
      if ((back = same(want, chosen) && same(want, kept))) break;
    }
    EXPECT_TRUE(back) << "no value came back as expected:" << tried;
  }
  EXPECT_GE(rows, 25);
}

}  // namespace

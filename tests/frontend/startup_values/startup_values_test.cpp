// The start-up values: "game.toml", then "settings.toml" over it, then the
// command line over both; the writable-state directory and the disc roster.
#include "frontend/startup_values.h"

#include <gtest/gtest.h>

#include <optional>

#include "config/game_config.h"
#include "config/user_settings.h"
#include "frontend/run_renderer.h"
#include "machine/host.h"
#include "tests/config/temp_files.h"

namespace fs = std::filesystem;

namespace {

MorvathenV4::UserSettings settings_from(const TempDir &t, const std::string &text) {
  return MorvathenV4::load_user_settings(t.write("settings.toml", text));
}

MorvathenV4::GameConfig game_with(std::vector<fs::path> discs) {
  MorvathenV4::GameConfig g;
  g.id = "SLUS_007.43";
  g.entry_pc = 0x80010000;
  g.discs = std::move(discs);
  g.runtime.has_renderer = true;
  g.runtime.renderer = PSX_RENDERER_VULKAN;
  g.runtime.has_window_title = true;
  g.runtime.window_title = "From game.toml";
  g.runtime.has_memcard_dir = true;
  g.runtime.memcard_dir = "/game/cards";
  g.runtime.bios_hle = false;
  return g;
}

}  // namespace

TEST(StartupValues, DefaultsWithoutAnyFile) {
  TempDir t;
  StartupValues v;
  LaunchOptions o;
  startup_apply_settings(MorvathenV4::UserSettings{}, o, v);
  ASSERT_TRUE(startup_apply_command_line(o, t.path(), v));
  EXPECT_EQ(v.renderer, -1);
  EXPECT_EQ(v.window_title, "Cinder Hollow  Recompiled");
  EXPECT_EQ(v.state_dir, t.path());  // the cards live beside the executable
  EXPECT_TRUE(v.card1_path.empty() && v.card2_path.empty());
  EXPECT_TRUE(v.card1_enabled && v.card2_enabled);
  EXPECT_TRUE(v.bios_hle);
  EXPECT_FALSE(o.bios_given || o.disc_path);
  EXPECT_EQ(startup_roster_disc(v), fs::path());
}

/* One default renderer: nothing in game.toml, settings.toml or the command
   line asks for one, so a run in a window draws with OpenGL (as the launcher
   preselects and writes) and a run without a window in software. */
TEST(StartupValues, OneDefaultRendererOpenGLInAWindow) {
  TempDir t;
  StartupValues v;
  startup_apply_game(MorvathenV4::GameConfig{}, v);
  LaunchOptions o;
  startup_apply_settings(MorvathenV4::UserSettings{}, o, v);
  ASSERT_TRUE(startup_apply_command_line(o, t.path(), v));
  ASSERT_EQ(v.renderer, -1);
  const struct {
    bool netplay, windowed;
    int renderer;
    const char *line;
  } cases[] = {
      {false, true, PSX_RENDERER_OPENGL, "morvathen: renderer backend requested: opengl\n"},
      {false, false, PSX_RENDERER_SOFTWARE, "morvathen: renderer backend requested: software\n"},
      {true, true, PSX_RENDERER_OPENGL, "renderer backend requested: opengl (netplay dual-raster)\n"},
      {true, false, PSX_RENDERER_SOFTWARE, "renderer backend requested: software (netplay sim)\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_renderer_choose(v.renderer, c.netplay, c.windowed), c.renderer);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(c.line), std::string::npos);
  }
  // What a file that names no renderer holds, and what PLAY writes for it.
  EXPECT_EQ(MorvathenV4::UserSettings{}.renderer.value, PSX_RENDERER_OPENGL);
  EXPECT_EQ(MorvathenV4::RuntimeConfig{}.renderer, PSX_RENDERER_OPENGL);
  // A choice, even of software, holds in a window too.
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_renderer_choose(PSX_RENDERER_SOFTWARE, false, true), PSX_RENDERER_SOFTWARE);
  testing::internal::GetCapturedStdout();
}

TEST(StartupValues, CommandLineOverSettingsOverGame) {
  TempDir t;
  StartupValues v;
  startup_apply_game(game_with({}), v);
  EXPECT_EQ(v.renderer, PSX_RENDERER_VULKAN);
  EXPECT_EQ(v.state_dir, "/game/cards");
  EXPECT_FALSE(v.bios_hle);

  LaunchOptions o;
  testing::internal::CaptureStdout();
  startup_apply_settings(settings_from(t,
                                       "[video]\nrenderer = \"vulkan\"\nbios_hle = true\n"
                                       "[bios]\npath = \"/s/bios.bin\"\n"
                                       "[memcard]\ndir = \"/s/cards\"\ncard2 = \"/s/two.mcd\"\nenable1 = false\n"),
                         o, v);
  // The game does not offer Vulkan: the settings' request becomes OpenGL, with a line.
  EXPECT_NE(testing::internal::GetCapturedStdout().find("settings requested Vulkan"), std::string::npos);
  EXPECT_EQ(v.renderer, PSX_RENDERER_OPENGL);
  EXPECT_TRUE(v.bios_hle);
  EXPECT_EQ(o.bios_path, "/s/bios.bin");
  EXPECT_TRUE(o.bios_given);
  EXPECT_EQ(v.state_dir, "/s/cards");
  EXPECT_EQ(v.card2_path, "/s/two.mcd");
  EXPECT_FALSE(v.card1_enabled);

  o.renderer_request = PSX_RENDERER_SOFTWARE;
  o.window_title = "From the command line";
  o.memcard_dir = "cli/cards";  // relative: beside the executable
  testing::internal::CaptureStdout();
  ASSERT_TRUE(startup_apply_command_line(o, t.path(), v));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "morvathen: CLI writable-state directory = " + (t / "cli/cards").string() + "\n");
  EXPECT_EQ(v.renderer, PSX_RENDERER_SOFTWARE);
  EXPECT_EQ(v.window_title, "From the command line");
  EXPECT_EQ(v.state_dir, t / "cli/cards");
  EXPECT_TRUE(fs::is_directory(t / "cli/cards"));
  EXPECT_TRUE(v.card2_path.empty());  // both cards now live in that directory
  EXPECT_FALSE(v.card1_enabled);      // an ejected card stays ejected
}

TEST(StartupValues, BiosAndDiscFromSettingsOnlyWhenTheCommandLineChoseNone) {
  TempDir t;
  const auto s = settings_from(t, "[bios]\npath = \"/s/bios.bin\"\n[disc]\npath = \"/s/game.iso\"\n");
  StartupValues v;
  LaunchOptions o;
  o.bios_path = "/cli/bios.bin";
  o.bios_given = true;
  o.disc_path = "/cli/game.iso";
  startup_apply_settings(s, o, v);
  EXPECT_EQ(o.bios_path, "/cli/bios.bin");
  EXPECT_EQ(*o.disc_path, "/cli/game.iso");
  LaunchOptions none;
  startup_apply_settings(s, none, v);
  EXPECT_EQ(none.bios_path, "/s/bios.bin");
  EXPECT_EQ(*none.disc_path, "/s/game.iso");
}

TEST(StartupValues, RosterDiscChoice) {
  TempDir t;
  const std::vector<fs::path> roster = {"/r/Game (Disc 1).iso", "/r/Game (Disc 2).iso"};
  struct Case {
    std::string settings;
    std::optional<std::string> cli_disc;
    int index;
    std::optional<std::string> disc;
  } cases[] = {
      {"", std::nullopt, 1, std::nullopt},
      {"[disc]\nselected = 2\n", std::nullopt, 2, "/r/Game (Disc 2).iso"},
      {"[disc]\nselected = 9\n", std::nullopt, 2, "/r/Game (Disc 2).iso"},  // clamped to the roster
      {"[disc]\nselected = 2\npath = \"/r/Game (Disc 1).iso\"\n", std::nullopt, 2, "/r/Game (Disc 2).iso"},
      {"[disc]\nselected = 2\npath = \"/elsewhere/game (disc 2).iso\"\n", std::nullopt, 2,
       "/elsewhere/game (disc 2).iso"},                                                   // same stem: that path stays
      {"[disc]\nselected = 2\n", "/cli/Game (Disc 1).iso", 2, "/cli/Game (Disc 1).iso"},  // --disc wins
      {"[disc]\npath = \"/x/game (disc 2).iso\"\n", std::nullopt, 2, "/x/game (disc 2).iso"},
  };
  for (const Case &c : cases) {
    StartupValues v;
    startup_apply_game(game_with(roster), v);
    LaunchOptions o;
    o.disc_path = c.cli_disc;
    startup_apply_settings(settings_from(t, c.settings), o, v);
    EXPECT_EQ(v.disc_index, c.index) << c.settings;
    EXPECT_EQ(o.disc_path, c.disc) << c.settings;
    EXPECT_EQ(startup_roster_disc(v), roster[size_t(c.index - 1)]) << c.settings;
  }
}

TEST(StartupValues, UncreatableMemcardDirStopsStartUp) {
  TempDir t;
  t.write("file", "x");
  StartupValues v;
  LaunchOptions o;
  o.memcard_dir = (t / "file/cards").string();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(startup_apply_command_line(o, t.path(), v));
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind(
                "morvathen: cannot create --memcard-dir " + (t / "file/cards").string() + ": ", 0),
            0u);
}

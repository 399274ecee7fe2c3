// The start-up settings from their sources: each rank over the ones below,
// a value a rank cannot have logged with the rank below standing.
#include "frontend/settings_resolve.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/host_options.h"
#include "machine/host.h"
#include "tests/config/temp_files.h"

namespace {

// One row of the table: the sources from the lowest rank up, then what must come out. Rows are
// filled by position, so a field added in the middle shifts the values after it; the defaulted
// fields at the end let rows without a session stop early.
struct ResolveCase {
  const char *name;
  std::optional<int> game_renderer;  // game.toml [video] renderer
  bool game_offers_vulkan;
  const char *game_title;  // game.toml [runtime] window_title; nullptr none
  int game_vsync;          // game.toml [video] vsync
  std::string settings;    // settings.toml
  // Options and their values in turn, read two at a time, so the count has to be even.
  std::vector<std::string> command_line;
  std::optional<int> env_vsync;  // PSX_VSYNC
  // expected
  int renderer;
  std::string title;
  std::string bios;
  // Adaptive in settings.toml comes out as -1; 0 and 1 pass through as game.toml gives them.
  int vsync;
  // A part of what must be printed on standard output while resolving. An empty one skips the
  // check, so a row without it does not claim that nothing was logged.
  std::string says = {};
  std::optional<SessionRanks> session = {};  // the boot's: committed mods, a match, a window
  int boot_renderer = -1;                    // the renderer the boot asks for (-1: no session)
};

// Names the three flags that the rows pass by position; the other fields of the ranks keep their
// defaults.
SessionRanks session(bool mods_need_opengl, bool netplay, bool windowed) {
  SessionRanks s;
  s.mods_need_opengl = mods_need_opengl;
  s.netplay = netplay;
  s.windowed = windowed;
  return s;
}

// An empty renderer means that game.toml asks for none, and an expected -1 that no source did. In
// the session rows the two expected renderers can differ: with a committed mod the settings still
// resolve to the command line's software, while the boot asks for OpenGL. The session is therefore
// a rank of its own and does not rewrite the resolved value.
const ResolveCase kCases[] = {
    {"built-in defaults", {}, false, nullptr, 1, "", {}, {}, -1, "Cinder Hollow  Recompiled", "bios/OpenBIOS.BIN", 1},
    {"game.toml over the defaults", PSX_RENDERER_SOFTWARE, false, "Game", 0, "", {}, {}, PSX_RENDERER_SOFTWARE, "Game",
     "bios/OpenBIOS.BIN", 0},
    {"settings.toml over game.toml", PSX_RENDERER_SOFTWARE, false, "Game", 0,
     "[video]\nrenderer = \"opengl\"\nvsync = \"adaptive\"\n[bios]\npath = \"mine.bin\"\n", {}, {},
     PSX_RENDERER_OPENGL, "Game", "mine.bin", -1},
    {"the command line over settings.toml", PSX_RENDERER_SOFTWARE, false, "Game", 0,
     "[video]\nrenderer = \"opengl\"\n[bios]\npath = \"mine.bin\"\n",
     {"--renderer", "software", "--window-title", "Given", "--bios", "cli.bin"}, {}, PSX_RENDERER_SOFTWARE, "Given",
     "cli.bin", 0},
    {"the environment over settings.toml", {}, false, nullptr, 1, "[video]\nvsync = \"off\"\n", {}, -1, -1,
     "Cinder Hollow  Recompiled", "bios/OpenBIOS.BIN", -1},
    {"Vulkan the game does not offer falls back to OpenGL", {}, false, nullptr, 1, "[video]\nrenderer = \"vulkan\"\n",
     {}, {}, PSX_RENDERER_OPENGL, "Cinder Hollow  Recompiled", "bios/OpenBIOS.BIN", 1,
     "settings requested Vulkan, but this game does not offer Vulkan"},
    {"Vulkan the game offers", {}, true, nullptr, 1, "[video]\nrenderer = \"vulkan\"\n", {}, {}, PSX_RENDERER_VULKAN,
     "Cinder Hollow  Recompiled", "bios/OpenBIOS.BIN", 1},
    {"a value settings.toml cannot have leaves game.toml's", PSX_RENDERER_SOFTWARE, false, nullptr, 0,
     "[video]\nrenderer = \"glide\"\nvsync = 3\n", {}, {}, PSX_RENDERER_SOFTWARE, "Cinder Hollow  Recompiled",
     "bios/OpenBIOS.BIN", 0},
    // The session's ranks: a committed mod that draws through OpenGL over the
    // command line's software; in a match Vulkan gives way to the software
    // window and OpenGL presents beside the software raster.
    {"a committed mod over the command line", {}, false, nullptr, 1, "", {"--renderer", "software"}, {},
     PSX_RENDERER_SOFTWARE, "Cinder Hollow  Recompiled", "bios/OpenBIOS.BIN", 1,
     "a selected mod presents through OpenGL; renderer = opengl", session(true, false, true), PSX_RENDERER_OPENGL},
    {"a match over settings.toml's Vulkan", {}, true, nullptr, 1, "[video]\nrenderer = \"vulkan\"\n", {}, {},
     PSX_RENDERER_VULKAN, "Cinder Hollow  Recompiled", "bios/OpenBIOS.BIN", 1,
     "Vulkan present not yet CPU-auth; using software window (was vulkan)", session(false, true, true),
     PSX_RENDERER_SOFTWARE},
    {"a match keeps OpenGL beside the software raster", {}, false, nullptr, 1, "[video]\nrenderer = \"opengl\"\n",
     {}, {}, PSX_RENDERER_OPENGL, "Cinder Hollow  Recompiled", "bios/OpenBIOS.BIN", 1,
     "renderer backend requested: opengl (netplay dual-raster)", session(false, true, true), PSX_RENDERER_OPENGL},
    {"nothing asked without a window is software", {}, false, nullptr, 1, "", {}, {}, -1, "Cinder Hollow  Recompiled",
     "bios/OpenBIOS.BIN", 1, "renderer backend requested: software", session(false, false, false),
     PSX_RENDERER_SOFTWARE},
};

// Turns each row into the structures the resolver reads, resolves once and compares. The settings
// go through a real file and its loader, so a bad value such as the renderer "glide" is tested
// from the text to the result.
TEST(SettingsResolve, EachSourceOverTheOnesBelowIt) {
  for (const ResolveCase &c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir t;
    MorvathenV4::GameConfig game;
    // The flag carries whether game.toml asked at all. The 0 stored beside it for an absent
    // renderer must not count as a request, which the rows expecting -1 check.
    game.runtime.has_renderer = c.game_renderer.has_value();
    game.runtime.renderer = c.game_renderer.value_or(0);
    game.runtime.offer_vulkan = c.game_offers_vulkan;
    game.runtime.has_window_title = c.game_title != nullptr;
    game.runtime.window_title = c.game_title ? c.game_title : "";
    game.runtime.vsync = c.game_vsync;
    const MorvathenV4::UserSettings user = MorvathenV4::load_user_settings(t.write("settings.toml", c.settings));
    SettingSources sources;
    sources.game = &game;
    sources.user = &user;
    sources.exe_dir = t.path();
    // Left alone when the row has no session, which is the case where the boot's renderer stays
    // -1. The pointer refers into the constant table, so it stays valid through the call.
    if (c.session) sources.session = &*c.session;
    for (size_t i = 0; i < c.command_line.size(); i += 2) {
      const std::string &option = c.command_line[i], &value = c.command_line[i + 1];
      // Any word but "software" becomes request 1, so a row that wants another renderer from the
      // command line needs more than a new string here.
      if (option == "--renderer") sources.command_line.renderer_request = value == "software" ? 0 : 1;
      if (option == "--window-title") sources.command_line.window_title = value;
      if (option == "--bios") {
        sources.command_line.bios_path = value;
        // The path and its flag are set together, as the command line's BIOS is told apart from an
        // unset one by more than its text.
        sources.command_line.bios_given = true;
      }
    }
    PsxHostOptions host;
    psx_host_options_defaults(&host);
    // The environment's vsync reaches the resolver through the host options, not through the
    // sources. The flag is needed because -1, 0 and 1 are all real choices, which leaves no value
    // free to mean unset.
    host.vsync_given = c.env_vsync.has_value();
    host.vsync = c.env_vsync.value_or(0);
    psx_host_options_set(&host);
    ResolvedSettings out;
    // The capture spans only the resolving, and its text is taken before the checks below, so it
    // holds what the resolver printed.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(settings_resolve(sources, out));
    const std::string said = testing::internal::GetCapturedStdout();
    // The host options are shared by the whole process; cleared here, one row's environment does
    // not reach the next row or another test.
    psx_host_options_set(nullptr);
    EXPECT_EQ(out.values.renderer, c.renderer);
    EXPECT_EQ(out.values.window_title, c.title);
    EXPECT_EQ(out.options.bios_path, c.bios);
    EXPECT_EQ(out.video.vsync, c.vsync);
    // With no memory card folder given on the command line, the state folder is the executable's
    // own.
    EXPECT_EQ(out.values.state_dir, t.path());
    // This is the renderer after the session's ranks, while the one in the values above is from
    // before them.
    EXPECT_EQ(out.renderer, c.boot_renderer);
    if (!c.says.empty()) {
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
  }
}

// Geometry correction and perspective texturing: game.toml, settings.toml over
// it, the environment over both; the tracker and its tolerance from game.toml.
TEST(SettingsResolve, TheGeometryChoicesTakeEachSourceOverTheOnesBelowIt) {
  // The environment's two choices have three states: -1 leaves the lower ranks standing, 0
  // switches off and 1 switches on. In the last row the environment sets only the geometry, so
  // perspective texturing stays on from game.toml.
  struct Case {
    const char *name;
    bool game_geometry, game_perspective;
    const char *settings;
    int env_geometry, env_perspective;  // -1 unset
    bool geometry, perspective;
  };
  const Case cases[] = {
      {"game.toml alone", true, false, "", -1, -1, true, false},
      {"settings.toml over game.toml", true, false,
       "[video]\ngeometry_correction = false\nperspective_texturing = true\n", -1, -1, false, true},
      {"the environment over settings.toml", false, false,
       "[video]\ngeometry_correction = true\nperspective_texturing = true\n", 0, 0, false, false},
      {"the environment over game.toml", false, true, "", 1, -1, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir t;
    MorvathenV4::GameConfig game;
    game.runtime.geometry_correction = c.game_geometry;
    game.runtime.perspective_texturing = c.game_perspective;
    // These two are the same in every row and must come through unchanged whatever the other
    // sources say. A tolerance of 0.25 is exact in binary, so it can be compared for equality.
    game.runtime.pgxp_cpu_mode = true;
    game.runtime.pgxp_tolerance = 0.25;
    const MorvathenV4::UserSettings user = MorvathenV4::load_user_settings(t.write("settings.toml", c.settings));
    SettingSources sources;
    sources.game = &game;
    sources.user = &user;
    sources.exe_dir = t.path();
    PsxHostOptions host;
    psx_host_options_defaults(&host);
    host.geometry_correction = c.env_geometry;
    host.perspective_texturing = c.env_perspective;
    psx_host_options_set(&host);
    ResolvedSettings out;
    ASSERT_TRUE(settings_resolve(sources, out));
    psx_host_options_set(nullptr);
    EXPECT_EQ(out.geometry.geometry_correction, c.geometry);
    EXPECT_EQ(out.geometry.perspective_texturing, c.perspective);
    EXPECT_TRUE(out.geometry.cpu_mode);
    EXPECT_EQ(out.geometry.tolerance, 0.25);
  }
}

// Shared by the tests below: writes the settings text to a file, loads it and resolves once with
// no session. A null game stands for a start without game.toml. The result is returned by value,
// and the folder used as the executable's is made in here, so callers cannot compare against its
// full path.
ResolvedSettings resolved(const MorvathenV4::GameConfig *game, const std::string &settings,
                          const LaunchOptions &command_line = {}) {
  TempDir t;
  const MorvathenV4::UserSettings user = MorvathenV4::load_user_settings(t.write("settings.toml", settings));
  SettingSources sources;
  sources.game = game;
  sources.user = &user;
  sources.command_line = command_line;
  sources.exe_dir = t.path();
  ResolvedSettings out;
  // An expectation and not an assertion, because GoogleTest's fatal assertions return without a
  // value and would not compile in a function that returns one.
  EXPECT_TRUE(settings_resolve(sources, out));
  return out;
}

// Players 1 to 3: the built-in devices, the game's [controller] table over
// them, the settings over the game, the game's locks over the settings.
TEST(SettingsResolve, ThePlayersTakeTheSettingsOverTheGameUnlessTheGameLocksThem) {
  // The three entries of each array are players 1 to 3. Mode 1 is analog and 2 digital; an anti
  // dead zone of -1 means that none was set. In the settings row player 1's own dead zone of 500
  // replaces the game's 1000, while players 2 and 3 and the shared value keep 1000.
  struct Case {
    const char *name;
    bool game;  // p1 a gamepad in digital mode, dead zone 1000 (or 40000), anti dead zone 16384
    bool lock;
    int game_deadzone;
    const char *settings;
    std::string device[3];
    int mode[3], deadzone[3], shared, anti;
  };
  const Case cases[] = {
      {"built-in defaults", false, false, 0, "", {"keyboard", "none", "none"}, {1, 1, 1}, {3277, 3277, 3277}, 3277, -1},
      {"game.toml over the defaults",
       true,
       false,
       1000,
       "",
       {"gamepad", "none", "none"},
       {2, 1, 1},
       {1000, 1000, 1000},
       1000,
       16384},
      {"settings.toml over game.toml",
       true,
       false,
       1000,
       "[controller]\np1_device = \"none\"\np1_mode = \"analog\"\np1_deadzone = 500\np3_device = \"keyboard\"\n",
       {"none", "none", "keyboard"},
       {1, 1, 1},
       {500, 1000, 1000},
       1000,
       16384},
      {"the game's locks over settings.toml",
       true,
       true,
       1000,
       "[controller]\np1_device = \"none\"\np1_mode = \"analog\"\n",
       {"gamepad", "none", "none"},
       {2, 1, 1},
       {1000, 1000, 1000},
       1000,
       16384},
      {"a dead zone past the stick's reach is its end",
       true,
       false,
       40000,
       "",
       {"gamepad", "none", "none"},
       {2, 1, 1},
       {32767, 32767, 32767},
       32767,
       16384},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MorvathenV4::GameConfig game;
    MorvathenV4::RuntimeConfig &rc = game.runtime;
    // One flag per group says whether the game's table was there. The values are filled in for
    // every row, so the defaults row also proves that a gamepad in digital mode is ignored while
    // its flag is off.
    rc.has_p1_device = c.game;
    rc.p1_device = "gamepad";
    rc.has_controller_modes = c.game;
    rc.p1_pad_mode = PAD_MODE_DIGITAL;
    rc.has_deadzone = c.game;
    rc.deadzone = c.game_deadzone;
    rc.has_anti_deadzone = c.game;
    rc.anti_deadzone = 16384;
    // Both locks go on together. In the locked row the settings ask for no device and analog mode,
    // and the player must still come out with the game's gamepad in digital mode.
    rc.lock_device = rc.lock_mode = c.lock;
    const ResolvedSettings out = resolved(&game, c.settings);
    // The expected arrays hold three entries, so raising the number of local players means
    // widening them and every row first.
    for (int p = 0; p < kLocalPlayers; ++p) {
      SCOPED_TRACE(p + 1);
      EXPECT_EQ(out.players.device[p], c.device[p]);
      EXPECT_EQ(out.players.pad_mode[p], c.mode[p]);
      EXPECT_EQ(out.players.deadzone[p], c.deadzone[p]);
    }
    EXPECT_EQ(out.players.shared_deadzone, c.shared);
    EXPECT_EQ(out.players.anti_deadzone, c.anti);
  }
}

// Rewind and the pad hotkeys come from settings.toml alone; what it leaves out
// stays the run's own. Depth and interval go to the nearest offered.
TEST(SettingsResolve, TheSaveStateChoicesAreWhatTheSettingsSetRounded) {
  const ResolvedSettings none = resolved(nullptr, "");
  // Every field has to test false, so one choice filled in with a default of its own fails the
  // whole check.
  EXPECT_FALSE(none.save_states.rewind || none.save_states.rewind_depth || none.save_states.rewind_interval ||
               none.save_states.rewind_pad || none.save_states.save_state_menu_pad ||
               none.save_states.fast_forward_pad || none.save_states.fast_forward_toggle_pad);
  // Neither 120 nor 5 is an offered value: the depth comes out as 100 and the interval as 4. The
  // pad numbers 3 and 9 are not rounded.
  const ResolvedSettings set =
      resolved(nullptr,
               "[video]\nrewind = true\nrewind_depth = 120\nrewind_interval = 5\n[hotkeys]\nrewind_pad = 3\n"
               "fast_forward_toggle_pad = 9\n");
  EXPECT_EQ(set.save_states.rewind, true);
  EXPECT_EQ(set.save_states.rewind_depth, 100u);
  EXPECT_EQ(set.save_states.rewind_interval, 4u);
  EXPECT_EQ(set.save_states.rewind_pad, 3);
  EXPECT_EQ(set.save_states.fast_forward_toggle_pad, 9);
  // Setting some of the hotkeys must not fill in the ones the file leaves out.
  EXPECT_FALSE(set.save_states.save_state_menu_pad || set.save_states.fast_forward_pad);
}

// The movie table is the game's; the automatic skip the settings' over the
// game's (either asking is logged and switched off when applied).
TEST(SettingsResolve, TheMovieSkipTakesTheGamesTableAndTheSettingsAutomaticSkip) {
  // The two expectations are independent: whether the game's table was taken, and whether an
  // automatic skip was asked for. The last row has the second without the first.
  struct Case {
    const char *name;
    bool game, game_auto;
    const char *settings;
    bool table, asked;
  };
  const Case cases[] = {
      {"no files", false, false, "", false, false},
      {"game.toml alone", true, true, "", true, true},
      {"settings.toml switches the game's skip off", true, true, "[video]\nauto_skip_fmv = false\n", true, false},
      {"settings.toml asks without a game.toml", false, false, "[video]\nauto_skip_fmv = true\n", false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MorvathenV4::GameConfig game;
    // The game is filled in for every row but handed over only when the row has one, so the rows
    // without it show that none of these values comes from elsewhere.
    game.runtime.auto_skip_fmv = c.game_auto;
    game.runtime.fmv_skip_total_table = 0x80012340;
    game.runtime.fmv_skip_movie_id = 0x80012350;
    game.runtime.fmv_skip_end_total = 7;
    game.runtime.fmv_skip_no_xa = true;
    game.runtime.fmv_skip_no_xa_hold = 30;
    // Copies the one member out of the temporary result, so it stays valid after this statement.
    const MovieSkipChoices m = resolved(c.game ? &game : nullptr, c.settings).movie_skip;
    EXPECT_EQ(m.game_table, c.table);
    EXPECT_EQ(m.auto_skip_asked, c.asked);
    if (c.table) {
      EXPECT_EQ(m.total_table, 0x80012340u);
      EXPECT_EQ(m.movie_id, 0x80012350u);
      EXPECT_EQ(m.end_total, 7);
      EXPECT_TRUE(m.no_xa);
      EXPECT_EQ(m.no_xa_hold, 30);
    }
  }
}

// The debug server's port: game.toml's, settings.toml's over it, the command
// line's over both; none asked is 0.
TEST(SettingsResolve, TheDebugPortTakesEachSourceOverTheOnesBelowIt) {
  // An option of 0 is a command line that names no port, so the ranks below decide. In the last
  // row 7003 wins over 7002 and 7001.
  struct Case {
    const char *name;
    bool game;
    const char *settings;
    int option;
    int port;
  };
  const Case cases[] = {
      {"none asked", false, "", 0, 0},
      {"game.toml", true, "", 0, 7001},
      {"settings.toml over game.toml", true, "[debug]\nport = 7002\n", 0, 7002},
      {"the command line over settings.toml", true, "[debug]\nport = 7002\n", 7003, 7003},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MorvathenV4::GameConfig game;
    // The port is stored in every row and only the flag varies; the first row must give 0 even
    // though 7001 is there.
    game.runtime.has_debug_port = c.game;
    game.runtime.debug_port = 7001;
    LaunchOptions command_line;
    command_line.debug_port = c.option;
    EXPECT_EQ(resolved(&game, c.settings, command_line).debug.port, c.port);
  }
}

// The output's rate is settings.toml's, the ring's fill game.toml's; either
// file left out leaves the built-in 44,100 Hz and 180 ms.
TEST(SettingsResolve, TheAudioTakesTheRateFromTheSettingsAndTheFillFromTheGame) {
  // The two values come from different files and must not affect each other: a rate of 32000
  // without a game.toml still leaves the fill at 180 ms.
  struct Case {
    const char *name;
    bool game;  // [audio] buffer_ms = 60
    const char *settings;
    int frequency;
    double target_ms;
  };
  const Case cases[] = {
      {"no files", false, "", 44100, 180.0},
      {"game.toml's fill", true, "", 44100, 60.0},
      {"settings.toml's rate beside game.toml's fill", true, "[audio]\nfrequency = 48000\n", 48000, 60.0},
      {"settings.toml's rate without a game.toml", false, "[audio]\nfrequency = 32000\n", 32000, 180.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MorvathenV4::GameConfig game;
    game.runtime.audio_buffer_ms = 60;
    // Without a game the 60 ms set above must not be used.
    const AudioChoices a = resolved(c.game ? &game : nullptr, c.settings).audio;
    EXPECT_EQ(a.frequency, c.frequency);
    EXPECT_EQ(a.target_ms, c.target_ms);
  }
}

// The tables start with the game's language; settings.toml's is switched to
// when it names one; without a game.toml nothing is translated.
TEST(SettingsResolve, TheTranslationTakesTheGamesLanguageAndTheSettingsChoice) {
  // The expected language is only the settings' choice, so it stays unset when game.toml alone
  // names one. In the last row settings.toml asks for "fr", but there is no game to translate and
  // the choice is dropped.
  struct Case {
    const char *name;
    bool game;  // runtime.language = "de" in /g/game.toml
    const char *settings;
    const char *game_language;
    std::optional<std::string> language;
  };
  const Case cases[] = {
      {"no files", false, "", "", std::nullopt},
      {"game.toml alone", true, "", "de", std::nullopt},
      {"settings.toml's language beside the game's", true, "[localization]\nlanguage = \"fr\"\n", "de", "fr"},
      {"settings.toml without a game.toml", false, "[localization]\nlanguage = \"fr\"\n", "", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MorvathenV4::GameConfig game;
    game.config_path = "/g/game.toml";
    game.runtime.language = "de";
    const TranslationChoices t = resolved(c.game ? &game : nullptr, c.settings).translation;
    // The folder is the parent of the loaded game.toml, so "/g/game.toml" gives "/g"; without a
    // game it is an empty path.
    EXPECT_EQ(t.game_dir, c.game ? std::filesystem::path("/g") : std::filesystem::path());
    EXPECT_EQ(t.game_language, c.game_language);
    EXPECT_EQ(t.language, c.language);
  }
}

// The lobby address is settings.toml's alone; an empty one is none.
TEST(SettingsResolve, TheLobbyAddressIsTheSettingsOwn) {
  // A missing key and an empty one give the same empty result, so the code that uses the address
  // has a single case of none to handle.
  const struct {
    const char *name, *settings, *url;
  } cases[] = {
      {"none kept", "", ""},
      {"an empty one", "[netplay]\nlobby_url = \"\"\n", ""},
      {"a kept one", "[netplay]\nlobby_url = \"wss://127.0.0.1:9/lobby\"\n", "wss://127.0.0.1:9/lobby"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolved(nullptr, c.settings).identity.lobby_url, c.url);
  }
}

// The overlay worker's inputs are game.toml's when it turns the cache on;
// the file they name is --game's, else the one the game was loaded from.
TEST(SettingsResolve, TheOverlayInputsAreTheGamesWhenItTurnsTheCacheOn) {
  // The first row leaves the cache on but has no game, so the inputs need both. With the option
  // given, "/h/game.toml" replaces the path the game was loaded from, while the id and the backend
  // are still the loaded game's.
  struct Case {
    const char *name;
    bool game, cache;
    std::optional<std::string> option;
    std::optional<std::string> toml;  // none: no inputs
  };
  const Case cases[] = {
      {"no game.toml", false, true, std::nullopt, std::nullopt},
      {"the cache off", true, false, std::nullopt, std::nullopt},
      {"the loaded file", true, true, std::nullopt, "/g/game.toml"},
      {"--game's path", true, true, "/h/game.toml", "/h/game.toml"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MorvathenV4::GameConfig game;
    game.id = "demo";
    game.config_path = "/g/game.toml";
    game.runtime.overlay_cache = c.cache;
    game.runtime.overlay_backend = "tcc";
    LaunchOptions command_line;
    command_line.game_config_path = c.option;
    const ResolvedSettings out = resolved(c.game ? &game : nullptr, "", command_line);
    // Fatal on a mismatch, since the checks below read through the optional; rows that expect no
    // inputs end at the next line.
    ASSERT_EQ(out.overlays.has_value(), c.toml.has_value());
    if (!out.overlays) continue;
    EXPECT_EQ(out.overlays->game_toml_path, c.toml);
    EXPECT_EQ(out.overlays->game_id, "demo");
    EXPECT_EQ(out.overlays->backend, "tcc");
    // Only checked for being there, because the folder is made inside the helper and its path is
    // not known here.
    EXPECT_FALSE(out.overlays->exe_dir.empty());
  }
}

// The mod runtime is prepared for the game from its game.toml, with the
// "mods" folder beside the executable; without a game.toml not at all.
TEST(SettingsResolve, TheModRuntimeIsPreparedForTheGameFromItsGameToml) {
  // The flag for hidden features is passed on as it is, and the two rows with a game differ in
  // nothing else.
  const struct {
    const char *name;
    bool game, hide;
  } cases[] = {{"no game.toml", false, false}, {"hidden features shown", true, false}, {"kept hidden", true, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    MorvathenV4::GameConfig game;
    game.id = "demo";
    game.entry_pc = 0x80010000;
    game.exe_path = "/g/MAIN.EXE";
    game.runtime.hide_hidden_mod_features = c.hide;
    const ResolvedSettings out = resolved(c.game ? &game : nullptr, "");
    // Stops before the optional is read if it is not filled exactly when there is a game.
    ASSERT_EQ(out.mod_runtime.has_value(), c.game);
    if (!c.game) continue;
    // Only the last part is compared; the folder above it is the helper's temporary one.
    EXPECT_EQ(out.mod_runtime->mods_dir.filename(), "mods");
    EXPECT_EQ(out.mod_runtime->game_id, "demo");
    EXPECT_EQ(out.mod_runtime->entry_pc, 0x80010000u);
    EXPECT_EQ(out.mod_runtime->exe_path, "/g/MAIN.EXE");
    EXPECT_EQ(out.mod_runtime->hide_hidden_features, c.hide);
  }
}

// The launcher: settings.toml's skip over the default, --launcher over it.
TEST(SettingsResolve, TheLauncherTakesTheCommandLineOverTheSettingsSkip) {
  // The command line's flag can only force the launcher on. Left false it says nothing, and the
  // skip in settings.toml decides; with neither the launcher is wanted.
  const struct {
    const char *name, *settings;
    bool force, wanted;
  } cases[] = {
      {"nothing said", "", false, true},
      {"settings.toml skips it", "[launcher]\nskip_launcher = true\n", false, false},
      {"--launcher over settings.toml", "[launcher]\nskip_launcher = true\n", true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    LaunchOptions command_line;
    command_line.force_launcher = c.force;
    EXPECT_EQ(resolved(nullptr, c.settings, command_line).launcher.wanted, c.wanted);
  }
}

// Resolves twice into the same result, changing only the user settings between the calls. If the
// resolver took a value already in the result for a choice, "a.bin" would survive the second call.
TEST(SettingsResolve, ResolvingAgainStartsFromTheSourcesNotTheLastResult) {
  // The launcher's PLAY rewrote settings.toml: its BIOS replaces the first one.
  TempDir t;
  SettingSources sources;
  sources.exe_dir = t.path();
  // Both settings live until the end of the test, because the sources hold only a pointer to the
  // one in use.
  const MorvathenV4::UserSettings first = MorvathenV4::load_user_settings(t.write("a.toml", "[bios]\npath = \"a.bin\"\n"));
  const MorvathenV4::UserSettings second =
      MorvathenV4::load_user_settings(t.write("b.toml", "[bios]\npath = \"b.bin\"\n"));
  ResolvedSettings out;
  sources.user = &first;
  ASSERT_TRUE(settings_resolve(sources, out));
  EXPECT_EQ(out.options.bios_path, "a.bin");
  sources.user = &second;
  ASSERT_TRUE(settings_resolve(sources, out));
  EXPECT_EQ(out.options.bios_path, "b.bin");
}

// An ordinary file stands where the parent folder of the memory cards would have to be, so
// creating the folder fails whatever rights the user running the test has. The resolver must
// report that by returning false.
TEST(SettingsResolve, AStateFolderThatCannotBeMadeEndsTheStartUp) {
  TempDir t;
  t.write("file", "x");
  SettingSources sources;
  sources.exe_dir = t.path();
  sources.command_line.memcard_dir = (t.path() / "file" / "cards").string();
  ResolvedSettings out;
  EXPECT_FALSE(settings_resolve(sources, out));
}

}  // namespace

// The model core: construction from the game information and settings,
// profiles, views, defaults and languages, and the refusals every operation
// shares (null model, feature not offered, text cut to its field).
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/launcher/model/model_fixture.h"

namespace {

// The arrays are static because the returned struct only points at them; as plain locals they
// would be gone once this function returns. Each count must equal the length of its array, and
// kIrLabels and kIrValues run in parallel: "1080p" at index 2 stands for 1080.
PelmoraLauncherCGameInfo psx_game() {
  static const char *const kLanguages[] = {"English", "Deutsch", "Français"};
  static const char *const kRenderers[] = {"Software", "OpenGL", "Vulkan"};
  static const char *const kIrLabels[] = {"Native", "720p", "1080p"};
  static const int kIrValues[] = {1, 720, 1080};
  PelmoraLauncherCGameInfo gi{};
  gi.title = "Cinder Hollow";
  gi.system_name = "PLAYSTATION";
  gi.max_players = 2;
  gi.pad_modes_offered = gi.per_player_pad_modes = gi.renderer_offered = gi.internal_resolution_offered = 1;
  gi.deadzone_step = gi.rewind_offered = gi.vsync_offered = gi.fmv_filter_offered = 1;
  gi.languages = kLanguages;
  gi.language_count = 3;
  gi.renderer_labels = kRenderers;
  gi.renderer_count = 3;
  gi.ir_labels = kIrLabels;
  gi.ir_values = kIrValues;
  gi.ir_count = 3;
  return gi;
}

using ModelCore = ModelTest;

// Needs no fixture, as no model is ever built. The changers pass simply by returning without a
// crash.
TEST(ModelNull, ReadersAnswerDefaultsAndChangersDoNothing) {
  EXPECT_EQ(launcher_model_can_restore_defaults(nullptr), 0);
  EXPECT_STREQ(launcher_model_language_label(nullptr), "");
  EXPECT_EQ(launcher_model_disc_count(nullptr), 0);
  // The answer is -1 because 0 would name the first disc slot.
  EXPECT_EQ(launcher_model_disc_selected(nullptr), -1);
  EXPECT_STREQ(launcher_model_rom_path(nullptr), "");
  EXPECT_STREQ(launcher_model_effective_rom_path(nullptr), "");
  EXPECT_EQ(launcher_model_can_launch(nullptr), 0);
  EXPECT_EQ(launcher_model_can_finish_setup(nullptr), 0);
  EXPECT_EQ(launcher_model_netplay_disc_ok(nullptr), 0);
  EXPECT_EQ(launcher_model_bios_blocks_play(nullptr), 0);
  EXPECT_EQ(launcher_model_rom_verified(nullptr), 0);
  EXPECT_STREQ(launcher_model_bios_prepare_button(nullptr), "Prepare BIOS");
  EXPECT_EQ(launcher_model_setup_bios_regen_blocker(nullptr), nullptr);
  launcher_model_init(nullptr, nullptr, nullptr, nullptr);
  launcher_model_set_view(nullptr, 3);
  launcher_model_set_rom(nullptr, "x");
  launcher_model_set_bios_path(nullptr, "x");
  launcher_model_request_bios_path(nullptr, "x");
  launcher_model_commit(nullptr, nullptr);
  launcher_model_poll(nullptr);
  launcher_model_shutdown(nullptr);
  // With no model nothing is pending, so the wait reports success at once and not a timeout.
  EXPECT_EQ(launcher_model_wait_verdict(nullptr, 1), 1);
}

TEST_F(ModelCore, EmptyGameInformationGivesTheDefaults) {
  PelmoraLauncherCGameInfo gi{};
  init(nullptr, &gi);
  EXPECT_STREQ(m->game.title, "Unknown Game");
  EXPECT_EQ(m->game.max_players, 2);
  EXPECT_STREQ(m->game.media_noun, "ROM");
  EXPECT_STREQ(m->profile->id, "snes");
  EXPECT_EQ(m->settings.rewind_depth, 50);
  EXPECT_EQ(m->settings.rewind_interval, 15);
  // A zero in the settings means not set, so cards start enabled. A card that is switched off
  // arrives as -1, as SettingsAreNormalisedAtSetUp shows.
  EXPECT_EQ(m->settings.memcard_enabled[0], 1);
  EXPECT_EQ(m->settings.memcard_enabled[1], 1);
  EXPECT_EQ(m->settings.fmv_filter, 0);  // FMV filters not offered
  EXPECT_STREQ(m->medium_name, "(none)");
  EXPECT_STREQ(m->medium_size_text, "--");
  // No game information at all must give the same result as an empty struct.
  init(nullptr, nullptr);
  EXPECT_STREQ(m->game.title, "Unknown Game");
  EXPECT_STREQ(m->profile->id, "snes");
}

TEST_F(ModelCore, ProfileBySystemNameAndFallback) {
  // Names match without regard to case but as a whole, so "game boy color" must not stop at "gb".
  // An unknown name is judged by its features: pad modes or a list of internal resolutions make it
  // "psx", and with neither it falls back to "snes", as a null name does.
  struct Case {
    const char *name;
    int pad_modes, ir;
    const char *profile;
  } cases[] = {{"playstation", 0, 0, "psx"},   {"FaMiCoM", 0, 0, "nes"},   {"GENESIS", 0, 0, "genesis"},
               {"GAME BOY", 0, 0, "gb"},       {"game boy color", 0, 0, "gbc"}, {"Saturn", 1, 0, "psx"},
               {"Saturn", 0, 1, "psx"},        {"Saturn", 0, 0, "snes"},  {nullptr, 0, 0, "snes"}};
  static const char *const kIr[] = {"Native"};
  static const int kIrValues[] = {1};
  for (const Case &c : cases) {
    PelmoraLauncherCGameInfo gi{};
    gi.system_name = c.name;
    gi.pad_modes_offered = c.pad_modes;
    if (c.ir) gi.ir_labels = kIr, gi.ir_values = kIrValues, gi.ir_count = 1;
    init(nullptr, &gi);
    // The name is swapped for a text when null, since streaming a null char pointer is undefined.
    EXPECT_STREQ(m->profile->id, c.profile) << (c.name ? c.name : "(null)");
  }
}

TEST_F(ModelCore, SettingsAreNormalisedAtSetUp) {
  PelmoraLauncherCGameInfo gi = psx_game();
  gi.max_players = 12;
  PelmoraLauncherCSettings s{};
  s.rewind_interval = 30;
  s.rewind_depth = 75;
  s.deadzone_pct[0] = 37;
  s.deadzone_pct[1] = 90;
  // -1 is an explicit off and becomes 0, while 0 counts as not set and becomes 1. The two slots
  // therefore end up as the reverse of what a plain reading of the numbers suggests.
  s.memcard_enabled[0] = -1;
  s.memcard_enabled[1] = 0;
  s.vsync = 9;
  // Zero becomes 4 here because this game offers FMV filters; where they are not offered the value
  // stays 0.
  s.fmv_filter = 0;
  s.pad_mode[0] = 0;
  // Source 1 is the keyboard. Both players come in with pad mode 0, and the source decides what
  // replaces it: 1 for the first player, 2 for this one.
  s.player_source[1] = 1;
  // The list has three entries, so index 7 is brought down to 2, the last one.
  s.language = 7;
  init(&s, &gi);
  EXPECT_EQ(m->game.max_players, 8);
  EXPECT_EQ(m->settings.rewind_interval, 15);
  EXPECT_EQ(m->settings.rewind_depth, 50);
  EXPECT_EQ(m->settings.deadzone_pct[0], 35);
  EXPECT_EQ(m->settings.deadzone_pct[1], 35);
  EXPECT_EQ(m->settings.memcard_enabled[0], 0);
  EXPECT_EQ(m->settings.memcard_enabled[1], 1);
  EXPECT_EQ(m->settings.vsync, 1);
  EXPECT_EQ(m->settings.fmv_filter, 4);
  EXPECT_EQ(m->settings.pad_mode[0], 1);  // analog
  EXPECT_EQ(m->settings.pad_mode[1], 2);  // a keyboard player is digital
  EXPECT_STREQ(launcher_model_language_label(m.get()), "Français");  // clamped to the list
  gi.max_players = 1;
  init(&s, &gi);
  // A room needs two places even when the game itself takes one player.
  EXPECT_EQ(m->netplay_room_size, 2);
}

TEST_F(ModelCore, ViewsAndNetplayPageNotifications) {
  // Static because the callback is a plain function pointer: the lambda cannot capture, so it can
  // reach only variables like these. They outlive the test, hence the reset of count.
  static int notified[4], count;
  count = 0;
  PelmoraLauncherCGameInfo gi = psx_game();
  gi.netplay_available = 1;
  // Only a non-null pointer is needed for the pages to be offered. Nothing in this test may lead
  // to a call through it, since what lies behind it is not a callback table.
  gi.netplay = reinterpret_cast<const PelmoraLauncherCNetplayCallbacks *>(&gi);  // any table
  // The mask keeps the index within the four entries however often it is called, while count goes
  // on rising, so extra notifications still show up in the check below.
  gi.netplay_page_active = [](int active) { notified[count++ & 3] = active; };
  init(nullptr, &gi);
  // A view number out of range is ignored and the view stays at 0.
  launcher_model_set_view(m.get(), 10);
  EXPECT_EQ(m->view, 0);
  launcher_model_set_view(m.get(), 3);
  EXPECT_EQ(m->netplay_pages_active, 1);
  m->lobby_return = 1;
  launcher_model_set_view(m.get(), 4);  // leaving view 3 keeps the pages active
  EXPECT_EQ(m->netplay_pages_active, 1);
  EXPECT_EQ(m->lobby_return, 0);
  launcher_model_set_view(m.get(), 0);
  EXPECT_EQ(m->netplay_pages_active, 0);
  // Three view changes, to 3, 4 and 0, give two notifications, because moving between netplay
  // pages is no change of state. This is an ASSERT so that the entries are read only if they were
  // written.
  ASSERT_EQ(count, 2);
  EXPECT_EQ(notified[0], 1);
  EXPECT_EQ(notified[1], 0);
  // Player 11 is clamped to 7, the last index of eight places, although this game is set up for
  // two players.
  launcher_model_open_config(m.get(), 11);
  EXPECT_EQ(m->view, 2);
  EXPECT_EQ(m->current_player, 7);
  // Without a netplay table no page is offered.
  gi.netplay = nullptr;
  init(nullptr, &gi);
  launcher_model_set_view(m.get(), 3);
  EXPECT_EQ(m->netplay_pages_active, 0);
}

// Back from a match, the launch record of that match says which kind of
// room the lobby shown again is; an older record (no LAN flag) reads as an
// online room. The record itself never starts another match.
TEST_F(ModelCore, TheLobbyShownAfterAMatchIsOfTheMatchsKind) {
  PelmoraLauncherCGameInfo gi = psx_game();
  gi.netplay_available = 1;
  gi.netplay = reinterpret_cast<const PelmoraLauncherCNetplayCallbacks *>(&gi);  // any table
  // Marks the start as a return from a match, which makes the model open on view 3 instead of 0.
  gi.netplay_return = 1;
  const struct {
    const char *name;
    int lan;
    const char *lobby;
    const char *peer;
    int mode;
    const char *endpoint;
  } cases[] = {
      {"LAN host", 1, "10.77.0.1:7777", "", 1, "10.77.0.1:7777"},
      {"LAN guest without the lobby text", 1, nullptr, "127.0.0.1:7777", 1, "127.0.0.1:7777"},
      {"online room", 0, nullptr, "198.51.100.2:7000", 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PelmoraLauncherCSettings s{};
    s.netplay_launch.valid = 1;
    s.netplay_launch.lan = c.lan;
    std::snprintf(s.netplay_launch.peer, sizeof s.netplay_launch.peer, "%s", c.peer);
    // The lobby text is preferred as the LAN endpoint, and the peer of the record stands in when
    // it is null. An online room gets no LAN endpoint, even though its record names a peer.
    gi.netplay_return_lobby = c.lobby;
    init(&s, &gi);
    EXPECT_EQ(m->view, 3);
    EXPECT_EQ(m->np.netplay_mode, c.mode);
    EXPECT_EQ(m->np.lobby_is_lan, c.lan);
    EXPECT_STREQ(m->np.lan_endpoint, c.endpoint);
    // The record is used up at set-up, so a later commit cannot hand it back as a request to
    // launch.
    EXPECT_EQ(m->settings.netplay_launch.valid, 0);
  }
}

TEST_F(ModelCore, DefaultsLanguagesAndCommit) {
  PelmoraLauncherCGameInfo gi = psx_game();
  init(nullptr, &gi);
  EXPECT_EQ(launcher_model_can_restore_defaults(m.get()), 0);
  launcher_model_request_restore_defaults(m.get());
  EXPECT_EQ(m->restore_defaults_confirm, 0);  // nothing to restore
  PelmoraLauncherCSettings d{};
  d.rewind_interval = 30;
  d.run_ahead = 9;
  d.volume = 42;
  // Setting the pointer is not enough: the model is built again below before it can offer a
  // restore.
  gi.defaults = &d;
  init(nullptr, &gi);
  launcher_model_request_restore_defaults(m.get());
  EXPECT_EQ(m->restore_defaults_confirm, 1);
  launcher_model_restore_defaults(m.get());
  EXPECT_EQ(m->settings.volume, 42);
  // Restored defaults pass through the same limits as the settings at set-up: 30 becomes 15 and a
  // run-ahead of 9 becomes 4, while a volume of 42 is in range and stays.
  EXPECT_EQ(m->settings.rewind_interval, 15);
  EXPECT_EQ(m->settings.run_ahead, 4);
  EXPECT_EQ(m->restore_defaults_confirm, 0);
  // Three languages, starting at index 0: two steps reach index 2, and the third wraps round to 0.
  launcher_model_cycle_language(m.get());
  launcher_model_cycle_language(m.get());
  EXPECT_STREQ(launcher_model_language_label(m.get()), "Français");
  launcher_model_cycle_language(m.get());
  EXPECT_STREQ(launcher_model_language_label(m.get()), "English");
  PelmoraLauncherCSettings out{};
  launcher_model_commit(m.get(), &out);
  // memcmp looks at every byte, padding included, so the commit has to hand over the struct as a
  // whole.
  EXPECT_EQ(std::memcmp(&out, &m->settings, sizeof out), 0);
}

TEST_F(ModelCore, SettersRefuseWhatTheGameDoesNotOffer) {
  PelmoraLauncherCGameInfo gi = psx_game();
  init(nullptr, &gi);
  launcher_model_set_renderer(m.get(), 2);
  EXPECT_EQ(m->settings.renderer, 2);
  // Renderers are chosen by index, so with three labels 2 is the last valid one. A refused value
  // leaves the setting alone and is not clamped.
  launcher_model_set_renderer(m.get(), 3);  // past the list
  EXPECT_EQ(m->settings.renderer, 2);
  launcher_model_set_internal_resolution(m.get(), 1080);
  EXPECT_EQ(m->settings.internal_resolution, 1080);
  // Resolutions are chosen by value and not by index, so the number must appear in the ir_values
  // list.
  launcher_model_set_internal_resolution(m.get(), 999);  // not a choice of the list
  EXPECT_EQ(m->settings.internal_resolution, 1080);
  gi.renderer_offered = gi.internal_resolution_offered = 0;
  init(nullptr, &gi);
  launcher_model_set_renderer(m.get(), 1);
  launcher_model_set_internal_resolution(m.get(), 720);
  EXPECT_EQ(m->settings.renderer, 0);
  EXPECT_EQ(m->settings.internal_resolution, 0);
  // Memory cards belong to the disc console.
  gi.system_name = "SUPER NINTENDO";
  init(nullptr, &gi);
  // The refusal is silent: the path stays empty and no error is returned.
  launcher_model_set_memcard_path(m.get(), 0, "/cards/a.mcd");
  EXPECT_STREQ(m->settings.memcard_path[0], "");
}

}  // namespace

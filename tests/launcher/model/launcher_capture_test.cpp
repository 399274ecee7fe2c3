// The controller page's model: input sources and their labels, the capture
// of a control's key, the "Auto Map All" walk, and the binding facade that
// writes the captured keys to keybinds.ini as the runtime reads it.
#include <SDL.h>

#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>

#include "input/controller_map.h"
#include "input/host_keymap.h"
#include "input/keybinds.h"
#include "launcher/launcher_binds.h"
#include "launcher/window/launcher_capture_input.h"
#include "tests/launcher/model/model_fixture.h"

namespace {

namespace fs = std::filesystem;

PelmoraLauncherCGameInfo game(const char *system, int players) {
  PelmoraLauncherCGameInfo gi{};
  gi.title = "Cinder Hollow";
  gi.system_name = system;
  gi.max_players = players;
  gi.pad_modes_offered = 1;
  gi.per_player_pad_modes = 1;
  gi.mouse_offered = 1;
  return gi;
}

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using CaptureTest = ModelTest;

TEST_F(CaptureTest, SourcesKeepTheirPadAndNameThemselves) {
  const PelmoraLauncherCGameInfo gi = game("PLAYSTATION", 2);
  PelmoraLauncherCSettings s{};
  init(&s, &gi);
  launcher_model_set_source(m.get(), 0, 2, 7, "Pad Pro", "03000000abcd");
  EXPECT_EQ(m->pad_instance_id[0], 7);
  EXPECT_STREQ(m->settings.pad_guid[0], "03000000abcd");
  EXPECT_EQ(m->settings.pad_mode[0], 1) << "a gamepad player is analog";
  EXPECT_STREQ(launcher_model_player_src_label(m.get(), 0), "Pad Pro");
  launcher_model_set_source(m.get(), 0, 1, 0, nullptr, nullptr);
  EXPECT_EQ(m->settings.pad_mode[0], 2) << "a keyboard player is digital";
  EXPECT_EQ(m->pad_instance_id[0], 0);
  EXPECT_STREQ(m->settings.pad_guid[0], "");

  const struct {
    int player, source, mouse;
    const char *name, *guid, *label;
  } cases[] = {
      {0, 1, 1, nullptr, nullptr, "Keyboard + Mouse"},
      {1, 1, 1, nullptr, nullptr, "Keyboard"},  // the mouse belongs to player 1
      {1, 2, 0, nullptr, "0300beef", "0300beef"},
      {1, 2, 0, "Gamepad", nullptr, "Gamepad"},
      {1, 0, 0, nullptr, nullptr, "None"},
  };
  for (const auto &c : cases) {
    m->settings.mouse_source = c.mouse;
    launcher_model_set_source(m.get(), c.player, c.source, 3, c.name, c.guid);
    EXPECT_STREQ(launcher_model_player_src_label(m.get(), c.player), c.label) << c.label;
  }
}

/* Player 1 has a mode of its own, players 2 to 8 share one; a keyboard
   player has no analog mode, a profile with modes takes only its own. */
TEST_F(CaptureTest, PadModesFollowThePlayerTheSourceAndTheProfile) {
  const struct {
    const char *system;
    bool offered;
    int source, player, mode;
    int want_p1, want_p2;  // from 1 and 1
  } cases[] = {
      {"PLAYSTATION", true, 1, 0, 1, 1, 1},                                         // keyboard: analog refused
      {"PLAYSTATION", true, 1, 0, 2, 2, 1},  {"PLAYSTATION", true, 2, 0, 2, 2, 1},  // gamepad: either
      {"PLAYSTATION", true, 2, 0, 7, 2, 1},                                         // clamped
      {"PLAYSTATION", true, 2, 0, 0, 1, 1},  {"PLAYSTATION", true, 2, 5, 2, 1, 2},  // player 6 sets player 2's mode
      {"PLAYSTATION", true, 2, -3, 2, 2, 1},                                        // below 0 is player 1
      {"PLAYSTATION", false, 2, 0, 2, 1, 1},                                        // the game offers no modes
      {"SEGA GENESIS", true, 1, 0, 0, 0, 1},  // the profile's ids, keyboard or not
      {"SEGA GENESIS", true, 2, 0, 2, 1, 1},  // not one of them
  };
  for (const auto &c : cases) {
    PelmoraLauncherCGameInfo gi = game(c.system, 2);
    gi.pad_modes_offered = c.offered;
    PelmoraLauncherCSettings s{};
    init(&s, &gi);
    const int who = c.player > 0 ? 1 : 0;
    m->settings.player_source[who] = c.source;
    m->settings.pad_mode[0] = m->settings.pad_mode[1] = 1;
    launcher_model_set_pad_mode(m.get(), c.player, c.mode);
    EXPECT_EQ(m->settings.pad_mode[0], c.want_p1) << c.system << " player " << c.player << " mode " << c.mode;
    EXPECT_EQ(m->settings.pad_mode[1], c.want_p2) << c.system << " player " << c.player << " mode " << c.mode;
  }
}

TEST_F(CaptureTest, ADeadZoneIsAPercentOfOnePlayer) {
  const PelmoraLauncherCGameInfo gi = game("PLAYSTATION", 8);
  PelmoraLauncherCSettings s{};
  init(&s, &gi);
  const int other = m->settings.deadzone_pct[3];
  const struct {
    int player, percent, index, want;
  } cases[] = {{0, 40, 0, 40}, {2, 100, 2, 100}, {1, 101, 1, 100}, {1, -5, 1, 0}, {9, 30, 7, 30}, {-1, 20, 0, 20}};
  for (const auto &c : cases) {
    launcher_model_set_deadzone(m.get(), c.player, c.percent);
    EXPECT_EQ(m->settings.deadzone_pct[c.index], c.want) << "player " << c.player << " percent " << c.percent;
  }
  EXPECT_EQ(m->settings.deadzone_pct[3], other) << "other players keep theirs";
  launcher_model_set_deadzone(nullptr, 0, 10);
}

TEST_F(CaptureTest, ACaptureStaysWithinTheProfilesControls) {
  const struct {
    const char *system;
    int control, slot;
    bool starts;
  } cases[] = {
      {"PLAYSTATION", 23, 1, true},    {"PLAYSTATION", 24, 0, false},    {"PLAYSTATION", -1, 0, false},
      {"SUPER NINTENDO", 11, 0, true}, {"SUPER NINTENDO", 12, 0, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.system) + " " + std::to_string(c.control));
    const PelmoraLauncherCGameInfo gi = game(c.system, 2);
    PelmoraLauncherCSettings s{};
    init(&s, &gi);
    launcher_model_begin_capture_slot(m.get(), c.control, c.slot);
    EXPECT_EQ(m->capturing != 0, c.starts);
    if (!c.starts) continue;
    EXPECT_EQ(m->capture_index, c.control);
    EXPECT_EQ(m->capture_slot, c.slot);
    EXPECT_EQ(m->capture_wait_release, 1);
    launcher_model_cancel_capture(m.get());
    EXPECT_EQ(m->capturing, 0);
  }
}

TEST_F(CaptureTest, MapAllWalksTheBindOrderAndEnds) {
  const PelmoraLauncherCGameInfo other = game("SUPER NINTENDO", 2);
  PelmoraLauncherCSettings s{};
  init(&s, &other);
  launcher_model_begin_map_all(m.get());
  EXPECT_EQ(m->map_all, 0) << "only the PlayStation maps all";

  const PelmoraLauncherCGameInfo gi = game("PLAYSTATION", 2);
  init(&s, &gi);
  launcher_model_begin_map_all(m.get());
  // The d-pad, the left stick, Cross Circle Square Triangle, the right stick,
  // L1 L2 R1 R2, Start Select, L3 R3 (the profile's control numbers).
  const int order[24] = {0, 1, 2, 3, 16, 17, 18, 19, 6, 5, 7, 4, 20, 21, 22, 23, 8, 9, 10, 11, 14, 15, 12, 13};
  for (int step = 0; step < 24; step++) {
    ASSERT_EQ(m->map_all, 1) << step;
    EXPECT_EQ(m->capturing, 1) << step;
    EXPECT_EQ(m->capture_index, order[step]) << step;
    EXPECT_EQ(m->capture_slot, 0) << step;
    launcher_model_map_all_advance(m.get());
  }
  EXPECT_EQ(m->map_all, 0);
  EXPECT_EQ(m->capturing, 0);
  EXPECT_EQ(m->map_step, 0);
}

/* The facade's keys land in keybinds.ini under the runtime's names, the
   comma key as "Comma", and read back through the runtime's own loader. */
TEST_F(CaptureTest, BindingsAreWrittenAsTheRuntimeReadsThem) {
  const PelmoraLauncherCGameInfo gi = game("PLAYSTATION", 2);
  PelmoraLauncherCSettings s{};
  init(&s, &gi);
  const std::string path = (t / "keybinds.ini").string();
  launcher_binds_load(m.get(), (t / "config.ini").c_str(), path.c_str());
  EXPECT_STREQ(m->key_label[0][6], "X") << "Cross defaults to X";
  EXPECT_STREQ(m->key2_label[0][6], "(unbound)");

  const struct {
    int player, control, slot, code;
    const char *line;
  } cases[] = {
      {1, 0, 0, 13, "up        = J\n"},         // scancode 13 is J
      {1, 0, 1, 54, "up        = J, Comma\n"},  // 54: the comma key
      {1, 6, 0, 44, "cross     = Space\n"},     // Cross is "cross" in the file
      {2, 4, 1, 5, "triangle  = A, B\n"},       // player 2's Triangle alternative
      {1, 6, 0, 0, "cross     = None\n"},
  };
  for (const auto &c : cases) {
    launcher_binds_set_button_slot(m.get(), c.player, c.control, c.slot, c.code);
    EXPECT_NE(slurp(path).find(c.line), std::string::npos) << c.line << slurp(path);
  }
  EXPECT_STREQ(m->key_label[0][0], "J");
  EXPECT_STREQ(m->key2_label[0][0], ",");
  EXPECT_STREQ(m->key_label[0][6], "(unbound)");
  // Players beyond the keyboard file's five take no key.
  const std::string before = slurp(path);
  launcher_binds_set_button_slot(m.get(), 6, 0, 0, 13);
  EXPECT_EQ(slurp(path), before);

  psx_keybinds_reset_player(1);
  psx_keybinds_init(t.path().c_str());
  EXPECT_EQ(psx_keybinds_get_button(1, 0), 13);
  EXPECT_EQ(psx_keybinds_get_button_alt(1, 0), 54);
}

/* A gamepad player's captured button or stick direction lands in its pad's
   own section of input.ini and is what the runtime's loader maps; keys and
   the release of the starting input are waited out. */
TEST_F(CaptureTest, APadCaptureIsWrittenToThePadsOwnMapping) {
  const PelmoraLauncherCGameInfo gi = game("PLAYSTATION", 2);
  PelmoraLauncherCSettings s{};
  init(&s, &gi);
  t.write("input.ini", "; mine\n[controller]\nenabled = true\n");
  launcher_binds_load(m.get(), (t / "config.ini").c_str(), (t / "keybinds.ini").c_str());
  const char *guid = "030000005e0400008e02000010010000";
  launcher_model_set_source(m.get(), 0, 2, 0, "Pad", guid);
  launcher_binds_refresh(m.get());
  launcher_model_open_config(m.get(), 0);
  EXPECT_STREQ(m->pad_label[0][6], "a") << "Cross starts on the default map";

  // What the game's reader maps from the file the launcher wrote.
  const auto sources = [&](const char *control) {
    load_input_config(t.path().c_str());
    for (const PsxButtonMap &b : controller_map_for_guid(guid))
      if (std::string(b.name) == control) return b.sources;
    return std::vector<ControllerSource>{};
  };
  SDL_Event e{};
  e.type = SDL_CONTROLLERBUTTONDOWN;
  e.cbutton.button = SDL_CONTROLLER_BUTTON_Y;
  launcher_model_begin_pad_capture(m.get(), 6);
  EXPECT_TRUE(launcher_capture_event(m.get(), e)) << "held back until nothing is pressed";
  EXPECT_EQ(m->capturing, 1);
  launcher_capture_frame(m.get());
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_J;
  EXPECT_TRUE(launcher_capture_event(m.get(), key));
  EXPECT_EQ(m->capturing, 1) << "a key does not bind a gamepad input";
  key.type = SDL_KEYUP;
  EXPECT_TRUE(launcher_capture_event(m.get(), key));
  EXPECT_TRUE(launcher_capture_event(m.get(), e));
  EXPECT_EQ(m->capturing, 0);
  EXPECT_EQ(slurp(t / "input.ini").rfind("; mine\n[controller]\nenabled = true\n", 0), 0u);
  EXPECT_EQ(sources("cross"), (std::vector<ControllerSource>{{SOURCE_BUTTON, SDL_CONTROLLER_BUTTON_Y}}))
      << slurp(t / "input.ini");
  ASSERT_NE(controller_known_pad(guid), nullptr);
  EXPECT_EQ(controller_known_pad(guid)->deadzone_pct, 10);
  EXPECT_FALSE(controller_known_pad(guid)->name_custom);
  EXPECT_STREQ(m->pad_label[0][6], "y");

  e = SDL_Event{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
  e.caxis.value = -20000;
  launcher_model_begin_pad_capture(m.get(), 0);
  launcher_capture_frame(m.get());
  EXPECT_TRUE(launcher_capture_event(m.get(), e));
  EXPECT_EQ(sources("up"), (std::vector<ControllerSource>{{SOURCE_AXIS_NEGATIVE, SDL_CONTROLLER_AXIS_LEFTY}}))
      << slurp(t / "input.ini");
  EXPECT_STREQ(m->pad_label[0][0], "lefty-");
  EXPECT_STREQ(m->pad_label[1][6], "a") << "player 2 has no pad of that GUID";

  // Leaving the page ends a capture.
  launcher_model_begin_pad_capture(m.get(), 6);
  launcher_model_set_view(m.get(), LAUNCHER_VIEW_DASHBOARD);
  launcher_capture_frame(m.get());
  EXPECT_EQ(m->capturing, 0);
}

/* Gamepad players are matched with the plugged-in pads each frame. */
TEST_F(CaptureTest, GamepadPlayersTakeThePluggedInPads) {
  PelmoraLauncherCGameInfo gi = game("PLAYSTATION", 4);
  gi.mouse_offered = 0;
  PelmoraLauncherCSettings s{};
  s.multitap = 1;
  for (int p = 0; p < 4; p++) s.player_source[p] = p == 3 ? 1 : 2;
  init(&s, &gi);
  launcher_binds_load(m.get(), (t / "config.ini").c_str(), (t / "keybinds.ini").c_str());
  launcher_binds_sync_psx_pad_sources(m.get(), nullptr, 0);
  EXPECT_STREQ(m->settings.pad_guid[0], "") << "no pad plugged in: nothing to take";
  const LauncherPadInfo pads[2] = {{4, "Pad One", "0300aaaa", 0, 0.0f}, {9, "Pad Two", "0300bbbb", 0, 0.0f}};
  launcher_binds_sync_psx_pad_sources(m.get(), pads, 2);
  const struct {
    const char *guid, *name;
    int instance;
  } want[4] = {{"0300aaaa", "Pad One", 4}, {"0300bbbb", "Pad Two", 9}, {"0300aaaa", "Pad One", 4}, {"", "", 0}};
  for (int p = 0; p < 4; p++) {
    EXPECT_STREQ(m->settings.pad_guid[p], want[p].guid) << p;
    EXPECT_STREQ(m->pad_name[p], want[p].name) << p;
    EXPECT_EQ(m->pad_instance_id[p], want[p].instance) << p;
  }
  EXPECT_STREQ(m->pad_label[1][6], "a") << "the new pad's labels are filled";
  // Unplugged, a player keeps its pad without an instance.
  launcher_binds_sync_psx_pad_sources(m.get(), &pads[1], 1);
  EXPECT_STREQ(m->settings.pad_guid[0], "0300aaaa");
  EXPECT_EQ(m->pad_instance_id[0], 0);
  EXPECT_EQ(m->pad_instance_id[1], 9);
}

/* Hotkeys land in config.ini [KeyMap] as the runtime's reader takes them,
   the other lines kept, the comma key as "Comma". */
TEST_F(CaptureTest, HotkeysAreWrittenAsTheRuntimeReadsThem) {
  const PelmoraLauncherCGameInfo gi = game("PLAYSTATION", 2);
  PelmoraLauncherCSettings s{};
  init(&s, &gi);
  t.write("config.ini", "[Video]\nScale = 2\n");
  const std::string config = (t / "config.ini").string();
  launcher_binds_load(m.get(), config.c_str(), (t / "keybinds.ini").c_str());
  EXPECT_STREQ(m->hotkey_capture_label[15], "F7") << "the runtime's built-in key";
  const struct {
    int row, keycode, mods;
    const char *line;
    int action, match_keycode, match_mods;
  } cases[] = {
      {0, SDLK_RETURN, KMOD_LALT, "Fullscreen = Alt+Return\n", HOTKEY_FULLSCREEN, SDLK_RETURN, KMOD_LALT},
      {15, SDLK_COMMA, KMOD_RCTRL, "SaveStateMenu = Ctrl+Comma\n", HOTKEY_SAVE_STATE_MENU, SDLK_COMMA, KMOD_LCTRL},
      {4, SDLK_F3, KMOD_LSHIFT | KMOD_LCTRL, "Turbo = Ctrl+Shift+F3\n", HOTKEY_TURBO, SDLK_F3,
       KMOD_LSHIFT | KMOD_RCTRL},
  };
  for (const auto &c : cases) {
    launcher_binds_set_hotkey(m.get(), c.row, c.keycode, c.mods);
    EXPECT_NE(slurp(config).find(c.line), std::string::npos) << c.line << slurp(config);
    EXPECT_EQ(host_keymap_match(c.action, c.match_keycode, c.match_mods), 1) << c.line;
  }
  EXPECT_EQ(slurp(config).rfind("[Video]\nScale = 2\n", 0), 0u) << slurp(config);
  EXPECT_STREQ(m->hotkey_capture_label[0], "Alt+RETURN");
  launcher_binds_set_hotkey(m.get(), 15, 0, 0);
  EXPECT_NE(slurp(config).find("SaveStateMenu = None\n"), std::string::npos) << slurp(config);
  EXPECT_STREQ(m->hotkey_capture_label[15], "");
  EXPECT_EQ(host_keymap_match(HOTKEY_SAVE_STATE_MENU, SDLK_F7, 0), 0);
}

/* The gyroscope's gain: 0.25..4 on a host that offers motion input, a new
   record at 1; nothing changes on a host without it. */
TEST_F(CaptureTest, TheGyroGainStaysInItsRangeOnAMotionHost) {
  const struct {
    int offered;
    float set, expected;
  } cases[] = {{1, 2.5f, 2.5f}, {1, 9.0f, 4.0f}, {1, 0.1f, 0.25f}, {0, 2.5f, 0.0f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.set);
    PelmoraLauncherCGameInfo gi = game("SUPER NINTENDO", 2);
    gi.gyro_offered = c.offered;
    PelmoraLauncherCSettings s{};
    init(&s, &gi);
    EXPECT_FLOAT_EQ(m->settings.gyro_sensitivity, c.offered ? 1.0f : 0.0f);
    launcher_model_set_gyro_sensitivity(m.get(), c.set);
    EXPECT_FLOAT_EQ(m->settings.gyro_sensitivity, c.expected);
  }
}

/* One capture at a time: a camera-key capture ends a key capture and a
   key or hotkey capture ends it; keys outside 0..11 start none. */
TEST_F(CaptureTest, ACameraCaptureIsTheOnlyCaptureRunning) {
  const PelmoraLauncherCGameInfo gi = game("NINTENDO ENTERTAINMENT SYSTEM", 2);
  PelmoraLauncherCSettings s{};
  init(&s, &gi);
  launcher_model_begin_capture_slot(m.get(), 2, 0);
  launcher_model_begin_camera_capture(m.get(), 5);
  EXPECT_EQ(m->capturing, 0);
  EXPECT_EQ(m->camera_capturing, 1);
  EXPECT_EQ(m->camera_index, 5);
  launcher_model_begin_capture_slot(m.get(), 2, 0);
  EXPECT_EQ(m->camera_capturing, 0);
  launcher_model_begin_camera_capture(m.get(), 1);
  launcher_model_begin_hk_capture(m.get(), 3);
  EXPECT_EQ(m->camera_capturing, 0);
  launcher_model_cancel_hk_capture(m.get());
  for (int key : {-1, 12}) {
    launcher_model_begin_camera_capture(m.get(), key);
    EXPECT_EQ(m->camera_capturing, 0) << key;
  }
}

/* The controller page's "bound twice" mark: a key held by two of the
   player's slots marks both, naming the other controls that hold it, and
   the mark goes once one of them is rebound. Keys by SDL scancode: the
   defaults give Cross X (27) and Circle S (22), no alternates; 5 is B,
   bound nowhere. */
TEST_F(CaptureTest, AKeyBoundTwiceIsMarkedUntilOneSlotIsRebound) {
  const PelmoraLauncherCGameInfo gi = game("PLAYSTATION", 2);
  PelmoraLauncherCSettings s{};
  init(&s, &gi);
  for (int player : {1, 2}) psx_keybinds_reset_player(player);  // the store outlives other tests' models
  launcher_binds_load(m.get(), (t / "config.ini").c_str(), (t / "keybinds.ini").c_str());
  enum { kCircle = 5, kCross = 6 };
  struct Mark {
    int control, slot;
    bool twice;
    const char *others;
  };
  const auto expect_marks = [&](const char *when, std::initializer_list<Mark> marks) {
    SCOPED_TRACE(when);
    for (const Mark &k : marks) {
      char others[160];
      EXPECT_EQ(launcher_binds_key_also_bound(m.get(), k.control, k.slot, others, sizeof others) != 0, k.twice)
          << k.control << "/" << k.slot;
      EXPECT_STREQ(others, k.others) << k.control << "/" << k.slot;
    }
  };
  expect_marks("defaults", {{kCross, 0, false, ""},
                            {kCross, 1, false, ""},
                            {kCircle, 1, false, ""}});
  launcher_binds_set_button_slot(m.get(), 1, kCircle, 1, 27);
  expect_marks("X on Circle's alternate too", {{kCross, 0, true, "Circle"},
                                               {kCircle, 1, true, "Cross"},
                                               {kCircle, 0, false, ""},
                                               {kCross, 1, false, ""}});
  launcher_binds_set_button_slot(m.get(), 1, kCircle, 1, 5);
  expect_marks("Circle's alternate rebound to B", {{kCross, 0, false, ""}, {kCircle, 1, false, ""}});
  launcher_binds_set_button_slot(m.get(), 1, kCircle, 0, 27);
  expect_marks("X on Circle's primary", {{kCross, 0, true, "Circle"}, {kCircle, 0, true, "Cross"}, {kCircle, 1, false, ""}});
  m->current_player = 1;
  expect_marks("player 2 keeps the defaults", {{kCross, 0, false, ""}, {kCross, 1, false, ""}});
}

/* While any capture runs, the screens see none of the mouse's or the
   pads' events (a click would press another control) and the capture
   goes on; once it ends they see them again. */
TEST_F(CaptureTest, NoMouseEventReachesTheScreensDuringACapture) {
  PelmoraLauncherCGameInfo gi = game("PLAYSTATION", 2);
  gi.bindings_host_managed = 1;
  gi.shortcut_count = 4;
  PelmoraLauncherCSettings s{};
  init(&s, &gi);
  launcher_binds_load(m.get(), (t / "config.ini").c_str(), (t / "keybinds.ini").c_str());
  SDL_Event down{}, up{}, motion{}, wheel{}, pad{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 40;
  down.button.y = 30;
  up = down;
  up.type = SDL_MOUSEBUTTONUP;
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 41;
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -1;
  pad.type = SDL_CONTROLLERBUTTONDOWN;
  pad.cbutton.button = SDL_CONTROLLER_BUTTON_A;
  const struct {
    const char *capture;
    std::function<void()> begin;
    std::function<int()> running;
  } captures[] = {
      {"key slot", [&] { launcher_model_begin_capture_slot(m.get(), 6, 0); }, [&] { return m->capturing; }},
      {"hotkey", [&] { launcher_model_begin_hk_capture(m.get(), 2); }, [&] { return m->hk_capturing; }},
      {"host shortcut key", [&] { launcher_model_begin_assist_capture(m.get(), 0, 0); }, [&] { return m->capturing; }},
  };
  const std::string keys_before = slurp(t / "keybinds.ini");
  for (const auto &c : captures) {
    SCOPED_TRACE(c.capture);
    c.begin();
    ASSERT_EQ(c.running(), 1);
    for (const SDL_Event *e : {&motion, &down, &up, &wheel, &pad}) {
      EXPECT_TRUE(launcher_capture_event(m.get(), *e)) << e->type;
      EXPECT_EQ(c.running(), 1) << e->type;
    }
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    m->capture_wait_release = 0;
    EXPECT_TRUE(launcher_capture_event(m.get(), escape));
    escape.type = SDL_KEYUP;
    launcher_capture_event(m.get(), escape);
    EXPECT_EQ(c.running(), 0);
    for (const SDL_Event *e : {&motion, &down, &up, &wheel}) EXPECT_FALSE(launcher_capture_event(m.get(), *e)) << e->type;
  }
  EXPECT_EQ(slurp(t / "keybinds.ini"), keys_before) << "no click or pad press was bound";
  EXPECT_STREQ(m->key_label[0][6], "X");
}

}  // namespace

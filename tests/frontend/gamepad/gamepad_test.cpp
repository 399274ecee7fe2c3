// Virtual joysticks attached through SDL stand for gamepads: their hot-plug
// events reach the players through the VBlank routine's input step, and
// what they hold reaches the guest's pad read over SIO0 in the same frame
// (0x01 0x42 ...: ID, 0x5A, buttons low and high, then for an analog pad
// the right and left stick bytes).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/runtime_config.h"
#include "config/user_settings.h"
#include "input/controller_map.h"
#include "frontend/host_events.h"
#include "input/host_keymap.h"
#include "frontend/hotkey_pad.h"
#include "input/key_state.h"
#include "input/keybinds.h"
#include "frontend/pad_sampling.h"
#include "frontend/player_input.h"
#include "input/sdl_gamepad.h"
#include "frontend/sdl_host.h"
#include "frontend/vblank_host.h"
#include "tests/config/temp_files.h"
#include "tests/devices/sio/sio_test_util.h"

using namespace siotest;

namespace {

/* One virtual gamepad: 6 axes, 15 buttons in SDL's gamepad order. */
class VirtualPad {
 public:
  VirtualPad() {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    if (index < 0) return;
    joystick_ = SDL_JoystickOpen(index);
    if (!joystick_) return;
    id_ = SDL_JoystickInstanceID(joystick_);
    // A trigger's resting raw value is the axis minimum.
    axis(4, -32768);
    axis(5, -32768);
  }
  ~VirtualPad() { detach(); }
  bool ok() const { return joystick_ != nullptr; }
  void button(int b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
  void axis(int a, int v) { SDL_JoystickSetVirtualAxis(joystick_, a, (Sint16)v); }
  int host_id() const { return id_ + 1; }
  void detach() {
    if (!joystick_) return;
    for (int n = 0; n < SDL_NumJoysticks(); ++n)
      if (SDL_JoystickGetDeviceInstanceID(n) == id_) {
        SDL_JoystickClose(joystick_);
        SDL_JoystickDetachVirtual(n);
        break;
      }
    joystick_ = nullptr;
  }

 private:
  SDL_Joystick *joystick_ = nullptr;
  SDL_JoystickID id_ = -1;
};

std::vector<u8> analog_read(u16 select = kSelectPort0) {
  return transact({0x01, 0x42, 0, 0, 0, 0, 0, 0, 0}, nullptr, select);
}
std::vector<u8> digital_read(u16 select = kSelectPort0) {
  return transact({0x01, 0x42, 0x00, 0x00, 0x00}, nullptr, select);
}

struct Gamepad : ::testing::Test {
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    PsxError err{};
    ASSERT_EQ(host_video_init(&err), 1) << err.text;
    ASSERT_EQ(host_gamepad_init(), 0);
  }
  static void TearDownTestSuite() {
    host_gamepad_quit();
    host_video_quit();
  }
  void SetUp() override {
    sio_init();
    sio_set_legacy_cfg(0);
    sio_connect_pad(0);
    sio_connect_pad(1);
    clear_irqs();
    interrupts_write_i_mask(0);
    host_keys_release_all();
    load_input_config(dir.path().c_str());
    controller_deadzone = 3277;
    controller_anti_deadzone = 0;
    for (int p = 1; p <= PSX_KEYBINDS_PLAYERS; ++p) psx_keybinds_reset_player(p);
    g_players[0] = {.source = INPUT_SOURCE_GAMEPAD, .pad_mode = PAD_MODE_ANALOG};
    g_players[1] = {.source = INPUT_SOURCE_NONE};
    g_savestate_input_guard_min_until = g_savestate_input_guard_max_until = 0;
  }
  void TearDown() override {
    close_player_gamepads();
    pad_sampling_close_gamepads();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  TempDir dir;
};

TEST_F(Gamepad, ButtonsAndSticksReachThePadReadInTheSameFrame) {
  VirtualPad pad;
  ASSERT_TRUE(pad.ok());
  vblank_host_input();  // the added event opens it for player 1
  ASSERT_EQ(g_players[0].instance_id, pad.host_id());
  EXPECT_EQ(analog_read(), (std::vector<u8>{0xFF, 0x73, 0x5A, 0xFF, 0xFF, 0x80, 0x80, 0x80, 0x80}));

  pad.button(SDL_CONTROLLER_BUTTON_A, true);      // Cross, bit 14
  pad.button(SDL_CONTROLLER_BUTTON_START, true);  // Start, bit 3
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);  // R2, bit 9
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);   // full right
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, 32767);  // full down
  vblank_host_input();
  // The stick moves only the stick bytes in analog mode, not the D-pad.
  EXPECT_EQ(analog_read(), (std::vector<u8>{0xFF, 0x73, 0x5A, 0xF7, 0xBD, 0x80, 0xFF, 0xFF, 0x80}));

  pad.button(SDL_CONTROLLER_BUTTON_A, false);
  pad.button(SDL_CONTROLLER_BUTTON_START, false);
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, 0);
  vblank_host_input();
  EXPECT_EQ(analog_read(), (std::vector<u8>{0xFF, 0x73, 0x5A, 0xFF, 0xFF, 0x80, 0x80, 0x80, 0x80}));
}

// game.toml's anti-deadzone is where a stick just past the dead zone (3277)
// starts: 4000 to the right is t = 723 / 29490 of the way out, scaled to
// a + (32767 - a) t.
TEST_F(Gamepad, TheGamesAntiDeadzoneIsWhereAStickPastTheDeadZoneStarts) {
  const struct {
    bool set;
    int anti;
    u8 lx;
  } cases[] = {{false, 0, 0x83}, {true, 16384, 0xC1}, {true, 0, 0x83}};
  VirtualPad pad;
  ASSERT_TRUE(pad.ok());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.anti);
    MorvathenV4::UserSettings settings;
    settings.device[0].set("gamepad");
    MorvathenV4::RuntimeConfig game;
    game.has_anti_deadzone = c.set;
    game.anti_deadzone = c.anti;
    players_apply(player_choices_resolve(&game, &settings));
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 4000);
    vblank_host_input();
    EXPECT_EQ(analog_read(), (std::vector<u8>{0xFF, 0x73, 0x5A, 0xFF, 0xFF, 0x80, 0x80, c.lx, 0x80}));
  }
}

TEST_F(Gamepad, ADigitalPadsLeftStickPressesTheDpadAndItsSlotsKeysStillCount) {
  g_players[0].pad_mode = PAD_MODE_DIGITAL;
  VirtualPad pad;
  ASSERT_TRUE(pad.ok());
  vblank_host_input();
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -20000);  // past the dead zone: Left, bit 7
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = SDL_SCANCODE_X;  // player 1's keyboard Cross
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  vblank_host_input();
  EXPECT_EQ(digital_read(), (std::vector<u8>{0xFF, 0x41, 0x5A, 0x7F, 0xBF}));
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -3277);  // exactly the dead zone: nothing
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  vblank_host_input();
  EXPECT_EQ(digital_read(), (std::vector<u8>{0xFF, 0x41, 0x5A, 0xFF, 0xFF}));
}

// The pads sampled again after the pacing wait: a key that reached the queue
// after the frame's drain counts at that second sampling, and the event stays
// queued for the next drain.
TEST_F(Gamepad, AKeyQueuedAfterTheDrainReachesThePadAtTheSecondSampling) {
  g_players[0] = {.source = INPUT_SOURCE_KEYBOARD, .pad_mode = PAD_MODE_DIGITAL};
  const struct {
    Uint32 type;
    u8 high_before, high_after;  // buttons high byte: Cross is bit 14
  } steps[] = {{SDL_KEYDOWN, 0xFF, 0xBF}, {SDL_KEYUP, 0xBF, 0xFF}};
  for (const auto &step : steps) {
    vblank_host_input();
    SDL_Event e{};
    e.type = step.type;
    e.key.state = step.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_SCANCODE_X;  // player 1's keyboard Cross
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    vblank_host_sample_pads();  // the first sampling never saw it
    EXPECT_EQ(digital_read(), (std::vector<u8>{0xFF, 0x41, 0x5A, 0xFF, step.high_before}));
    host_events_catch_up_held();
    vblank_host_sample_pads();
    EXPECT_EQ(digital_read(), (std::vector<u8>{0xFF, 0x41, 0x5A, 0xFF, step.high_after}));
    HostEvent queued{};
    ASSERT_EQ(host_poll_event(&queued), 1);
    EXPECT_EQ(queued.type, step.type == SDL_KEYDOWN ? HOST_EVENT_KEY_DOWN : HOST_EVENT_KEY_UP);
    EXPECT_EQ(queued.scancode, SDL_SCANCODE_X);
  }
}

TEST_F(Gamepad, ASecondPadPluggedInGoesToTheSecondPlayerAndARemovalReassigns) {
  g_players[1] = {.source = INPUT_SOURCE_GAMEPAD, .pad_mode = PAD_MODE_DIGITAL};
  VirtualPad first;
  ASSERT_TRUE(first.ok());
  vblank_host_input();
  EXPECT_EQ(g_players[0].instance_id, first.host_id());
  EXPECT_EQ(g_players[1].gamepad, nullptr);
  // Player 2's pad shows as connected and released without a device.
  EXPECT_EQ(digital_read(kSelectPort1), (std::vector<u8>{0xFF, 0x41, 0x5A, 0xFF, 0xFF}));

  VirtualPad second;
  ASSERT_TRUE(second.ok());
  second.button(SDL_CONTROLLER_BUTTON_B, true);  // Circle, bit 13
  vblank_host_input();
  EXPECT_EQ(g_players[1].instance_id, second.host_id());
  EXPECT_EQ(digital_read(kSelectPort1), (std::vector<u8>{0xFF, 0x41, 0x5A, 0xFF, 0xDF}));
  EXPECT_EQ(analog_read(), (std::vector<u8>{0xFF, 0x73, 0x5A, 0xFF, 0xFF, 0x80, 0x80, 0x80, 0x80}));

  first.detach();
  vblank_host_input();  // every player's pad closed, then the rest reopened
  EXPECT_EQ(g_players[0].instance_id, second.host_id());
  EXPECT_EQ(g_players[1].instance_id, -1);
  EXPECT_EQ(analog_read(), (std::vector<u8>{0xFF, 0x73, 0x5A, 0xFF, 0xDF, 0x80, 0x80, 0x80, 0x80}));
}

TEST_F(Gamepad, AWantedGuidIsPreferredAndAMissingOneFallsBackToTheFirstFreePad) {
  VirtualPad a, b;
  ASSERT_TRUE(a.ok() && b.ok());
  char guid[40];
  host_joystick_guid_at(1, guid, sizeof guid);
  // The settings' device texts name the pads; two virtual pads share one
  // GUID: the first of them is the match.
  MorvathenV4::UserSettings settings;
  settings.device[0].set(std::string(" ") + guid + " ");
  settings.device[1].set("00000000000000000000000000000001");
  players_apply(player_choices_resolve(nullptr, &settings));
  EXPECT_STREQ(g_players[0].guid, guid);
  refresh_player_devices();
  EXPECT_EQ(g_players[0].instance_id, a.host_id());
  EXPECT_EQ(g_players[1].instance_id, b.host_id());
  EXPECT_STREQ(g_players[1].guid, guid);  // the fallback's GUID replaces the wanted one
}

TEST_F(Gamepad, TheGuardHoldsThePadsReleasedWhileAButtonStaysHeld) {
  VirtualPad pad;
  ASSERT_TRUE(pad.ok());
  vblank_host_input();
  pad.button(SDL_CONTROLLER_BUTTON_A, true);
  pad_input_guard_arm((uint32_t)host_ticks_ms());
  vblank_host_input();
  EXPECT_EQ(analog_read(), (std::vector<u8>{0xFF, 0x73, 0x5A, 0xFF, 0xFF, 0x80, 0x80, 0x80, 0x80}));
  pad.button(SDL_CONTROLLER_BUTTON_A, false);
  // Past the minimum with nothing held the guard ends.
  g_savestate_input_guard_min_until = (uint32_t)host_ticks_ms() - 1;
  vblank_host_input();
  EXPECT_EQ(g_savestate_input_guard_max_until, 0u);
  pad.button(SDL_CONTROLLER_BUTTON_A, true);
  vblank_host_input();
  EXPECT_EQ(analog_read(), (std::vector<u8>{0xFF, 0x73, 0x5A, 0xFF, 0xBF, 0x80, 0x80, 0x80, 0x80}));
}

TEST_F(Gamepad, AnInputIniWithGamepadsOffLeavesOnlyTheKeyboard) {
  dir.write("input.ini", "[controller]\nenabled = false\n");
  load_input_config(dir.path().c_str());
  VirtualPad pad;
  ASSERT_TRUE(pad.ok());
  vblank_host_input();
  pad.button(SDL_CONTROLLER_BUTTON_A, true);
  vblank_host_input();
  EXPECT_EQ(analog_read(), (std::vector<u8>{0xFF, 0x73, 0x5A, 0xFF, 0xFF, 0x80, 0x80, 0x80, 0x80}));
}

TEST_F(Gamepad, TheNetplaySampleTakesOnlyTheRecordsOwnDevice) {
  VirtualPad pad;
  ASSERT_TRUE(pad.ok());
  vblank_host_input();
  pad.button(SDL_CONTROLLER_BUTTON_Y, true);  // Triangle, bit 12
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  host_pump_events();
  PsxNetPad s{};
  ASSERT_EQ(capture_pad_slot_exclusive(0, &s, 0), 1);
  EXPECT_EQ(s.buttons, 0xEFFF);
  EXPECT_EQ(s.lx, 0xFF);
  EXPECT_EQ(s.ly, 0x80);
  EXPECT_EQ(s.analog, 1);
  EXPECT_EQ(s.present, 1);
  EXPECT_EQ(capture_pad_slot_exclusive(1, &s, 1), 0);  // player 2 has no source
  const PsxNetPad unfilled = PSX_NET_PAD_UNFILLED;
  EXPECT_EQ(std::memcmp(&s, &unfilled, sizeof s), 0);
}

TEST_F(Gamepad, HotkeyCodesReadPlayerOnesGamepad) {
  VirtualPad pad;
  ASSERT_TRUE(pad.ok());
  vblank_host_input();
  const struct {
    int buttons[3];
    int axis, value;
    int code, want;
  } cases[] = {
      {{SDL_CONTROLLER_BUTTON_BACK, -1, -1}, -1, 0, 5, 1},  // back alone
      {{SDL_CONTROLLER_BUTTON_BACK, -1, -1}, -1, 0, 1017, 0},
      {{SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_A, -1}, -1, 0, 1017, 1},  // chord: bits 0 and 4
      {{SDL_CONTROLLER_BUTTON_A, -1, -1}, -1, 0, 1, 0},  // back + south needs back
      {{SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, -1}, -1, 0, 1528, 1},
      {{SDL_CONTROLLER_BUTTON_BACK, -1, -1}, 0, 20000, 101, 1},   // left stick right
      {{SDL_CONTROLLER_BUTTON_BACK, -1, -1}, 1, -20000, 102, 1},  // left stick up
      {{SDL_CONTROLLER_BUTTON_BACK, -1, -1}, 1, -20000, 103, 0},
      {{SDL_CONTROLLER_BUTTON_BACK, -1, -1}, -1, 0, 500, 0},
      {{SDL_CONTROLLER_BUTTON_BACK, -1, -1}, -1, 0, 0, 0},
  };
  for (const auto &c : cases) {
    for (int b : c.buttons)
      if (b >= 0) pad.button(b, true);
    if (c.axis >= 0) pad.axis(c.axis, c.value);
    host_pump_events();
    EXPECT_EQ(hotkey_pad_binding_down(c.code), c.want) << c.code;
    for (int b : c.buttons)
      if (b >= 0) pad.button(b, false);
    if (c.axis >= 0) pad.axis(c.axis, 0);
  }
}

}  // namespace

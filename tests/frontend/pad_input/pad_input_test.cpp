// SDL events pushed into the real event queue reach the guest's pad read in
// the frame they arrive: the VBlank routine's input step drains them and
// samples the pads, then the test reads the pads over SIO0 byte by byte as
// the guest does (0x01 0x42 ...: ID, 0x5A, buttons low and high, then the
// analog pad's right and left stick bytes).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "input/key_state.h"
#include "input/keybinds.h"
#include "frontend/player_input.h"
#include "frontend/sdl_host.h"
#include "frontend/vblank_host.h"
#include "tests/devices/sio/sio_test_util.h"

using namespace siotest;

namespace {

void push_key(SDL_Scancode sc, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void push_mouse(int button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.button = (Uint8)button;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

std::vector<u8> digital_read(u16 select = kSelectPort0) {
  return transact({0x01, 0x42, 0x00, 0x00, 0x00}, nullptr, select);
}

struct PadInput : ::testing::Test {
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    PsxError err{};
    ASSERT_EQ(host_video_init(&err), 1) << err.text;
  }
  static void TearDownTestSuite() { host_video_quit(); }
  void SetUp() override {
    sio_init();
    sio_set_legacy_cfg(0);
    sio_connect_pad(0);
    sio_connect_pad(1);
    clear_irqs();
    interrupts_write_i_mask(0);
    host_keys_release_all();
    for (int p = 1; p <= PSX_KEYBINDS_PLAYERS; ++p) psx_keybinds_reset_player(p);
    g_players[0] = {.source = INPUT_SOURCE_KEYBOARD, .pad_mode = PAD_MODE_ANALOG};
    g_players[1] = {.source = INPUT_SOURCE_NONE, .pad_mode = PAD_MODE_ANALOG};
  }
  void TearDown() override {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    host_keys_release_all();
  }
};

TEST_F(PadInput, AKeyPressesTheButtonInTheFrameItArrives) {
  vblank_host_input();
  EXPECT_EQ(digital_read(), (std::vector<u8>{0xFF, 0x41, 0x5A, 0xFF, 0xFF}));
  push_key(SDL_SCANCODE_X, true);  // Cross: bit 14
  vblank_host_input();
  EXPECT_EQ(digital_read(), (std::vector<u8>{0xFF, 0x41, 0x5A, 0xFF, 0xBF}));
  push_key(SDL_SCANCODE_RETURN, true);  // Start: bit 3, while X stays held
  push_key(SDL_SCANCODE_UP, true);      // Up: bit 4
  vblank_host_input();
  EXPECT_EQ(digital_read(), (std::vector<u8>{0xFF, 0x41, 0x5A, 0xE7, 0xBF}));
  push_key(SDL_SCANCODE_X, false);
  push_key(SDL_SCANCODE_RETURN, false);
  push_key(SDL_SCANCODE_UP, false);
  vblank_host_input();
  EXPECT_EQ(digital_read(), (std::vector<u8>{0xFF, 0x41, 0x5A, 0xFF, 0xFF}));
}

TEST_F(PadInput, MouseButtonsAreHeldThroughTheirEvents) {
  push_mouse(SDL_BUTTON_LEFT, true);
  push_mouse(SDL_BUTTON_X2, true);
  vblank_host_input();
  EXPECT_EQ(host_keys_mouse_held(1), 1);
  EXPECT_EQ(host_keys_mouse_held(5), 1);
  EXPECT_EQ(host_keys_mouse_held(3), 0);
  push_mouse(SDL_BUTTON_LEFT, false);
  vblank_host_input();
  EXPECT_EQ(host_keys_mouse_held(1), 0);
  EXPECT_EQ(host_keys_mouse_held(5), 1);
}

TEST_F(PadInput, AnAnalogPlayersStickFollowsItsKeysAndAPlayerWithoutSourceIsLeftAlone) {
  // Player 2 plays a gamepad in analog mode; until gamepads are sampled its
  // slot's keyboard bindings drive it, Up also pushing the left stick up.
  g_players[1] = {.source = INPUT_SOURCE_GAMEPAD, .pad_mode = PAD_MODE_ANALOG};
  push_key(SDL_SCANCODE_UP, true);
  push_key(SDL_SCANCODE_RIGHT, true);
  vblank_host_input();
  EXPECT_EQ(transact({0x01, 0x42, 0, 0, 0, 0, 0, 0, 0}, nullptr, kSelectPort1),
            (std::vector<u8>{0xFF, 0x73, 0x5A, 0xCF, 0xFF, 0x80, 0x80, 0xFF, 0x00}));
  // The keyboard player stays a digital pad.
  EXPECT_EQ(digital_read(), (std::vector<u8>{0xFF, 0x41, 0x5A, 0xCF, 0xFF}));
  g_players[1] = {.source = INPUT_SOURCE_NONE, .pad_mode = PAD_MODE_ANALOG};
  push_key(SDL_SCANCODE_UP, false);
  vblank_host_input();
  EXPECT_EQ(transact({0x01, 0x42, 0, 0, 0, 0, 0, 0, 0}, nullptr, kSelectPort1),
            (std::vector<u8>{0xFF, 0x73, 0x5A, 0xCF, 0xFF, 0x80, 0x80, 0xFF, 0x00}));  // not written
}

}  // namespace

namespace {

TEST(PlayerSource, DeviceTextsOfTheSettings) {
  const struct {
    const char *text;
    uint32_t source;
  } cases[] = {
      {"", INPUT_SOURCE_NONE},           {"none", INPUT_SOURCE_NONE},     {"  NoNe ", INPUT_SOURCE_NONE},
      {"keyboard", INPUT_SOURCE_KEYBOARD}, {" Keyboard\t", INPUT_SOURCE_KEYBOARD}, {"auto", INPUT_SOURCE_GAMEPAD},
      {"gamepad", INPUT_SOURCE_GAMEPAD}, {"controller", INPUT_SOURCE_GAMEPAD},
      {"030000005e0400008e02000014010000", INPUT_SOURCE_GAMEPAD},
  };
  for (const auto &k : cases) EXPECT_EQ(player_source_from_device(k.text), k.source) << "'" << k.text << "'";
}

}  // namespace

// The device choices of "game.toml" and "settings.toml": the pads sampled
// outside netplay follow the game's players and the multitap setting, and
// the game's legacy pad configuration handling reaches the pads.
#include "frontend/startup_devices.h"

#include <gtest/gtest.h>

#include "config/runtime_config.h"
#include "config/user_settings.h"
#include "devices/sio.h"
#include "frontend/pad_sampling.h"
#include "tests/config/temp_files.h"

namespace {

// Up to two players get one pad each; three and five both give three pads, or two once the
// settings turn the multitap off. A count of 0 still samples one pad, so the result does not drop
// below one in these rows.
TEST(StartupDevices, PadsSampledFollowThePlayersAndTheMultitap) {
  struct Case {
    int players;
    const char *settings;
    int pads;
  } cases[] = {
      {1, "", 1}, {2, "", 2},
      {3, "", 3}, {3, "[controller]\nmultitap = false\n", 2},
      {5, "", 3}, {5, "[controller]\nmultitap = false\n", 2},
      {0, "", 1},
  };
  // One folder serves the whole loop: each row writes its own "settings.toml" over the previous
  // one before it is loaded.
  TempDir t;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.players << " players, settings " << c.settings);
    const MorvathenV4::UserSettings s = MorvathenV4::load_user_settings(t.write("settings.toml", c.settings));
    // Left at its defaults, so the player count and the settings alone decide the pad count.
    MorvathenV4::RuntimeConfig game;
    startup_apply_devices(device_choices_resolve(&game, c.players, &s));
    EXPECT_EQ(g_offline_pad_count, c.pads);
  }
}

// The flag is applied as true and then as false, so the 0 must come from the second apply and not
// from the state the pads started in.
TEST(StartupDevices, TheGamesLegacyPadConfigurationReachesThePads) {
  TempDir t;
  const MorvathenV4::UserSettings s = MorvathenV4::load_user_settings(t.write("settings.toml", ""));
  MorvathenV4::RuntimeConfig game;
  game.legacy_pad_config = true;
  startup_apply_devices(device_choices_resolve(&game, 1, &s));
  EXPECT_EQ(sio_get_legacy_cfg(), 1);
  game.legacy_pad_config = false;
  startup_apply_devices(device_choices_resolve(&game, 1, &s));
  EXPECT_EQ(sio_get_legacy_cfg(), 0);
  game.legacy_pad_config = true;
  // The game object still says true here, but null is passed in its place, so its flag has no part
  // in the result.
  startup_apply_devices(device_choices_resolve(nullptr, 1, &s));  // no game configuration: off
  EXPECT_EQ(sio_get_legacy_cfg(), 0);
}

// settings.toml over game.toml for the sound chip's shadow and the multitap's
// analog pads; the multitap port is the game's alone.
TEST(StartupDevices, TheSettingsStandOverTheGamesDeviceChoices) {
  // The third row shows the order of precedence: the game asks for spu_hq on and analog off, the
  // settings reverse both, and port 1 still comes through from the game.
  struct Case {
    bool game_spu_hq;
    int game_multitap_analog;  // -1 unset
    int game_port;             // 0 unset
    const char *settings;
    bool spu_hq, multitap_analog;
    int port;
  } cases[] = {
      {false, -1, 0, "", false, true, 0},
      {true, 0, 2, "", true, false, 2},
      {true, 0, 1, "[audio]\nspu_hq = false\n[controller]\nmultitap_analog = true\n", false, true, 1},
      {false, 1, 0, "[audio]\nspu_hq = true\n[controller]\nmultitap_analog = false\n", true, false, 0},
  };
  TempDir t;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.settings);
    const MorvathenV4::UserSettings s = MorvathenV4::load_user_settings(t.write("settings.toml", c.settings));
    MorvathenV4::RuntimeConfig game;
    game.spu_hq = c.game_spu_hq;
    // The separate has_ flag tells "unset" from "off". With -1 it stays false and the default,
    // analog on, stands; with 0 it is true and the game's "off" counts.
    game.has_multitap_analog = c.game_multitap_analog >= 0;
    game.multitap_analog = c.game_multitap_analog == 1;
    game.has_multitap_port = c.game_port != 0;
    game.multitap_port = c.game_port;
    // The choices are only resolved here, not applied, so these checks read the returned struct
    // and leave the device globals alone.
    const DeviceChoices d = device_choices_resolve(&game, 2, &s);
    EXPECT_EQ(d.spu_hq, c.spu_hq);
    EXPECT_EQ(d.multitap_analog, c.multitap_analog);
    EXPECT_EQ(d.multitap_port, c.port);
  }
  const DeviceChoices none = device_choices_resolve(nullptr, 1, nullptr);  // neither file
  EXPECT_FALSE(none.spu_hq || none.legacy_pad_config);
  EXPECT_TRUE(none.multitap_analog);
  EXPECT_EQ(none.offline_pads, 1);
}

}  // namespace

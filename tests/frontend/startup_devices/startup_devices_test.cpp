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
  TempDir t;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.players << " players, settings " << c.settings);
    const MorvathenV4::UserSettings s = MorvathenV4::load_user_settings(t.write("settings.toml", c.settings));
    MorvathenV4::RuntimeConfig game;
    startup_apply_devices(&game, c.players, s);
    EXPECT_EQ(g_offline_pad_count, c.pads);
  }
}

TEST(StartupDevices, TheGamesLegacyPadConfigurationReachesThePads) {
  TempDir t;
  const MorvathenV4::UserSettings s = MorvathenV4::load_user_settings(t.write("settings.toml", ""));
  MorvathenV4::RuntimeConfig game;
  game.legacy_pad_config = true;
  startup_apply_devices(&game, 1, s);
  EXPECT_EQ(sio_get_legacy_cfg(), 1);
  game.legacy_pad_config = false;
  startup_apply_devices(&game, 1, s);
  EXPECT_EQ(sio_get_legacy_cfg(), 0);
  game.legacy_pad_config = true;
  startup_apply_devices(nullptr, 1, s);  // no game configuration: off
  EXPECT_EQ(sio_get_legacy_cfg(), 0);
}

}  // namespace

// Device choices of "game.toml" and "settings.toml" (the latter over the
// former) handed to the devices before the machine boots: the sound chip's
// float shadow ([audio] spu_hq), whether pads on a multitap stay analog
// ([controller] multitap_analog), the multitap port and the legacy pad
// configuration handling of the game, and how many pads are sampled outside
// netplay (the game's players, at most three, two when a third or more
// would need the multitap the settings switched off).
#ifndef MORV_FRONTEND_STARTUP_DEVICES_H
#define MORV_FRONTEND_STARTUP_DEVICES_H

namespace MorvathenV4 {
struct RuntimeConfig;
struct UserSettings;
}  // namespace MorvathenV4

struct DeviceChoices {
  bool spu_hq = false;
  bool multitap_analog = true;
  int multitap_port = 0;  // 1 or 2 as game.toml names it; 0 the device's own
  bool legacy_pad_config = false;
  int offline_pads = 1;
};

// `game` null without a game configuration, `settings` without a settings
// file; `players` the game's player count (1 without one). Nothing applied.
DeviceChoices device_choices_resolve(const MorvathenV4::RuntimeConfig *game, int players,
                                     const MorvathenV4::UserSettings *settings);

void startup_apply_devices(const DeviceChoices &choices);

#endif

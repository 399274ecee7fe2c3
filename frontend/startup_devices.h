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

// `game` null without a game configuration; `players` the game's player count (1 without one).
void startup_apply_devices(const MorvathenV4::RuntimeConfig *game, int players,
                           const MorvathenV4::UserSettings &settings);

#endif

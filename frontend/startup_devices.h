// Device choices of "game.toml" and "settings.toml" (the latter over the
// former) handed to the devices before the machine boots: the sound chip's
// float shadow ([audio] spu_hq) and whether pads on a multitap stay analog
// ([controller] multitap_analog).
#ifndef MORV_FRONTEND_STARTUP_DEVICES_H
#define MORV_FRONTEND_STARTUP_DEVICES_H

namespace MorvathenV4 {
struct RuntimeConfig;
struct UserSettings;
}  // namespace MorvathenV4

// `game` null without a game configuration.
void startup_apply_devices(const MorvathenV4::RuntimeConfig *game, const MorvathenV4::UserSettings &settings);

#endif

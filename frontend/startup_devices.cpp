/*
 * Merges the game's and the user's device choices into one DeviceChoices, then pushes that to the
 * sound, controller and pad-sampling code. Resolving changes no device; startup_apply_devices
 * does.
 */
#include "frontend/startup_devices.h"

#include <cstdio>

#include "config/runtime_config.h"
#include "config/user_settings.h"
#include "devices/sio.h"
#include "devices/spu_shadow.h"
#include "frontend/pad_sampling.h"

namespace {

// Four players give 3 pads with the multitap and 2 without; three without it also give 2, and zero
// or less gives 1.
int offline_pads(int players, bool multitap) {
  if (players > 3) return multitap ? 3 : 2;
  if (players == 3 && !multitap) return 2;
  return players < 1 ? 1 : players;
}

}  // namespace

DeviceChoices device_choices_resolve(const MorvathenV4::RuntimeConfig *game, int players,
                                     const MorvathenV4::UserSettings *settings) {
  const MorvathenV4::UserSettings none;
  const MorvathenV4::UserSettings &s = settings ? *settings : none;
  DeviceChoices c;
  c.spu_hq = s.spu_hq.present ? s.spu_hq.value : game && game->spu_hq;
  if (game && game->has_multitap_analog) c.multitap_analog = game->multitap_analog;
  if (s.multitap_analog.present) c.multitap_analog = s.multitap_analog.value;
  if (game && game->has_multitap_port) c.multitap_port = game->multitap_port;
  c.legacy_pad_config = game && game->legacy_pad_config;
  // multitap is read without a presence check, so an unset one counts with the value UserSettings
  // gives it.
  c.offline_pads = offline_pads(players, s.multitap.value);
  return c;
}

void startup_apply_devices(const DeviceChoices &c) {
  spu_shadow_set_enabled(c.spu_hq ? 1 : 0);
  if (c.spu_hq) std::printf("morvathen: SPU float-shadow enabled (verified-enhancement)\n");
  sio_set_multitap_analog(c.multitap_analog ? 1 : 0);
  // 0 skips the call and leaves the device's port alone; 1 passes false, 2 true.
  if (c.multitap_port) sio_set_multitap_port(c.multitap_port == 2);
  sio_set_legacy_cfg(c.legacy_pad_config ? 1 : 0);
  g_offline_pad_count = c.offline_pads;
}

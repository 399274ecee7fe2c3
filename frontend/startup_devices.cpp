#include "frontend/startup_devices.h"

#include <cstdio>

#include "config/runtime_config.h"
#include "config/user_settings.h"
#include "devices/sio.h"
#include "devices/spu_shadow.h"
#include "frontend/pad_sampling.h"

namespace {

int offline_pads(int players, bool multitap) {
  if (players > 3) return multitap ? 3 : 2;
  if (players == 3 && !multitap) return 2;
  return players < 1 ? 1 : players;
}

}  // namespace

void startup_apply_devices(const MorvathenV4::RuntimeConfig *game, int players,
                           const MorvathenV4::UserSettings &settings) {
  bool spu_hq = game && game->spu_hq;
  if (settings.spu_hq.present) spu_hq = settings.spu_hq.value;
  spu_shadow_set_enabled(spu_hq ? 1 : 0);
  if (spu_hq) std::printf("morvathen: SPU float-shadow enabled (verified-enhancement)\n");
  bool multitap_analog = true;
  if (game && game->has_multitap_analog) multitap_analog = game->multitap_analog;
  if (settings.multitap_analog.present) multitap_analog = settings.multitap_analog.value;
  sio_set_multitap_analog(multitap_analog ? 1 : 0);
  if (game && game->has_multitap_port) sio_set_multitap_port(game->multitap_port == 2);
  sio_set_legacy_cfg(game && game->legacy_pad_config ? 1 : 0);
  g_offline_pad_count = offline_pads(players, settings.multitap.value);
}

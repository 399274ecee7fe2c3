#include "frontend/startup_devices.h"

#include <cstdio>

#include "config/runtime_config.h"
#include "config/user_settings.h"
#include "devices/sio.h"
#include "devices/spu_shadow.h"

void startup_apply_devices(const MorvathenV4::RuntimeConfig *game, const MorvathenV4::UserSettings &settings) {
  bool spu_hq = game && game->spu_hq;
  if (settings.spu_hq.present) spu_hq = settings.spu_hq.value;
  spu_shadow_set_enabled(spu_hq ? 1 : 0);
  if (spu_hq) std::printf("morvathen: SPU float-shadow enabled (verified-enhancement)\n");
  bool multitap_analog = true;
  if (game && game->has_multitap_analog) multitap_analog = game->multitap_analog;
  if (settings.multitap_analog.present) multitap_analog = settings.multitap_analog.value;
  sio_set_multitap_analog(multitap_analog ? 1 : 0);
}

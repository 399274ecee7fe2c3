/*
 * Logs a known disc region and powers the GPU on in mode 1 for exactly "PAL", otherwise 0.
 */
#include "frontend/startup_video_standard.h"

#include <cstdio>

#include "gpu/gpu.h"
#include "media/disc_identity.h"

void startup_power_on_video_standard(const MorvathenV4::DiscIdentity &disc) {
  if (!disc.region.empty())
    std::printf("morvathen: disc region %s (serial %s)\n", disc.region.c_str(), disc.serial.c_str());
  gpu_set_power_on_video_mode(disc.region == "PAL" ? 1 : 0);
}

#include "frontend/startup_video_standard.h"

#include <cstdio>

#include "gpu/gpu.h"
#include "media/disc_identity.h"

void startup_power_on_video_standard(const std::filesystem::path &disc, const std::string &expected_serial) {
  bool pal = false;
  if (!disc.empty()) {
    const MorvathenV4::DiscIdentity id =
        MorvathenV4::identify_disc(disc.string(), expected_serial, 0, false, false, nullptr);
    if (!id.region.empty()) std::printf("morvathen: disc region %s (serial %s)\n", id.region.c_str(), id.serial.c_str());
    pal = id.region == "PAL";
  }
  gpu_set_power_on_video_mode(pal ? 1 : 0);
}

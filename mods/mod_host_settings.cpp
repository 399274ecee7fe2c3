// The host settings plug-ins choose, checked against their ranges.
#include "mods/mod_host_settings.h"

#include <cstdio>
#include <string>

namespace {

ModHostSettings s_settings;
// Owns the text that s_settings.bezel_artwork points to, so a plug-in may release its own string
// after the call.
std::string s_bezel;

}  // namespace

extern "C" {

int psx_mod_set_disc_speed(uint32_t divisor, uint32_t instant_budget) {
  // The divisor decides the mode and the budget counts only for divisor 0. So (4, 99) is taken and
  // stored with budget 0, while (0, 0) is refused and leaves an earlier choice as it was.
  const bool sped_up = divisor >= 1 && divisor <= 1024;
  const bool instant = divisor == 0 && instant_budget >= 1 && instant_budget <= 256;
  if (!sped_up && !instant) {
    std::printf("morvathen: mod rejected disc speed (divisor %u, instant budget %u)\n", divisor, instant_budget);
    return 0;
  }
  s_settings.disc_speed_set = 1;
  s_settings.disc_divisor = divisor;
  s_settings.instant_budget = instant ? instant_budget : 0;
  return 1;
}

int psx_mod_set_load_acceleration(uint32_t multiplier, uint32_t release_frames) {
  // There is no lower limit to test: both values are unsigned, and a multiplier of 0 is valid.
  if (multiplier > 1024 || release_frames > 60) {
    std::printf("morvathen: mod rejected load acceleration (multiplier %u, release frames %u)\n", multiplier,
                release_frames);
    return 0;
  }
  s_settings.load_acceleration_set = 1;
  s_settings.load_multiplier = multiplier;
  s_settings.release_frames = release_frames;
  return 1;
}

int psx_mod_set_bezel_artwork(const char *path) {
  if (!path || !*path) {
    std::printf("morvathen: mod rejected empty bezel artwork path\n");
    return 0;
  }
  s_bezel = path;
  // The pointer holds only until the next call that sets or resets the artwork.
  s_settings.bezel_artwork = s_bezel.c_str();
  std::printf("morvathen: mod selected bezel artwork %s\n", path);
  return 1;
}

// Points to the live settings, so later changes show through a pointer that was fetched earlier.
const ModHostSettings *mod_host_settings(void) { return &s_settings; }

void mod_host_settings_reset(void) {
  // The settings go first, so the artwork pointer is null before its string is emptied.
  s_settings = ModHostSettings{};
  s_bezel.clear();
}

}  // extern "C"

/* Host settings a plug-in asks for during its activation: disc speed, load
   acceleration and bezel artwork. The runtime resets them to "not set"
   before the plan's plug-ins activate; the host applies what is set. */
#ifndef MORV_MODS_MOD_HOST_SETTINGS_H
#define MORV_MODS_MOD_HOST_SETTINGS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ModHostSettings {
  int disc_speed_set;
  uint32_t disc_divisor;   /* 1..1024, or 0 for instant mode */
  uint32_t instant_budget; /* 1..256 sectors per frame in instant mode */
  int load_acceleration_set;
  uint32_t load_multiplier; /* 0..1024, 0 = uncapped */
  uint32_t release_frames;  /* 0..60 */
  const char *bezel_artwork; /* null when not set */
} ModHostSettings;

/* 1 when taken; a refusal is logged and gives 0. */
int psx_mod_set_disc_speed(uint32_t divisor, uint32_t instant_budget);
int psx_mod_set_load_acceleration(uint32_t multiplier, uint32_t release_frames);
int psx_mod_set_bezel_artwork(const char *path);

const ModHostSettings *mod_host_settings(void);
void mod_host_settings_reset(void);

#ifdef __cplusplus
}
#endif

#endif

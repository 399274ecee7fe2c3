#include "frontend/startup_pgxp.h"

#include <cstdio>

#include "config/host_options.h"
#include "config/runtime_config.h"
#include "config/user_settings.h"
#include "devices/gte_precision.h"
#include "devices/pgxp.h"
#include "frontend/display_aspect.h"
#include "frontend/video_state.h"
#include "gpu/gpu.h"

namespace {

// A set switch (0 or 1) decides, else `fallback`.
bool set_or(int option, bool fallback) {
  return option >= 0 ? option != 0 : fallback;
}

bool chosen(bool game_value, const MorvathenV4::Setting<bool> &setting) {
  return setting.present ? setting.value : game_value;
}

}  // namespace

void apply_precise_geometry(const MorvathenV4::RuntimeConfig *game, const MorvathenV4::UserSettings &settings) {
  gte_precision_install_hooks();
  const PsxHostOptions *o = psx_host_options();
  const bool geometry =
      set_or(o->geometry_correction, chosen(game && game->geometry_correction, settings.geometry_correction));
  const bool perspective =
      set_or(o->perspective_texturing, chosen(game && game->perspective_texturing, settings.perspective_texturing));
  gte_geometry_correction_set(geometry);
  gpu_texture_correction_set(perspective);
  pgxp_set_cpu_mode(set_or(o->pgxp_cpu_mode, game && game->pgxp_cpu_mode));
  if (game) pgxp_set_tolerance(float(game->pgxp_tolerance));
  if (geometry || perspective)
    std::printf("morvathen: geometry correction %s, perspective texturing %s%s\n", geometry ? "on" : "off",
                perspective ? "on" : "off",
                geometry && g_video.scale <= 1 ? " (needs [video] supersampling >= 2 to be visible)" : "");
}

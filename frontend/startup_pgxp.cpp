/*
 * Settles the precise-geometry switches and passes them to the GTE, the GPU and the vertex
 * tracker. For each switch a host option outranks the settings, which outrank the game; with none
 * of them it is off. geometry_choices_resolve reads the sources, and apply_precise_geometry makes
 * the calls.
 */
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
  // A negative option means not set, so 0 can force off a switch that the game or the settings
  // turned on.
  return option >= 0 ? option != 0 : fallback;
}

bool chosen(bool game_value, const MorvathenV4::Setting<bool> *setting) {
  return setting && setting->present ? setting->value : game_value;
}

}  // namespace

GeometryChoices geometry_choices_resolve(const MorvathenV4::RuntimeConfig *game,
                                         const MorvathenV4::UserSettings *settings) {
  const PsxHostOptions *o = psx_host_options();
  GeometryChoices c;
  c.geometry_correction = set_or(o->geometry_correction, chosen(game && game->geometry_correction,
                                                                settings ? &settings->geometry_correction : nullptr));
  c.perspective_texturing =
      set_or(o->perspective_texturing,
             chosen(game && game->perspective_texturing, settings ? &settings->perspective_texturing : nullptr));
  c.cpu_mode =
      set_or(o->pgxp_cpu_mode, chosen(game && game->pgxp_cpu_mode, settings ? &settings->pgxp_cpu_mode : nullptr));
  // The tolerance has no settings step; without a game the 0.5 of GeometryChoices stands.
  if (game) c.tolerance = game->pgxp_tolerance;
  return c;
}

void apply_precise_geometry(const GeometryChoices &c) {
  // The hooks go in even when the switches are off.
  gte_precision_install_hooks();
  gte_geometry_correction_set(c.geometry_correction);
  gpu_texture_correction_set(c.perspective_texturing);
  pgxp_set_cpu_mode(c.cpu_mode);
  pgxp_set_tolerance(float(c.tolerance));
  // The supersampling hint reads g_video.scale at the time of this call, so it fits the run if the
  // scale was chosen before.
  if (c.geometry_correction || c.perspective_texturing)
    std::printf("morvathen: geometry correction %s, perspective texturing %s%s\n", c.geometry_correction ? "on" : "off",
                c.perspective_texturing ? "on" : "off",
                c.geometry_correction && g_video.scale <= 1 ? " (needs [video] supersampling >= 2 to be visible)" : "");
  if (c.cpu_mode) std::printf("morvathen: precise geometry CPU mode on\n");
}

#include "frontend/startup_pgxp.h"

#include <cstdlib>

#include "config/runtime_config.h"
#include "config/user_settings.h"
#include "devices/gte_precision.h"
#include "devices/pgxp.h"
#include "frontend/host_text.h"

namespace {

// A set variable decides: on unless empty or starting with "0".
bool env_or(const char *name, bool fallback) {
  return std::getenv(name) ? env_switch_on(name) != 0 : fallback;
}

}  // namespace

void apply_precise_geometry(const MorvathenV4::RuntimeConfig *game, const MorvathenV4::UserSettings &settings) {
  gte_precision_install_hooks();
  pgxp_set_cpu_mode(env_or("PSX_PGXP_CPU_MODE", game && game->pgxp_cpu_mode));
  if (game) pgxp_set_tolerance(float(game->pgxp_tolerance));
  bool geometry = game && game->geometry_correction;
  if (settings.geometry_correction.present) geometry = settings.geometry_correction.value;
  gte_geometry_correction_set(env_or("PSX_GEOMETRY_CORRECTION", geometry));
}

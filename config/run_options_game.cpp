/*
 * Copies the game's parsed settings into the machine's option record and prints the idle-skip
 * state. Apart from cd_instant_rate, each member it handles is overwritten even when the game is
 * silent, so the caller's values there do not survive.
 */
#include "config/run_options_game.h"

#include <cstdio>

#include "config/game_config.h"

namespace {

// The match is exact: "4x" gives 4, while "4X" or an unknown word gives 1, the same as an absent
// key.
int disc_speed_divisor(const MorvathenV4::RuntimeConfig &rc) {
  if (!rc.has_disc_speed) return 1;
  if (rc.disc_speed == "instant") return 0;
  if (rc.disc_speed == "4x") return 4;
  if (rc.disc_speed == "2x") return 2;
  return 1;
}

void take_warm_routes(const MorvathenV4::RuntimeConfig &rc, PsxRunOptions &options) {
  options.cd_warm_route_count = 0;
  for (const MorvathenV4::RuntimeConfig::WarmCdRoute &route : rc.warm_cd_routes) {
    // The record's arrays are fixed in size, so surplus routes, and surplus LBAs below, are
    // dropped silently.
    if (options.cd_warm_route_count == PSX_RUN_WARM_ROUTES_MAX) break;
    PsxRunWarmRoute &r = options.cd_warm_routes[options.cd_warm_route_count++];
    r.arm_lba = route.arm_lba;
    r.count = 0;
    for (int32_t lba : route.lbas)
      if (r.count < PSX_RUN_WARM_ROUTE_LBAS_MAX) r.lbas[r.count++] = lba;
    r.rate = route.instant_max_per_frame;
  }
}

}  // namespace

void apply_game_run_options(const MorvathenV4::GameConfig &game, PsxRunOptions &options) {
  const MorvathenV4::RuntimeConfig &rc = game.runtime;
  options.hle_scheduler = rc.hle_scheduler ? 1 : 0;
  options.idle_skip = rc.idle_skip ? 1 : 0;
  options.game_overlay_region_floor = rc.has_overlay_region_floor ? rc.overlay_region_floor : 0;
  options.cd_game_divisor = disc_speed_divisor(rc);
  if (rc.has_instant_max_per_frame) options.cd_instant_rate = rc.instant_max_per_frame;
  take_warm_routes(rc, options);
}

void log_game_run_options(const PsxRunOptions &options) {
  std::printf("morvathen: idle_skip %s%s\n", options.idle_skip ? "enabled" : "disabled",
              options.idle_skip_given ? " (environment override)" : "");
}

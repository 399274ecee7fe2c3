/*
 * Hands the configured event-horizon sites, and the query function with its addresses, to the
 * vsync-query shortcut.
 */
#include "frontend/startup_bios_hle.h"

#include "config/game_config.h"
#include "core/psx_vsync_query.h"

void apply_game_vsync_query(const MorvathenV4::GameConfig &game) {
  for (u32 ra : game.event_horizon_sites) psx_vsync_query_hle_add_event_horizon_site(ra);
  for (u32 ra : game.event_horizon_extra_sites) psx_vsync_query_hle_add_extra_event_horizon_site(ra);
  // The sites are registered either way, but one zero among these five values leaves the shortcut
  // unconfigured here.
  if (game.vsync_query_func && game.vsync_query_counter_addr && game.vsync_query_gpustat_ptr_addr &&
      game.vsync_query_timer1_ptr_addr && game.vsync_query_timer1_cache_addr)
    psx_vsync_query_hle_configure(game.vsync_query_func, game.vsync_query_counter_addr,
                                  game.vsync_query_gpustat_ptr_addr, game.vsync_query_timer1_ptr_addr,
                                  game.vsync_query_timer1_cache_addr);
}

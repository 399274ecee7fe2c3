/* The drive's settings, handed to it after its power-on (which clears the
   warm routes): the game's disc speed and instant budget, its warm routes
   and the roster of its discs. */
#include <cstdio>
#include <filesystem>

#include "machine/machine_internal.h"
#include "media/cdrom.h"

namespace {

/* The 1-based roster entry whose file stem is the mounted disc's, else the
   fallback. */
s32 roster_selection(const char *disc, const char *const *roster, int count, int fallback) {
  if (disc && *disc) {
    const std::filesystem::path stem = std::filesystem::path(disc).stem();
    for (int i = 0; i < count; ++i)
      if (roster[i] && std::filesystem::path(roster[i]).stem() == stem) return i + 1;
  }
  return fallback;
}

}  // namespace

extern "C" void psx_machine_disc_settings(const PsxRunOptions *o, const char *disc, const char *const *roster,
                                          int roster_count, int roster_fallback) {
  if (roster && roster_count >= 2)
    cdrom_disc_roster_set(roster, roster_count, roster_selection(disc, roster, roster_count, roster_fallback));
  else
    cdrom_disc_roster_set(nullptr, 0, 0);
  for (int i = 0; i < o->cd_warm_route_count && i < PSX_RUN_WARM_ROUTES_MAX; ++i) {
    const PsxRunWarmRoute &r = o->cd_warm_routes[i];
    cdrom_register_warm_route(r.arm_lba, r.lbas, r.count, r.rate);
    std::printf("morvathen: warm CD route armed at LBA %d (%zu entries, %d sectors/frame)\n", r.arm_lba,
                (size_t)r.count, r.rate);
  }
  cdrom_set_game_speed(o->cd_game_divisor);
  cdrom_set_instant_rate(o->cd_instant_rate);
  if (o->cd_game_divisor != 1)
    std::printf("morvathen: disc speed divisor=%d (applied post-BIOS, instant budget %d/frame)\n", o->cd_game_divisor,
                cdrom_get_instant_rate());
}

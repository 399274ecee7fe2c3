// Weak stand-ins for what the CD-ROM controller calls of areas not built yet
// (the event ring, netplay, save states): nothing is recorded, no netplay
// session runs, save-state names carry no disc token.
#include "media/cdrom_hooks.h"

#define WEAK extern "C" __attribute__((weak))

WEAK void event_ring_record(u32, u32) {}
WEAK int psx_netplay_cd_bisect_active(void) {
  return 0;
}
WEAK u32 psx_netplay_sim_tick(void) {
  return 0;
}
WEAK int psx_netplay_is_resimulating(void) {
  return 0;
}
WEAK void savestate_set_disc_scope(int) {}

// Weak stand-ins for the CD-ROM controller until media/ provides it.
#include "core/device_services.h"

#define WEAK extern "C" __attribute__((weak))

WEAK u32 cdrom_read(u32) { return 0; }
WEAK void cdrom_write(u32, u32) {}
WEAK void cdrom_advance(u32) {}
WEAK u32 cdrom_cycles_to_irq(u32) { return 0xFFFFFFFFu; }
WEAK int cdrom_load_in_progress(void) { return 0; }
WEAK void cdrom_notify_game_started(void) {}

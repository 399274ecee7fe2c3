// A CD-ROM controller without a drive, for tests that link the runtime
// without the disc media: registers read 0, no interrupt, no load. The
// channel-3 sector buffer (cdrom_dma_*) comes from the test itself.
#include "media/cdrom.h"

extern "C" {
u32 cdrom_read(u32) {
  return 0;
}
void cdrom_write(u32, u32) {}
void cdrom_advance(u32) {}
u32 cdrom_cycles_to_irq(u32) {
  return 0xFFFFFFFFu;
}
int cdrom_flag_read_sees_only_events(void) {
  return 1;
}
int cdrom_load_in_progress(void) {
  return 0;
}
void cdrom_notify_game_started(void) {}
}

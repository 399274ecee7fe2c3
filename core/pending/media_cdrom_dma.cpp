// Weak stand-ins for the CD-ROM sector buffer that DMA channel 3 reads, until
// media/ provides the controller: no data is ever ready.
#include <cstring>

#include "devices/dma_hooks.h"

#define WEAK extern "C" __attribute__((weak))

WEAK int cdrom_dma_ready(void) {
  return 0;
}
WEAK u32 cdrom_dma_read(void) {
  return 0;
}
/* An empty slot in the default mode: a 2,048-byte data sector. */
WEAK u32 cdrom_dma_sector_word_count(void) {
  return 512;
}
WEAK s32 cdrom_get_setloc_lba(void) {
  return -1;
}
WEAK void cdrom_debug_snapshot(CdromDebugSnapshot *out) {
  if (out) std::memset(out, 0, sizeof(*out));
}

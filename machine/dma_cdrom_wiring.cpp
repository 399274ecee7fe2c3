// The CD-ROM controller as the DMA controller reaches it on channel 3.
#include "devices/dma_cdrom_port.h"
#include "media/cdrom.h"
#include "media/cdrom_diag.h"

namespace {

// Builds the DMA side's view from a debug snapshot. When the current size is 0 the last sector's
// size stands in, and when the last sector's mode is 0 the drive's current mode does.
void cdrom_dma_sector(DmaCdromSector *out) {
  CdromDebugSnapshot cd{};
  cdrom_debug_snapshot(&cd);
  out->lba = cd.last_sector_lba;
  out->size = cd.size > 0 ? cd.size : cd.last_sector_size;
  out->read_pos = cd.read_pos;
  out->mode = cd.last_sector_mode ? cd.last_sector_mode : cd.mode;
  out->data_available = cd.data_available ? 1 : 0;
}

}  // namespace

// C linkage and external visibility let the DMA controller link to this table by name.
extern "C" const DmaCdromPort g_dma_cdrom = {
    .dma_ready = cdrom_dma_ready,
    .dma_read = cdrom_dma_read,
    .dma_sector_word_count = cdrom_dma_sector_word_count,
    .setloc_lba = cdrom_get_setloc_lba,
    .sector = cdrom_dma_sector,
};

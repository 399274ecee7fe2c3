/* The CD-ROM controller as the DMA controller reaches it on channel 3: its
   data port and the sector the transfer history records. The machine
   defines the one table, every member set, so the devices never include the
   disc side. */
#ifndef MORV_DEVICES_DMA_CDROM_PORT_H
#define MORV_DEVICES_DMA_CDROM_PORT_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The controller's current sector as the history records it. */
typedef struct DmaCdromSector {
  s32 lba;         /* the last sector read */
  s32 size;        /* bytes of the current slot, else of the last sector */
  s32 read_pos;    /* the current slot's read position */
  u8 mode;         /* the last sector's mode, else the drive's */
  u8 data_available;
} DmaCdromSector;

typedef struct DmaCdromPort {
  int (*dma_ready)(void);
  u32 (*dma_read)(void);
  /* Words of one sector, for a block count of 0. */
  u32 (*dma_sector_word_count)(void);
  s32 (*setloc_lba)(void);
  void (*sector)(DmaCdromSector *out);
} DmaCdromPort;

extern const DmaCdromPort g_dma_cdrom;

#ifdef __cplusplus
}
#endif

#endif

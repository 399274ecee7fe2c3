// Weak stand-ins for what the CD-ROM controller calls of the SPU and DMA, for
// builds of the disc media without them: no audio input, no channel-3
// transfer.
#include "core/cpu_state.h"

#define WEAK_C extern "C" __attribute__((weak))

WEAK_C void spu_cd_audio_push(const s16 *, int) {}
WEAK_C void spu_cd_audio_reset(void) {}
WEAK_C void audio_trace_event(u32, s32, s32) {}
WEAK_C int dma_cdrom_transfer_active(void) {
  return 0;
}

/* WAV dump of SPU output for listening and measuring (sox, soxi): 16-bit
   PCM, interleaved stereo. */
#ifndef MORV_DEVICES_SPU_WAV_H
#define MORV_DEVICES_SPU_WAV_H

#include <stddef.h>

#include "core/cpu_state.h"
#include "core/psx_error.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes `count` stereo frames at `rate` Hz to `path` through a temporary file
   renamed over it. 1 on success; 0 with a message in `err` (when given) and a
   log line otherwise. */
int spu_wav_write(const char *path, const s16 *frames, u32 count, u32 rate, PsxError *err);

#ifdef __cplusplus
}
#endif

#endif

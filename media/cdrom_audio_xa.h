/* XA-ADPCM signal path of the CD-ROM controller: 4-bit ADPCM sectors to
   stereo frames, linear resampling to 44.1 kHz, and the 2 x 2 volume matrix
   (0x80 = unity). Pure functions over caller buffers. */
#ifndef MORV_MEDIA_CDROM_AUDIO_XA_H
#define MORV_MEDIA_CDROM_AUDIO_XA_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CD_XA_MAX_DECODED 4032 /* mono: 18 groups x 8 units x 28 samples */
#define CD_XA_MAX_OUTPUT 9408

/* Decodes the 2,304 bytes of 18 sound groups (raw sector offset 24) into
   interleaved stereo frames; mono samples go to both channels. The histories
   hold the last sample and the one before it; a mono stream keeps both equal.
   Returns the frame count (2,016 stereo, 4,032 mono). */
s32 cd_xa_decode_sector(const u8 *groups, int stereo, s32 hist_l[2], s32 hist_r[2], s16 *out);

/* Linear interpolation of `count` frames at `rate` Hz to 44,100 Hz, position
   reset at the start; at most CD_XA_MAX_OUTPUT frames. Returns the count. */
s32 cd_xa_resample(const s16 *in, s32 count, s32 rate, s16 *out);

/* L' = (L*v[0] >> 7) + (R*v[2] >> 7), R' = (L*v[1] >> 7) + (R*v[3] >> 7),
   saturated; the unity matrix 80 00 00 80 leaves frames untouched. */
void cd_xa_apply_volume(s16 *frames, s32 count, const u8 v[4]);

#ifdef __cplusplus
}
#endif

#endif

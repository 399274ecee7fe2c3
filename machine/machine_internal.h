/* What the machine's own files share: the host record and the SPU clock
   with its audio ring. */
#ifndef MORV_MACHINE_MACHINE_INTERNAL_H
#define MORV_MACHINE_MACHINE_INTERNAL_H

#include "core/run_options.h"
#include "machine/host.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Copies the record (NULL: every door closed). */
void psx_host_set(const PsxHost *host);

/* The audio ring's writer side: the contiguous room at the write head (at
   most `want` frames; the oldest unread frames are overwritten), then the
   frames actually written. */
s16 *psx_audio_ring_room(int want, int *frames);
void psx_audio_ring_commit(int frames);
void psx_audio_ring_reset(void);

/* Registers the clocks' state section, empties the audio ring and restarts
   the SPU clock at cycle 0. */
void psx_machine_audio_reset(void);
/* The SPU clock: renders the frames due since the last call (one per 768
   cycles) into the audio ring and tells the host when frames arrived. Runs
   at every SPU sample event and after every VBlank. */
void psx_machine_spu_clock(void);

/* After the drive's power-on: the options' disc speed, instant budget and
   warm routes, and a roster of two or more discs with the entry named like
   the mounted disc selected (else the 1-based fallback); a shorter one
   empties the roster. */
void psx_machine_disc_settings(const PsxRunOptions *options, const char *disc, const char *const *roster,
                               int roster_count, int roster_fallback);

#ifdef __cplusplus
}
#endif

#endif

/* Sound chip: 24 ADPCM voices over 512 KiB of sound RAM with pitch, Gaussian
   interpolation, ADSR envelopes and volume sweeps, a noise generator, the
   reverb unit working in the same RAM, CD audio input and capture buffers.

   The SPU has no clock of its own: voices advance only when the machine's SPU
   clock asks `spu_render` for the frames owed, one 44.1 kHz stereo frame per
   768 guest cycles. Everything runs on the emulation thread.

   Guest registers: 0x1F801C00-0x1F801DFF (read/write) and 0x1F801E00-0x1F801E5F
   (current voice volumes, read only). Register values that hold sound-RAM
   addresses count 8-byte units. */
#ifndef MORV_DEVICES_SPU_H
#define MORV_DEVICES_SPU_H

#include <stddef.h>

#include "core/cpu_state.h"
#include "core/psx_error.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SPU_RAM_BYTES 0x80000u
#define SPU_VOICES 24
#define SPU_SNAPSHOT_BYTES 3124u
#define SPU_EVENT_RING 1048576u
#define SPU_CD_RING_FRAMES 352800u
#define SPU_RENDER_MAX_FRAMES 2048

/* Machine initialisation: RAM, registers, voices, mixer state, the event ring,
   the CD input ring and the shadow mixer back to power-on. SPUCNT 0 leaves the
   chip disabled (silent) until the guest enables it. */
void spu_init(void);

/* Guest register access (16-bit bus; the low half of `value` is written).
   Addresses outside the register ranges read 0 and are not written. */
u32 spu_read(u32 address);
void spu_write(u32 address, u32 value);
/* SPUCNT; the core schedules sample boundaries while its bit 6 is set. */
u32 spu_ctrl_read(void);

/* DMA channel 4: one word at the transfer address, which then advances by 4. */
void spu_dma_write(u32 word);
u32 spu_dma_read(void);
int spu_dma_ready(void);

/* Sound RAM (machine-state section 10, hashed by netplay). */
u8 *spu_get_ram(void);
u8 *spu_get_ram_ptr(void);
u32 spu_get_ram_bytes(void);
/* Copies min(length, 0x80000 - address) bytes; 0 for a null `out` or an
   address above 0x7FFFF. */
u32 spu_ram_peek(u32 address, void *out, u32 length);

/* Mixing: `count` interleaved stereo frames (left, right) into `out`. Callers
   pass at most SPU_RENDER_MAX_FRAMES; longer calls render every frame but trace
   only the first 2,048. Nothing happens for a null buffer or a count below 1. */
void spu_render(s16 *out, int count);

/* CD audio input (44.1 kHz stereo frames) fed by the CD-ROM controller; an
   eight-second ring that drops its oldest frames when full. */
void spu_cd_audio_push(const s16 *frames, int count);
void spu_cd_audio_reset(void);

/* Machine-state section 9 (version 1): 3,124 bytes little-endian. */
u32 spu_snapshot_bytes(void);
void spu_snapshot_write(u8 *buffer);
/* 1 when `buffer` holds a blob this SPU can load; else 0 with the reason in
   `err` (when given). */
int spu_snapshot_validate(const u8 *buffer, size_t length, PsxError *err);
/* Loads a blob: everything is decoded and checked first, so a refused blob
   (wrong size, out-of-range voice position or phase, capture position) leaves
   the SPU untouched. 1 on success, 0 (with a log line) otherwise. */
int spu_snapshot_read(const u8 *buffer, size_t length);
/* CRC-32 of the blob's registers (bytes 4-515), voices (516-3059) and
   globals (3060-3123). */
void spu_snapshot_part_digests(u32 out[3]);

#ifdef __cplusplus
}
#endif

#endif

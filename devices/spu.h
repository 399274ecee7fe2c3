/* Sound chip: 24 ADPCM voices over 512 KiB of sound RAM with pitch, Gaussian
   interpolation, ADSR envelopes and volume sweeps, a noise generator, the
   reverb unit working in the same RAM, CD audio input and capture buffers.

   The SPU has no clock of its own: voices advance only when the host audio
   pump asks `spu_render` for the frames owed, one 44.1 kHz stereo frame per
   768 guest cycles. Everything runs on the emulation thread.

   Guest registers: 0x1F801C00-0x1F801DFF (read/write) and 0x1F801E00-0x1F801E5F
   (current voice volumes, read only). Register values that hold sound-RAM
   addresses count 8-byte units. */
#ifndef MORV_DEVICES_SPU_H
#define MORV_DEVICES_SPU_H

#include <stddef.h>

#include "core/cpu_state.h"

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
int spu_snapshot_validate(const u8 *buffer, size_t length, char *err, size_t err_cap);
/* Loads a blob: everything is decoded and checked first, so a refused blob
   (wrong size, out-of-range voice position or phase, capture position) leaves
   the SPU untouched. 1 on success, 0 (with a log line) otherwise. */
int spu_snapshot_read(const u8 *buffer, size_t length);
/* CRC-32 of the blob's registers (bytes 4-515), voices (516-3059) and
   globals (3060-3123). */
void spu_snapshot_part_digests(u32 out[3]);

/* Debug views. */
typedef struct SpuVoiceState {
  s32 active;
  u16 vol_left, vol_right, pitch, start_addr, adsr_lo, adsr_hi, repeat_reg;
  u32 current_addr;
  u32 repeat_addr;
  u16 position_flags; /* position * 256 + flags byte of the current block */
  u16 pitch_counter;  /* low 16 bits */
  u16 env_level;
  u8 env_phase; /* 0 attack, 1 decay, 2 sustain, 3 release */
  s16 live_left, live_right;
} SpuVoiceState;

typedef struct SpuGlobalState {
  u16 spucnt, main_vol_left, main_vol_right;
  u64 kon_koff;     /* key-on latch (low 32, 24 bits), key-off latch (high) */
  u64 pmon_non;     /* pitch-modulation pair (low), noise-enable pair (high) */
  u64 eon_endx;     /* reverb-enable pair (low), ENDX latch (high) */
  u32 active_mask;
  u8 irq_flag;
  u8 reverb_writes; /* SPUCNT bit 7 */
  u64 irq_rev_base; /* IRQ address * 8 (low), reverb base * 8 (high) */
  u32 rev_cur, capture_pos;
  u16 noise_lfsr;
  u32 sweep_left_mask, sweep_right_mask;
  u8 main_sweep_bits; /* bit 0 left, bit 1 right */
} SpuGlobalState;

typedef struct SpuDebugInfo {
  s32 spucnt;
  s32 active_mask;
  s16 main_vol_left, main_vol_right;
  s16 cd_vol_left, cd_vol_right;
  s32 key_on_count;
  u64 render_frames, nonzero_frames;
  s32 last_peak, peak;
  s32 cd_fill;
  u64 cd_pushed, cd_overflowed, cd_underflowed;
} SpuDebugInfo;

void spu_get_voice_state(int voice, SpuVoiceState *out);
void spu_get_global_state(SpuGlobalState *out);
void spu_debug_info(SpuDebugInfo *out);

/* Event ring: what the voices and the interrupt did, newest 1,048,576 kept. */
enum {
  SPU_EVENT_KEY_ON = 1,       /* value: start address in bytes */
  SPU_EVENT_KEY_OFF = 2,      /* value: current address */
  SPU_EVENT_LOOP_STOP = 3,    /* loop end without repeat; value: repeat address */
  SPU_EVENT_LOOP_REPEAT = 4,  /* loop end with repeat; value: repeat address */
  SPU_EVENT_IRQ = 5,          /* value: byte address */
};

typedef struct SpuEvent {
  u64 sequence;
  u32 frame;    /* host frame number */
  u8 kind;
  u8 voice;     /* 0xFF for none */
  u16 start_reg;
  u32 value;
  u32 adsr;     /* ADSR low | high << 16 */
  u16 vol_left_reg, vol_right_reg;
} SpuEvent;

u64 spu_event_total(void);
/* Copies the newest min(n, total, ring) events, oldest first; returns the count. */
u32 spu_event_get(SpuEvent *out, u32 n);
void spu_event_reset(void);

#ifdef __cplusplus
}
#endif

#endif

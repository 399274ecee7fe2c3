/* Diagnostics of the SPU: read-only views of voices and globals for the
   debug tools, the mixer and CD-input figures, and the event ring. Nothing
   here is machine state. */
#ifndef MORV_DEVICES_SPU_DIAG_H
#define MORV_DEVICES_SPU_DIAG_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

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
  u64 kon_koff; /* key-on latch (low 32, 24 bits), key-off latch (high) */
  u64 pmon_non; /* pitch-modulation pair (low), noise-enable pair (high) */
  u64 eon_endx; /* reverb-enable pair (low), ENDX latch (high) */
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
  SPU_EVENT_KEY_ON = 1,      /* value: start address in bytes */
  SPU_EVENT_KEY_OFF = 2,     /* value: current address */
  SPU_EVENT_LOOP_STOP = 3,   /* loop end without repeat; value: repeat address */
  SPU_EVENT_LOOP_REPEAT = 4, /* loop end with repeat; value: repeat address */
  SPU_EVENT_IRQ = 5,         /* value: byte address */
};

typedef struct SpuEvent {
  u64 sequence;
  u32 frame; /* host frame number */
  u8 kind;
  u8 voice; /* 0xFF for none */
  u16 start_reg;
  u16 pitch_reg;
  u32 value;
  u32 adsr; /* ADSR low | high << 16 */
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

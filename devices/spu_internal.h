/* The SPU's state record, shared by its source files (spu*.cpp) only. The
   record holds exactly what machine-state section 9 saves; sound RAM is
   section 10. */
#ifndef MORV_DEVICES_SPU_INTERNAL_H
#define MORV_DEVICES_SPU_INTERNAL_H

#include "core/state.h"
#include "devices/spu.h"
#include "devices/spu_diag.h"

/* Register indices: (address - 0x1F801C00) / 2. Voice v owns 8 * v .. 8 * v + 7. */
enum SpuReg : u32 {
  SPU_V_VOL_L = 0,
  SPU_V_VOL_R = 1,
  SPU_V_PITCH = 2,
  SPU_V_START = 3,
  SPU_V_ADSR_LO = 4,
  SPU_V_ADSR_HI = 5,
  SPU_V_ENV = 6,
  SPU_V_REPEAT = 7,
  SPU_R_MAIN_VOL_L = 0xC0,
  SPU_R_MAIN_VOL_R = 0xC1,
  SPU_R_REV_OUT_L = 0xC2,
  SPU_R_REV_OUT_R = 0xC3,
  SPU_R_KON_LO = 0xC4,
  SPU_R_KON_HI = 0xC5,
  SPU_R_KOFF_LO = 0xC6,
  SPU_R_KOFF_HI = 0xC7,
  SPU_R_PMON_LO = 0xC8,
  SPU_R_PMON_HI = 0xC9,
  SPU_R_NON_LO = 0xCA,
  SPU_R_NON_HI = 0xCB,
  SPU_R_EON_LO = 0xCC,
  SPU_R_EON_HI = 0xCD,
  SPU_R_ENDX_LO = 0xCE,
  SPU_R_ENDX_HI = 0xCF,
  SPU_R_REV_BASE = 0xD1,
  SPU_R_IRQ_ADDR = 0xD2,
  SPU_R_XFER_ADDR = 0xD3,
  SPU_R_XFER_DATA = 0xD4,
  SPU_R_SPUCNT = 0xD5,
  SPU_R_XFER_CTRL = 0xD6,
  SPU_R_SPUSTAT = 0xD7,
  SPU_R_CD_VOL_L = 0xD8,
  SPU_R_CD_VOL_R = 0xD9,
  SPU_R_CUR_MAIN_L = 0xDC,
  SPU_R_CUR_MAIN_R = 0xDD,
  /* Reverb configuration, 0x1F801DC0-0x1F801DFE. */
  SPU_R_APF1_OFF = 0xE0,
  SPU_R_APF2_OFF = 0xE1,
  SPU_R_IIR_VOL = 0xE2,
  SPU_R_COMB1_VOL = 0xE3,
  SPU_R_COMB2_VOL = 0xE4,
  SPU_R_COMB3_VOL = 0xE5,
  SPU_R_COMB4_VOL = 0xE6,
  SPU_R_WALL_VOL = 0xE7,
  SPU_R_APF1_VOL = 0xE8,
  SPU_R_APF2_VOL = 0xE9,
  SPU_R_SAME_L = 0xEA,
  SPU_R_SAME_R = 0xEB,
  SPU_R_COMB1_L = 0xEC,
  SPU_R_COMB1_R = 0xED,
  SPU_R_COMB2_L = 0xEE,
  SPU_R_COMB2_R = 0xEF,
  SPU_R_SAME_SRC_L = 0xF0,
  SPU_R_SAME_SRC_R = 0xF1,
  SPU_R_CROSS_L = 0xF2,
  SPU_R_CROSS_R = 0xF3,
  SPU_R_COMB3_L = 0xF4,
  SPU_R_COMB3_R = 0xF5,
  SPU_R_COMB4_L = 0xF6,
  SPU_R_COMB4_R = 0xF7,
  SPU_R_CROSS_SRC_L = 0xF8,
  SPU_R_CROSS_SRC_R = 0xF9,
  SPU_R_APF1_L = 0xFA,
  SPU_R_APF1_R = 0xFB,
  SPU_R_APF2_L = 0xFC,
  SPU_R_APF2_R = 0xFD,
  SPU_R_IN_VOL_L = 0xFE,
  SPU_R_IN_VOL_R = 0xFF,
};

enum SpuPhase : u8 { SPU_ATTACK = 0, SPU_DECAY = 1, SPU_SUSTAIN = 2, SPU_RELEASE = 3 };

/* Samples of a voice: s[0..2] are samples 25-27 of the block before, s[3..30]
   the 28 samples of the current block, so s[3 + p - k] is "p - k". */
enum { SPU_PREV = 3, SPU_BLOCK_SAMPLES = 28 };

struct SpuVoice {
  s32 active;
  u32 cur_addr;    /* bytes */
  u32 repeat_addr; /* bytes */
  s16 s[SPU_PREV + SPU_BLOCK_SAMPLES];
  s32 position;      /* 0-27; 28 fetches the next block */
  u32 pitch_counter; /* fraction of a sample in 1/4096 */
  s16 adpcm_new, adpcm_old;
  u8 flags; /* flags byte of the current block */
  u16 env_level;
  s32 env_counter;
  u8 env_phase;
};

/* Volume sweep: the register value * 2 in fixed mode, the live level in sweep mode. */
struct SpuSweepEnv {
  s16 level;
  s32 counter;
};

struct SpuCore {
  u16 regs[256];
  SpuVoice voice[SPU_VOICES];
  SpuSweepEnv sweep_voice[SPU_VOICES][2];
  SpuSweepEnv sweep_main[2];
  u32 transfer_addr;
  u32 key_on_count;
  u32 endx_latch;
  u32 kon_latch;
  u32 koff_latch;
  u8 irq_flag;
  u16 noise_lfsr;
  s32 noise_timer;
  u32 rev_cur;
  u8 rev_phase;
  s32 rev_in_hold_l, rev_in_hold_r;
  s32 rev_out_l, rev_out_r;
  u32 capture_pos; /* bytes, 0-0x3FE */
};

/* Diagnostic counters of the mixer (not saved). */
struct SpuMixStats {
  u64 render_frames;
  u64 nonzero_frames;
  s32 peak;
  s32 last_peak;
};

extern SpuCore g_spu;
extern SpuMixStats g_spu_stats;
extern u8 g_spu_ram[SPU_RAM_BYTES];

static inline s32 spu_clamp16(s32 v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }
static inline s32 spu_clamp16_64(s64 v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : (s32)v); }

/* Fixed volume: the register's low 15 bits doubled; sweep mode: the live level. */
static inline s32 spu_volume_level(u16 reg, const SpuSweepEnv &env) {
  return (reg & 0x8000u) ? env.level : (s16)(u16)(reg << 1);
}

/* Registers sections 9 and 10 (spu_snapshot.cpp); called by spu_init. */
void spu_state_register();

void spu_irq_raise_at(u32 unit);
/* Interrupt check of an access of `length` bytes at `address`: only while
   SPUCNT bit 6 is set, and once until acknowledged. */
static inline void spu_irq_check(u32 address, u32 length) {
  if (!(g_spu.regs[SPU_R_SPUCNT] & 0x40u) || g_spu.irq_flag) return;
  const u32 a = address & 0x7FFFFu;
  const u32 unit = g_spu.regs[SPU_R_IRQ_ADDR];
  if (unit >= (a >> 3) && unit <= ((a + length - 1u) >> 3)) spu_irq_raise_at(unit);
}

void spu_event_record(u8 kind, u8 voice, u32 value);

/* Voice side (spu_voice.cpp). */
extern const s16 spu_gauss_table[512];
/* Decodes one 16-byte ADPCM block into 28 samples, carrying the history. */
void spu_adpcm_decode(const u8 *block, s16 *out, s16 *newest, s16 *older);

struct SpuShadowFrame;
struct SpuVoiceMix {
  s32 dry_l, dry_r; /* sums of t x volume */
  s32 rev_l, rev_r; /* the same for voices routed to the reverb */
  s32 t1, t3;       /* outputs of voices 1 and 3, for the capture */
};
/* Steps 2-3 of a frame: the voice volume sweeps, then every active voice's
   sample, envelope and pitch. `tap` (may be null) receives what each voice played. */
void spu_voices_mix_frame(SpuVoiceMix *mix, s16 noise, SpuShadowFrame *tap);
int spu_any_voice_active(void);

/* Reverb (spu_reverb.cpp). */
void spu_reverb_step(s32 in_l, s32 in_r, int writes);

/* CD ring figures for the debug view (spu_mix.cpp). */
void spu_cd_audio_stats(SpuDebugInfo *out);
/* The CD input ring's held frames, oldest first (a load keeps them from
   the ring's start). */
void spu_cd_ring_visit(PsxStateVisitor *v);

#endif

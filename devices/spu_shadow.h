/* Shadow high-quality mix: while enabled, the mixer records what every voice
   played (the tap) and a floating-point mix of the voices with cubic
   interpolation is computed beside the exact one. The shadow frames replace
   the exact ones only while the verifier (devices/audio_shadow.h) judges the
   two alike; it holds voices and main volume only (no CD audio, no reverb). */
#ifndef MORV_DEVICES_SPU_SHADOW_H
#define MORV_DEVICES_SPU_SHADOW_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SPU_SHADOW_TAP_FRAMES 2048

typedef struct SpuShadowTap {
  s16 s[4];       /* samples p-1 (at least 0), p, p+1, p+2 (at most 27) of the current block */
  float fraction; /* pitch counter / 4096 */
  u16 env_level;
  s16 vol_left;   /* volume level / 2 */
  s16 vol_right;
  u8 valid;
} SpuShadowTap;

typedef struct SpuShadowFrame {
  SpuShadowTap voice[24];
  s16 main_left; /* main volume level / 2 */
  s16 main_right;
  s32 enabled;   /* the SPU was enabled for this frame */
} SpuShadowFrame;

typedef struct SpuShadowInfo {
  s32 enabled;
  s32 active;
  u64 degrade_count;
  float last_correlation;
  float last_level_ratio;
  float gain;
  char last_degrade_reason[160];
} SpuShadowInfo;

/* The configured switch (from the user's settings, before spu_init). */
void spu_shadow_set_enabled(s32 on);
/* Decided once: PSX_AUDIO_SHADOW when set (on when it begins with 1, O, T, Y,
   o, t or y), else the configured switch. */
int spu_shadow_enabled(void);
void spu_shadow_reset(void);
/* After each render: shadow mix, verdict and, while the shadow is trusted,
   replacement of the first tapped frames of `out`. */
void spu_shadow_process(s16 *out, int count);
void spu_shadow_get_info(SpuShadowInfo *out);
SpuShadowFrame *spu_shadow_tap_buffer(void);
u32 spu_shadow_tap_count(void);

/* Mixer side: start a render's tap (clears min(count, 2,048) records) and
   publish how many frames it tapped. */
void spu_shadow_tap_begin(int count);
void spu_shadow_tap_set_count(u32 frames);

#ifdef __cplusplus
}
#endif

#endif

/* Verifier of a shadow audio mix against the exact one. Smoothed magnitudes
   of both are sampled every 64 frames; every 1,024 samples (65,536 frames)
   their levels and envelope correlation decide whether the shadow may stand
   in for the exact mix. Three failed windows while trusted degrade it, and
   each fall-back doubles the passing windows needed again (at most 16). */
#ifndef MORV_DEVICES_AUDIO_SHADOW_H
#define MORV_DEVICES_AUDIO_SHADOW_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SHADOW_VERIFIER_POINTS 1024

enum { SHADOW_VERDICT_NONE = 0, SHADOW_VERDICT_PASS = 1, SHADOW_VERDICT_FAIL = 2 };

typedef struct ShadowVerifier {
  float mag[4]; /* smoothed |canon left|, |canon right|, |shadow left|, |shadow right| */
  u32 decimation;
  float canon_hist[2][SHADOW_VERIFIER_POINTS];
  float shadow_hist[2][SHADOW_VERIFIER_POINTS];
  u32 hist_count;
  u32 strikes;
  float gain;
  u8 calibrated;
  float calib_ratio[3];
  u32 calib_samples;
  u8 active;
  u32 passes_required;
  u32 passes;
  u64 degrade_count;
  char degrade_reason[160];
  float last_correlation;
  float last_level_ratio;
} ShadowVerifier;

void shadow_verifier_init(ShadowVerifier *v);
/* One frame of both mixes (as fractions of full scale): 0 no verdict, 1 pass, 2 fail. */
int shadow_verifier_judge(ShadowVerifier *v, float canon_left, float canon_right, float shadow_left,
                          float shadow_right);

#ifdef __cplusplus
}
#endif

#endif

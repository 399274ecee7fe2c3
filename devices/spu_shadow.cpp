/* Shadow high-quality mix: switch, tap, cubic (Catmull-Rom) voice mix and
   the hand-over to and from the exact mix. */
#include "devices/spu_shadow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/run_options.h"
#include "devices/audio_shadow.h"
#include "util/psx_log.h"

namespace {

s32 s_cfg;
int s_decision = -1; /* -1 undecided, 0 off, 1 on */

SpuShadowFrame s_tap[SPU_SHADOW_TAP_FRAMES];
// Number of leading tap records that are ready; zero makes spu_shadow_process return at once.
u32 s_tap_count;
float s_shadow_l[SPU_SHADOW_TAP_FRAMES];
float s_shadow_r[SPU_SHADOW_TAP_FRAMES];

ShadowVerifier s_verifier;
SpuShadowInfo s_info;
static_assert(sizeof(SpuShadowInfo) == 192, "SpuShadowInfo is a 192-byte record");

constexpr float kQ15 = 1.0f / 32768.0f;
// The tap stores volume levels halved, so dividing by 16384 gives the same scale as the full level
// over 32768.
constexpr float kQ14 = 1.0f / 16384.0f;

void mix_frame(const SpuShadowFrame &f, float gain, float *out_l, float *out_r) {
  if (!f.enabled) {
    *out_l = *out_r = 0.0f;
    return;
  }
  float sum_l = 0.0f, sum_r = 0.0f;
  for (const SpuShadowTap &t : f.voice) {
    if (!t.valid) continue;
    const float fm = t.s[0] * kQ15, e = t.s[1] * kQ15, g = t.s[2] * kQ15, h = t.s[3] * kQ15 / 2.0f;
    const float d = t.fraction;
    // Catmull-Rom cubic in Horner form, with h already halved. At d = 0 it yields e, at d = 1 it
    // yields g, so the curve passes through the samples.
    float y = (((1.5f * e - 0.5f * fm - 1.5f * g + h) * d + (fm - 2.5f * e + 2.0f * g - h)) * d + (0.5f * g - 0.5f * fm)) * d + e;
    y *= t.env_level * kQ15;
    sum_l += y * t.vol_left * kQ14;
    sum_r += y * t.vol_right * kQ14;
  }
  *out_l = f.main_left * kQ14 * sum_l * gain;
  *out_r = f.main_right * kQ14 * sum_r * gain;
}

// Saturates, then truncates toward zero: 1.0 scales to 32768 and becomes 32767.
s16 to_pcm(float v) {
  const float x = v * 32768.0f;
  if (x > 32767.0f) return 32767;
  if (x < -32768.0f) return -32768;
  return (s16)x;
}

}  // namespace

extern "C" void spu_shadow_set_enabled(s32 on) {
  s_cfg = on ? 1 : 0;
  // Makes the next query decide again. A run option of zero or more still wins over this setting.
  s_decision = -1;
}

extern "C" int spu_shadow_enabled(void) {
  if (s_decision < 0) {
    const int option = psx_run_options()->audio_shadow;
    s_decision = option >= 0 ? (option ? 1 : 0) : s_cfg;
  }
  return s_decision;
}

extern "C" void spu_shadow_reset(void) {
  // Must precede the query below, so that the info record shows a fresh decision.
  s_decision = -1;
  shadow_verifier_init(&s_verifier);
  s_info = SpuShadowInfo{};
  s_info.enabled = spu_shadow_enabled();
  s_info.gain = 1.0f;
  s_tap_count = 0;
}

extern "C" void spu_shadow_tap_begin(int count) {
  const int n = count < SPU_SHADOW_TAP_FRAMES ? count : SPU_SHADOW_TAP_FRAMES;
  // Clearing also resets the valid and enabled marks, so voices and frames the mixer skips add
  // nothing.
  if (n > 0) std::memset(s_tap, 0, (size_t)n * sizeof s_tap[0]);
  s_tap_count = 0;
}

extern "C" void spu_shadow_tap_set_count(u32 frames) { s_tap_count = frames; }
extern "C" SpuShadowFrame *spu_shadow_tap_buffer(void) { return s_tap; }
extern "C" u32 spu_shadow_tap_count(void) { return s_tap_count; }

extern "C" void spu_shadow_process(s16 *out, int count) {
  if (!spu_shadow_enabled() || !out || count < 1 || s_tap_count == 0) return;
  const u32 n = s_tap_count < (u32)count ? s_tap_count : (u32)count;
  const bool was_active = s_verifier.active != 0;
  // Frames are judged while the shadow is inactive too. The out samples compared here are still
  // the exact mix, as replacement waits until the loop has ended.
  for (u32 i = 0; i < n; ++i) {
    mix_frame(s_tap[i], s_verifier.gain, &s_shadow_l[i], &s_shadow_r[i]);
    shadow_verifier_judge(&s_verifier, out[2 * i] * kQ15, out[2 * i + 1] * kQ15, s_shadow_l[i], s_shadow_r[i]);
  }
  s_info.enabled = 1;
  s_info.active = s_verifier.active;
  s_info.degrade_count = s_verifier.degrade_count;
  s_info.last_correlation = s_verifier.last_correlation;
  s_info.last_level_ratio = s_verifier.last_level_ratio;
  s_info.gain = s_verifier.gain;
  // Reports only a change from active to inactive, then clears the reason so it is not reported
  // again.
  if (was_active && !s_verifier.active && s_verifier.degrade_reason[0]) {
    std::memcpy(s_info.last_degrade_reason, s_verifier.degrade_reason, sizeof s_info.last_degrade_reason);
    psx_log(PSX_LOG_WARN, "[spu_shadow] DEGRADED: reverting to canon SPU mix — %s\n", s_verifier.degrade_reason);
    s_verifier.degrade_reason[0] = 0;
  }
  // The verdict after the last frame decides for the whole render. With 3000 frames rendered and
  // 2048 tapped, the last 952 keep the exact mix.
  if (!s_verifier.active) return;
  for (u32 i = 0; i < n; ++i) {
    out[2 * i] = to_pcm(s_shadow_l[i]);
    out[2 * i + 1] = to_pcm(s_shadow_r[i]);
  }
}

extern "C" void spu_shadow_get_info(SpuShadowInfo *out) {
  if (out) *out = s_info;
}

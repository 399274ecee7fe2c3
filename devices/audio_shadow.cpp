/* Shadow mix verifier: envelope follower, decimated histories, windowed
   level ratio and lagged envelope correlation, calibration and verdicts. */
#include "devices/audio_shadow.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr u32 kPoints = SHADOW_VERIFIER_POINTS;
constexpr u32 kDecimation = 64;
constexpr u32 kMaxLag = 56;
constexpr u32 kWindow = kPoints - kMaxLag; /* 968 points compared per lag */
// Each frame closes 0.75% of the gap to the input, a time constant of about 133 frames or two
// stored points.
constexpr float kFollow = 0.0075f;

double mean(const float *x, u32 n) {
  double s = 0;
  for (u32 i = 0; i < n; ++i) s += x[i];
  return s / n;
}

/* Pearson correlation of x and y over n points; false when either is flat. */
bool pearson(const float *x, const float *y, u32 n, double *out) {
  const double mx = mean(x, n), my = mean(y, n);
  double sxx = 0, syy = 0, sxy = 0;
  for (u32 i = 0; i < n; ++i) {
    const double dx = x[i] - mx, dy = y[i] - my;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
  }
  // A flat series would make the division below meaningless.
  if (sxx <= 1e-12 || syy <= 1e-12) return false;
  *out = sxy / std::sqrt(sxx * syy);
  return true;
}

// Canon is read from point 56 and shadow from points 56 down to 0, so the search covers a shadow
// that runs 0 to 56 points ahead, in steps of 2. The best channel average wins.
double correlation(const ShadowVerifier *v) {
  double spread = 0;
  for (u32 ch = 0; ch < 2; ++ch) {
    const double m = mean(v->canon_hist[ch], kPoints);
    for (u32 i = 0; i < kPoints; ++i) spread += (v->canon_hist[ch][i] - m) * (v->canon_hist[ch][i] - m);
  }
  // A steady exact mix has no shape to compare, so it counts as a full match and the level ratio
  // decides.
  if (spread / kPoints <= 1e-10) return 1.0;
  bool any = false;
  double best = 0;
  for (int lag = (int)kMaxLag; lag >= 0; lag -= 2) {
    double sum = 0;
    int taken = 0;
    for (u32 ch = 0; ch < 2; ++ch) {
      double c;
      if (pearson(v->canon_hist[ch] + kMaxLag, v->shadow_hist[ch] + lag, kWindow, &c)) {
        sum += c;
        ++taken;
      }
    }
    if (!taken) continue;
    const double value = sum / taken;
    // `any` lets the first value in even when it is negative.
    if (!any || value > best) best = value;
    any = true;
  }
  return any ? best : 0.0;
}

int pass(ShadowVerifier *v) {
  if (!v->active) {
    if (++v->passes >= v->passes_required) {
      v->active = 1;
      v->strikes = 0;
    }
  } else if (v->strikes > 0) {
    // A pass takes back one strike rather than all: fail, fail, pass, fail, fail counts 1, 2, 1,
    // 2, 3 and degrades.
    --v->strikes;
  }
  return SHADOW_VERDICT_PASS;
}

int fail(ShadowVerifier *v, double corr, double ratio) {
  if (!v->active) {
    // Before trust is given, passes must be consecutive.
    v->passes = 0;
  } else if (++v->strikes >= 3) {
    std::snprintf(v->degrade_reason, sizeof v->degrade_reason,
                  "shadow/canon correlation %.2f, level ratio %.2f (driver variant or unsupported feature)", corr,
                  ratio);
    v->passes_required = v->passes_required * 2 > 16 ? 16 : v->passes_required * 2;
    v->active = 0;
    v->passes = 0;
    v->strikes = 0;
    ++v->degrade_count;
  }
  return SHADOW_VERDICT_FAIL;
}

int ordinary(ShadowVerifier *v, double corr, double ratio) {
  return (ratio >= 0.55 && ratio <= 1.6) ? pass(v) : fail(v, corr, ratio);
}

/* A gain mismatch between the mixes is learned from three consistent ratios. */
int calibrate(ShadowVerifier *v, double corr, double ratio) {
  if (ratio >= 0.85 && ratio <= 1.15) return pass(v);
  if (ratio < 0.2 || ratio > 5.0) return fail(v, corr, ratio);
  if (v->calib_samples >= 6) return ordinary(v, corr, ratio);
  // The three slots form a ring, so samples four to six each replace the oldest and the agreement
  // is tested again. After six the usual limits apply.
  v->calib_ratio[v->calib_samples % 3] = (float)ratio;
  if (++v->calib_samples >= 3) {
    const double w = ((double)v->calib_ratio[0] + v->calib_ratio[1] + v->calib_ratio[2]) / 3.0;
    bool close = true;
    for (float r : v->calib_ratio) close = close && std::fabs(r - w) <= 0.1 * w;
    if (close) {
      // Dividing the old gain by the ratio treats the measured shadow as already carrying that
      // gain: ratios of 0.5 at gain 1 give 2.
      double g = v->gain / w;
      v->gain = (float)(g < 0.25 ? 0.25 : (g > 4.0 ? 4.0 : g));
      v->calibrated = 1;
      v->strikes = 0;
    }
  }
  // A calibrating window counts neither as a pass nor as a strike.
  return SHADOW_VERDICT_NONE;
}

int window_verdict(ShadowVerifier *v) {
  // Cleared before any return, so the next window starts at index 0 and windows do not overlap.
  v->hist_count = 0;
  const double canon = (mean(v->canon_hist[0], kPoints) + mean(v->canon_hist[1], kPoints)) / 2;
  // Near silence gives no evidence, and the ratio below divides by this level.
  if (canon < 0.002) return SHADOW_VERDICT_NONE;
  const double ratio = (mean(v->shadow_hist[0], kPoints) + mean(v->shadow_hist[1], kPoints)) / 2 / canon;
  const double corr = correlation(v);
  v->last_correlation = (float)corr;
  v->last_level_ratio = (float)ratio;
  // Learning a gain asks for more correlation than passing does (0.7 against 0.5), because a level
  // ratio means little between signals of different shape.
  if (!v->calibrated && corr >= 0.7) return calibrate(v, corr, ratio);
  if (ratio < 0.55 || ratio > 1.6) return fail(v, corr, ratio);
  return corr >= 0.5 ? pass(v) : fail(v, corr, ratio);
}

}  // namespace

extern "C" void shadow_verifier_init(ShadowVerifier *v) {
  if (!v) return;
  std::memset(v, 0, sizeof *v);
  v->gain = 1.0f;
  v->passes_required = 1;
}

extern "C" int shadow_verifier_judge(ShadowVerifier *v, float canon_left, float canon_right, float shadow_left,
                                     float shadow_right) {
  const float in[4] = {canon_left, canon_right, shadow_left, shadow_right};
  // The envelopes run on across windows; only the stored points start over.
  for (int i = 0; i < 4; ++i) v->mag[i] += kFollow * (std::fabs(in[i]) - v->mag[i]);
  if (++v->decimation < kDecimation) return SHADOW_VERDICT_NONE;
  v->decimation = 0;
  const u32 k = v->hist_count++;
  v->canon_hist[0][k] = v->mag[0];
  v->canon_hist[1][k] = v->mag[1];
  v->shadow_hist[0][k] = v->mag[2];
  v->shadow_hist[1][k] = v->mag[3];
  if (v->hist_count < kPoints) return SHADOW_VERDICT_NONE;
  return window_verdict(v);
}

// Colour tables of the screen kinds: 5-bit drive levels through the screen's
// gamma, gain and primaries, converted to the output's primaries (both white
// points are D65, so no adaptation), black lift, then the sRGB transfer curve.
#include "gpu/color_lut.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

struct ColorLut {
  // Red, green and blue for each of the 32768 colours, then one flag byte at 98304 that is 1 for
  // the raw table.
  u8 bytes[COLOR_LUT_BYTES];
};

namespace {

using Mat = double[3][3];

const ScreenProfile kCrt = {0.63, 0.34, 0.31, 0.595, 0.155, 0.07, 0.3127, 0.329, 2.4, 0.92, 0.004};
const ScreenProfile kComposite = {0.63, 0.34, 0.31, 0.595, 0.155, 0.07, 0.3127, 0.329, 2.5, 0.9, 0.012};
const ScreenProfile kTrinitron = {0.625, 0.34, 0.28, 0.595, 0.155, 0.07, 0.3127, 0.329, 2.35, 0.95, 0.002};
const ScreenProfile kSrgb = {0.64, 0.33, 0.3, 0.6, 0.15, 0.06, 0.3127, 0.329, 0, 0, 0};
const ScreenProfile kDisplayP3 = {0.68, 0.32, 0.265, 0.69, 0.15, 0.06, 0.3127, 0.329, 0, 0, 0};

// Divides the adjugate by the determinant. The determinant is not tested, so m must be invertible,
// as it is for primaries that form a real triangle.
void mat_inverse(const Mat m, Mat out) {
  const double a = m[0][0], b = m[0][1], c = m[0][2], d = m[1][0], e = m[1][1], f = m[1][2], g = m[2][0], h = m[2][1],
               i = m[2][2];
  const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  const double adj[3][3] = {{e * i - f * h, c * h - b * i, b * f - c * e},
                            {f * g - d * i, a * i - c * g, c * d - a * f},
                            {d * h - e * g, b * g - a * h, a * e - b * d}};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) out[r][k] = adj[r][k] / det;
}

// Each column of prim is one primary's XYZ at Y = 1. Solving prim * s = white gives the share of
// each primary, and scaling the columns by it makes RGB (1, 1, 1) land exactly on the white point.
void rgb_to_xyz(const ScreenProfile &p, Mat out) {
  const double xs[3] = {p.rx, p.gx, p.bx}, ys[3] = {p.ry, p.gy, p.by};
  Mat prim, inv;
  for (int i = 0; i < 3; ++i) {
    prim[0][i] = xs[i] / ys[i];
    prim[1][i] = 1.0;
    prim[2][i] = (1.0 - xs[i] - ys[i]) / ys[i];
  }
  const double w[3] = {p.wx / p.wy, 1.0, (1.0 - p.wx - p.wy) / p.wy};
  mat_inverse(prim, inv);
  double s[3];
  for (int r = 0; r < 3; ++r) s[r] = inv[r][0] * w[0] + inv[r][1] * w[1] + inv[r][2] * w[2];
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 3; ++i) out[r][i] = prim[r][i] * s[i];
}

u8 encode_srgb(double b) {
  const double v = b <= 0.0031308 ? 12.92 * b : 1.055 * std::pow(b, 1.0 / 2.4) - 0.055;
  if (v < 0.0) return 0;
  if (v > 1.0) return 255;
  return (u8)std::trunc(v * 255.0 + 0.5);
}

// Repeats the top bits in the low ones so the full range is reached: 31 becomes 255, 16 becomes
// 132 and 0 stays 0.
inline u8 widen5(u32 v) {
  return (u8)((v << 3) | (v >> 2));
}

}  // namespace

extern "C" {

ColorLut *color_lut_create(const ColorLutConfig *config) {
  ColorLut *t = (ColorLut *)std::malloc(sizeof(ColorLut));
  if (!t) return nullptr;
  const s32 kind = config ? config->kind : 0;
  if (kind < 1 || kind > 3) {
    for (u32 c = 0; c < 32768; ++c) {
      t->bytes[3 * c] = widen5(c & 31);
      t->bytes[3 * c + 1] = widen5((c >> 5) & 31);
      t->bytes[3 * c + 2] = widen5((c >> 10) & 31);
    }
    t->bytes[98304] = 1;
    return t;
  }
  ScreenProfile screen = kind == 1 ? kCrt : kind == 2 ? kComposite : kTrinitron;
  // A strength of 0 to 1 maps to gamma 2.4 to 2.8, so 0.5 gives 2.6, and larger values stop at
  // 2.8. Kind 3 ignores strength.
  if (kind != 3 && config->strength >= 0.0) screen.gamma = config->strength <= 1.0 ? 2.4 + 0.4 * config->strength : 2.8;
  const ScreenProfile &out = config->gamut == 1 ? kDisplayP3 : kSrgb;
  Mat to_xyz, out_xyz, from_xyz, conv;
  rgb_to_xyz(screen, to_xyz);
  rgb_to_xyz(out, out_xyz);
  mat_inverse(out_xyz, from_xyz);
  // Screen RGB to XYZ to output RGB, folded into one matrix so each colour needs a single
  // multiplication.
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k)
      conv[r][k] = from_xyz[r][0] * to_xyz[0][k] + from_xyz[r][1] * to_xyz[1][k] + from_xyz[r][2] * to_xyz[2][k];
  double level[32];
  for (int v = 0; v < 32; ++v) level[v] = std::fmin(1.0, std::pow(v / 31.0, screen.gamma) * screen.gain);
  for (u32 c = 0; c < 32768; ++c) {
    // Red is in the low five bits; blue needs no mask because c stays below 32768.
    const double l[3] = {level[c & 31], level[(c >> 5) & 31], level[c >> 10]};
    for (int r = 0; r < 3; ++r) {
      double o = conv[r][0] * l[0] + conv[r][1] * l[1] + conv[r][2] * l[2];
      // Colours outside the output gamut come out negative or above 1. Clamping before the lift
      // keeps the lift as the floor: 0 becomes lift, 1 stays 1.
      o = o < 0.0 ? 0.0 : o > 1.0 ? 1.0 : o;
      t->bytes[3 * c + r] = encode_srgb(o * (1.0 - screen.lift) + screen.lift);
    }
  }
  t->bytes[98304] = 0;
  return t;
}

void color_lut_destroy(ColorLut *table) {
  std::free(table);
}

int color_lut_is_passthrough(const ColorLut *table) {
  return table ? table->bytes[98304] : 0;
}

void color_lut_map555(const ColorLut *table, u16 colour, u8 *r, u8 *g, u8 *b) {
  if (!table) return;
  // Bit 15 is not part of the colour, and dropping it keeps the index inside the table.
  const u32 c = colour & 0x7FFFu;
  if (r) *r = table->bytes[3 * c];
  if (g) *g = table->bytes[3 * c + 1];
  if (b) *b = table->bytes[3 * c + 2];
}

}  // extern "C"

// XA-ADPCM decoding, resampling and the CD volume matrix.
#include "media/cdrom_audio_xa.h"

namespace {

// Weights, in 64ths, of the last sample and the one before it: filter 1 adds 60/64 of the last
// sample alone.
constexpr s32 kK0[5] = {0, 60, 115, 98, 122};
constexpr s32 kK1[5] = {0, 0, -52, -55, -60};
constexpr int kGroups = 18;
constexpr int kSamplesPerUnit = 28;

s16 clamp16(s32 v) {
  return (s16)(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

/* The 28 samples of sound unit `u` of one 128-byte group. */
template <typename Emit>
void decode_unit(const u8 *group, int u, s32 hist[2], Emit emit) {
  const u8 p = group[4 + u];
  s32 shift = 12 - (p & 0x0F);
  if (shift < 0) shift = 0;
  const int f = (p >> 4) & 3;
  s32 s1 = hist[0], s2 = hist[1];
  for (int j = 0; j < kSamplesPerUnit; j++) {
    // The units are interleaved: each 4-byte row after the 16 header bytes holds one nibble per
    // unit, even units low. Unit 5 reads the high nibble of byte 2.
    const u8 b = group[16 + 4 * j + u / 2];
    const s32 nib = (u & 1) ? (b >> 4) : (b & 0x0F);
    // Sign extension: 0xF becomes 7 - 8 = -1, and 7 becomes 15 - 8 = 7.
    const s32 t = (nib ^ 8) - 8;
    // The 32 rounds the division by 64. The clamped value, not the raw sum, feeds the next
    // prediction.
    const s32 s = clamp16((s32)((u32)t << shift) + ((s1 * kK0[f] + s2 * kK1[f] + 32) >> 6));
    s2 = s1;
    s1 = s;
    emit(j, (s16)s);
  }
  hist[0] = s1;
  hist[1] = s2;
}

}  // namespace

extern "C" {

s32 cd_xa_decode_sector(const u8 *groups, int stereo, s32 hist_l[2], s32 hist_r[2], s16 *out) {
  s32 frame = 0;
  for (int g = 0; g < kGroups; g++) {
    const u8 *group = groups + 128 * g;
    if (stereo) {
      for (int pair = 0; pair < 4; pair++) {
        s16 *base = out + 2 * frame;
        decode_unit(group, 2 * pair, hist_l, [base](int j, s16 s) { base[2 * j] = s; });
        decode_unit(group, 2 * pair + 1, hist_r, [base](int j, s16 s) { base[2 * j + 1] = s; });
        frame += kSamplesPerUnit;
      }
    } else {
      for (int u = 0; u < 8; u++) {
        s16 *base = out + 2 * frame;
        decode_unit(group, u, hist_l, [base](int j, s16 s) { base[2 * j] = base[2 * j + 1] = s; });
        frame += kSamplesPerUnit;
      }
    }
  }
  if (!stereo) {
    hist_r[0] = hist_l[0];
    hist_r[1] = hist_l[1];
  }
  return frame;
}

s32 cd_xa_resample(const s16 *in, s32 count, s32 rate, s16 *out) {
  s32 produced = 0, g = 0, i = 0;
  while (i < count && produced < CD_XA_MAX_OUTPUT) {
    const s16 *a = in + 2 * i;
    const s16 *b = i + 1 < count ? a + 2 : a;
    for (int c = 0; c < 2; c++) out[2 * produced + c] = (s16)(a[c] + ((b[c] - a[c]) * g) / 44100);
    produced++;
    g += rate;
    // g is the position between two frames in 44100ths. One subtraction is enough because the
    // rates used are below 44100: at 18900, g runs 0, 18900, 37800, then 12600 with i moved on.
    if (g >= 44100) {
      g -= 44100;
      i++;
    }
  }
  return produced;
}

void cd_xa_apply_volume(s16 *frames, s32 count, const u8 v[4]) {
  if (v[0] == 0x80 && v[1] == 0 && v[2] == 0 && v[3] == 0x80) return;
  for (s32 i = 0; i < count; i++) {
    const s32 l = frames[2 * i], r = frames[2 * i + 1];
    // Gains reach 255/128, so 30000 at 0xFF gives 59765 and is clamped to 32767.
    frames[2 * i] = clamp16(((l * v[0]) >> 7) + ((r * v[2]) >> 7));
    frames[2 * i + 1] = clamp16(((l * v[1]) >> 7) + ((r * v[3]) >> 7));
  }
}

}  // extern "C"

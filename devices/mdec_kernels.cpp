// MDEC IDCT and colour conversion: plain definitions and their SSE2 forms.
#include "devices/mdec_kernels.h"

#include <cstring>

namespace {

/* One pass's scaling: the sum of products with the 13-bit table entries,
   (sum + 0FFFh) / 2000h rounded down. Sums wrap at 32 bits (a restored table
   may hold any value). */
inline s32 r13(u32 x) { return s32(x + 0x0FFFu) >> 13; }
// Keeps the low 9 bits as a signed value, so 255 stays and 300 becomes -212. Values beyond the
// range wrap here before the clamp sees them.
inline s32 sext9(s32 x) { return s32(u32(x) << 23) >> 23; }
inline s32 clamp128(s32 x) { return x < -128 ? -128 : x > 127 ? 127 : x; }

// Interleaves by 16, 32 and then 64 bits; afterwards register i holds lane i of all eight inputs,
// in input order.
void transpose8(__m128i r[8]) {
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  r[0] = _mm_unpacklo_epi64(b0, b4);
  r[1] = _mm_unpackhi_epi64(b0, b4);
  r[2] = _mm_unpacklo_epi64(b1, b5);
  r[3] = _mm_unpackhi_epi64(b1, b5);
  r[4] = _mm_unpacklo_epi64(b2, b6);
  r[5] = _mm_unpackhi_epi64(b2, b6);
  r[6] = _mm_unpacklo_epi64(b3, b7);
  r[7] = _mm_unpackhi_epi64(b3, b7);
}

/* out[n] = sum over m of x[m] * T[n][m] for n = 0..7, rounded by r13, as two
   vectors of 4 x s32 (lanes n = 0..3 and 4..7). */
inline void pass_row(const MdecIdctPlan *plan, __m128i x, __m128i *lo, __m128i *hi) {
  // Starting from 0FFFh folds r13's rounding term into the sum, so only the shift is left at the
  // end.
  __m128i acc_lo = _mm_set1_epi32(0x0FFF), acc_hi = acc_lo;
  // Each shuffle repeats one pair of inputs, (x0, x1) in w0, across the register. The multiply-add
  // then yields T[n][0] * x0 + T[n][1] * x1 in lane n.
  const __m128i w0 = _mm_shuffle_epi32(x, 0x00), w1 = _mm_shuffle_epi32(x, 0x55);
  const __m128i w2 = _mm_shuffle_epi32(x, 0xAA), w3 = _mm_shuffle_epi32(x, 0xFF);
  acc_lo = _mm_add_epi32(acc_lo, _mm_madd_epi16(plan->pass2_lo[0], w0));
  acc_hi = _mm_add_epi32(acc_hi, _mm_madd_epi16(plan->pass2_hi[0], w0));
  acc_lo = _mm_add_epi32(acc_lo, _mm_madd_epi16(plan->pass2_lo[1], w1));
  acc_hi = _mm_add_epi32(acc_hi, _mm_madd_epi16(plan->pass2_hi[1], w1));
  acc_lo = _mm_add_epi32(acc_lo, _mm_madd_epi16(plan->pass2_lo[2], w2));
  acc_hi = _mm_add_epi32(acc_hi, _mm_madd_epi16(plan->pass2_hi[2], w2));
  acc_lo = _mm_add_epi32(acc_lo, _mm_madd_epi16(plan->pass2_lo[3], w3));
  acc_hi = _mm_add_epi32(acc_hi, _mm_madd_epi16(plan->pass2_hi[3], w3));
  *lo = _mm_srai_epi32(acc_lo, 13);
  *hi = _mm_srai_epi32(acc_hi, 13);
}

inline bool all_zero(__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF; }

}  // namespace

extern "C" {

// Call again after every change to the table: the plan holds copies, one plain for the DC path and
// one arranged for pass_row.
void mdec_idct_plan(MdecIdctPlan *plan, const s16 *idct_table) {
  std::memcpy(plan->t, idct_table, sizeof plan->t);
  // Row m of the transposed table holds T[n][m] for n = 0..7.
  __m128i tt[8];
  for (int m = 0; m < 8; ++m) {
    alignas(16) s16 col[8];
    for (int n = 0; n < 8; ++n) col[n] = idct_table[8 * n + m];
    tt[m] = _mm_load_si128(reinterpret_cast<const __m128i *>(col));
  }
  // Interleaving two neighbouring rows puts T[n][2p] beside T[n][2p + 1], the pairs _mm_madd_epi16
  // needs; lo covers n = 0..3 and hi covers n = 4..7.
  for (int p = 0; p < 4; ++p) {
    plan->pass2_lo[p] = _mm_unpacklo_epi16(tt[2 * p], tt[2 * p + 1]);
    plan->pass2_hi[p] = _mm_unpackhi_epi16(tt[2 * p], tt[2 * p + 1]);
  }
}

// The definition mdec_idct_fast has to match bit for bit; the start-up test compares the two.
void mdec_idct_reference(const s16 *t, s16 *block) {
  s16 q[64];
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      u32 sum = 0;
      for (int c = 0; c < 8; ++c) sum += u32(s32(block[8 * j + c]) * t[8 * i + c]);
      // The first pass writes its result transposed, block row j into column j, and cuts it to 16
      // bits without saturating. The block itself is not overwritten until the second pass.
      q[8 * i + j] = s16(r13(sum));
    }
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 8; ++k) {
      u32 sum = 0;
      for (int j = 0; j < 8; ++j) sum += u32(s32(q[8 * i + j]) * t[8 * k + j]);
      block[8 * i + k] = s16(clamp128(sext9(r13(sum))));
    }
}

// Valid only when coefficients 1 to 63 are zero, since it reads just block[0]. With DC 100 and
// first-column entries of 4096, q is 413695 >> 13 = 50 and each sample is 208895 >> 13 = 25.
void mdec_idct_block_dc_only(const s16 *t, s16 *block) {
  const s32 dc = block[0];
  for (int i = 0; i < 8; ++i) {
    const s32 q = s16(r13(u32(dc * t[8 * i])));
    for (int k = 0; k < 8; ++k) block[8 * i + k] = s16(clamp128(sext9(r13(u32(q * t[8 * k])))));
  }
}

void mdec_idct_fast(const MdecIdctPlan *plan, s16 *block) {
  __m128i *rows = reinterpret_cast<__m128i *>(block);
  __m128i x[8];
  bool ac = false;
  for (int r = 0; r < 8; ++r) {
    x[r] = _mm_loadu_si128(rows + r);
    // The 2-byte shift drops the DC lane, so only the other coefficients of row 0 count.
    if (r == 0) ac = !all_zero(_mm_srli_si128(x[0], 2));
    else ac = ac || !all_zero(x[r]);
  }
  if (!ac) {
    mdec_idct_block_dc_only(plan->t, block);
    return;
  }
  // Pass 1: row j of the block gives column j of Q (lanes over i), truncated to s16.
  for (int j = 0; j < 8; ++j) {
    // A zero row stays zero, as the rounding term alone gives 0FFFh >> 13 = 0, so skipping it is
    // exact.
    if (all_zero(x[j])) continue;
    __m128i lo, hi;
    pass_row(plan, x[j], &lo, &hi);
    // _mm_packs_epi32 saturates, but the definition truncates. Sign-extending the low 16 bits
    // first makes 40000 into -25536 instead of 32767.
    lo = _mm_srai_epi32(_mm_slli_epi32(lo, 16), 16);
    hi = _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16);
    x[j] = _mm_packs_epi32(lo, hi);
  }
  // Pass 1 left column j of Q in x[j], while pass 2 works on whole rows.
  transpose8(x);
  // Pass 2: row i of Q gives row i of the samples, low 9 bits signed, clamped.
  const __m128i lo_lim = _mm_set1_epi16(-128), hi_lim = _mm_set1_epi16(127);
  for (int i = 0; i < 8; ++i) {
    if (all_zero(x[i])) {
      _mm_storeu_si128(rows + i, _mm_setzero_si128());
      continue;
    }
    __m128i lo, hi;
    pass_row(plan, x[i], &lo, &hi);
    // Same as sext9 for each lane; the results fit in 16 bits, so the pack below cannot saturate.
    lo = _mm_srai_epi32(_mm_slli_epi32(lo, 23), 23);
    hi = _mm_srai_epi32(_mm_slli_epi32(hi, 23), 23);
    const __m128i v = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(lo, hi), lo_lim), hi_lim);
    _mm_storeu_si128(rows + i, v);
  }
}

// Example: y = 0, cb = 0, cr = 100, unsigned, gives offsets 140, -71 and 0, hence the bytes 255
// (clamped), 57 and 128.
void mdec_emit_rgb_pixel(s32 y, s32 cb, s32 cr, int is_signed, u8 *rgb) {
  const s32 r = y + ((cr * 359 + 128) >> 8);
  // The two green products are rounded down to multiples of 32 and 8 before they are added; doing
  // it after the sum would give other results.
  const s32 g = y + ((((cb * -88) & ~31) + ((cr * -183) & ~7) + 128) >> 8);
  const s32 b = y + ((cb * 454 + 128) >> 8);
  const u8 x = is_signed ? 0x80 : 0;
  rgb[0] = u8((clamp128(sext9(r)) + 128) ^ x);
  rgb[1] = u8((clamp128(sext9(g)) + 128) ^ x);
  rgb[2] = u8((clamp128(sext9(b)) + 128) ^ x);
}

// Reads 8 luma and 4 samples of each chroma, writes 24 bytes, and must give the same bytes as
// mdec_emit_rgb_pixel.
void mdec_encode_row24_sse2(const s16 *y8, const s16 *cb4, const s16 *cr4, int is_signed, u8 *out) {
  const __m128i cb = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(cb4));
  const __m128i cr = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(cr4));
  const __m128i pairs = _mm_unpacklo_epi16(cr, cb); /* (cr, cb) per chroma sample */
  const __m128i round = _mm_set1_epi32(128);
  // Each 32-bit lane holds cr in its low half and cb in its high half. A constant of 359 therefore
  // scales cr alone, and one shifted left by 16 scales cb alone.
  const __m128i r32 = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, _mm_set1_epi32(359)), round), 8);
  const __m128i gcb = _mm_and_si128(_mm_madd_epi16(pairs, _mm_set1_epi32(s32(u32(u16(-88)) << 16))), _mm_set1_epi32(~31));
  const __m128i gcr = _mm_and_si128(_mm_madd_epi16(pairs, _mm_set1_epi32(s32(u16(-183)))), _mm_set1_epi32(~7));
  const __m128i g32 = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(gcb, gcr), round), 8);
  const __m128i b32 = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, _mm_set1_epi32(454 << 16)), round), 8);
  const __m128i zero = _mm_setzero_si128();
  const __m128i r16 = _mm_packs_epi32(r32, zero), g16 = _mm_packs_epi32(g32, zero), b16 = _mm_packs_epi32(b32, zero);
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(y8));
  const __m128i lo_lim = _mm_set1_epi16(-128), hi_lim = _mm_set1_epi16(127);
  const __m128i bias = _mm_set1_epi16(is_signed ? 0 : 128);
  auto finish = [&](__m128i off) {
    // Doubles each of the four chroma offsets so that it serves two neighbouring pixels.
    __m128i v = _mm_add_epi16(y, _mm_unpacklo_epi16(off, off));
    // Shifting by 7 both ways in 16-bit lanes keeps the low 9 bits signed, as sext9 does.
    v = _mm_srai_epi16(_mm_slli_epi16(v, 7), 7);
    v = _mm_min_epi16(_mm_max_epi16(v, lo_lim), hi_lim);
    // The mask reduces negative values of signed output to their byte; unsigned output already
    // lies in 0 to 255 after the bias.
    return _mm_and_si128(_mm_add_epi16(v, bias), _mm_set1_epi16(0xFF));
  };
  alignas(16) u16 rr[8], gg[8], bb[8];
  _mm_store_si128(reinterpret_cast<__m128i *>(rr), finish(r16));
  _mm_store_si128(reinterpret_cast<__m128i *>(gg), finish(g16));
  _mm_store_si128(reinterpret_cast<__m128i *>(bb), finish(b16));
  for (int k = 0; k < 8; ++k) {
    out[3 * k] = u8(rr[k]);
    out[3 * k + 1] = u8(gg[k]);
    out[3 * k + 2] = u8(bb[k]);
  }
}

u16 mdec_rgb15(const u8 *rgb, int bit15, int is_signed) {
  // Rounds 8 bits to 5: 100 becomes 13. From 252 up the rounding would give 32 and spill into the
  // next channel, so it is held at 31.
  auto c5 = [](u32 x) { return x >= 252 ? 31u : (x + 4) >> 3; };
  u32 v = c5(rgb[0]) | c5(rgb[1]) << 5 | c5(rgb[2]) << 10;
  if (bit15) v ^= 0x8000;
  // 4210h is the top bit of each 5-bit channel; flipping it turns unsigned levels into signed
  // ones.
  if (is_signed) v ^= 0x4210;
  return u16(v);
}

}  // extern "C"

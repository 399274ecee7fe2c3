// AVX2 span kernels: eight pixels per step with exactly the scalar kernels'
// single-precision operations (division, multiply, add, truncation), so their
// pixels are bit-identical. Compiled with -mavx2; only called after the
// processor was found to support it.
#include <immintrin.h>

#include <type_traits>

#include "gpu/renderers/gpu_sw_renderer_internal.h"
#include "gpu/renderers/gpu_sw_renderer_walk.h"

namespace {

// Blend formula of a kernel blend slot; slot -1 (no blending) never uses it.
template <int Blend>
constexpr int kMode = Blend < 0 ? 0 : Blend;

inline __m256i set1(int v) {
  return _mm256_set1_epi32(v);
}
inline __m256 set1f(float v) {
  return _mm256_set1_ps(v);
}
inline __m256i lanes() {
  return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
}
inline __m256i clamp31(__m256i v) {
  return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), set1(31));
}

// Blend of 5-bit channels b (destination) and f (foreground).
template <int Mode>
inline __m256i blend(__m256i b, __m256i f) {
  if (Mode == 0) return _mm256_srli_epi32(_mm256_add_epi32(b, f), 1);
  if (Mode == 1) return _mm256_min_epi32(_mm256_add_epi32(b, f), set1(31));
  if (Mode == 2) return _mm256_max_epi32(_mm256_sub_epi32(b, f), _mm256_setzero_si256());
  return _mm256_min_epi32(_mm256_add_epi32(b, _mm256_srli_epi32(f, 2)), set1(31));
}

// px is the foreground composed from r, g, b. Mode 0 averages all three
// channels at once: (a & b) + ((a ^ b) without each channel's low bit) >> 1.
template <int Mode>
inline __m256i blend_pixel(__m256i d, __m256i px, __m256i r, __m256i g, __m256i b) {
  if (Mode == 0) {
    const __m256i dd = _mm256_and_si256(d, set1(0x7FFF));
    return _mm256_add_epi32(_mm256_and_si256(dd, px),
                            _mm256_srli_epi32(_mm256_and_si256(_mm256_xor_si256(dd, px), set1(0x7BDE)), 1));
  }
  const __m256i m31 = set1(31);
  const __m256i br = blend<Mode>(_mm256_and_si256(d, m31), r);
  const __m256i bg = blend<Mode>(_mm256_and_si256(_mm256_srli_epi32(d, 5), m31), g);
  const __m256i bb = blend<Mode>(_mm256_and_si256(_mm256_srli_epi32(d, 10), m31), b);
  return _mm256_or_si256(br, _mm256_or_si256(_mm256_slli_epi32(bg, 5), _mm256_slli_epi32(bb, 10)));
}

// Eight 16-bit VRAM pixels by index (VRAM carries spare pixels past its end,
// so the 32-bit gather of the last pixel stays inside the array).
inline __m256i gather16(const u16 *base, __m256i idx, __m256i low16) {
  return _mm256_and_si256(_mm256_i32gather_epi32((const int *)base, idx, 2), low16);
}

// Hides a constant from the optimiser, which then keeps it in a register or a
// stack slot instead of rebuilding it inside the loops.
inline __m256i opaque(__m256i v) {
  asm("" : "+x"(v));
  return v;
}

// Texture words of one span. Affine coordinates change monotonically along a
// row, so its ends bound every word the span reads: when it stays on one
// texture row (or one column) within 32 words, those words sit in up to four
// registers and lane permutes replace the gather.
enum { SPAN_GATHER, SPAN_ROW, SPAN_COLUMN, SPAN_ROW_NIBBLES };
struct SpanWords {
  int mode = SPAN_GATHER;
  int base = 0;       // ROW: first word's column; COLUMN: first word's v; ROW_NIBBLES: first texel's u
  int shift = 0;      // COLUMN: the texels' bit offset in their word
  int regs = 0;       // registers the kernels pick from: 1 or 4
  __m256i held[4];    // the words as 32-bit lanes; 4-bit COLUMN spans: byte_tables
  int held_col = -1;  // scaled targets: column of the words held, from v = held_v
  int held_v = 0;
};

inline __m256i words8(const u16 *p) {
  return _mm256_cvtepu16_epi32(_mm_loadu_si128((const __m128i *)p));
}

// Byte tables of 32 words for in-lane shuffles: the low bytes of words 0-15
// and of words 16-31, then the high bytes, each in both halves of its register.
inline void byte_tables(const u16 *words, __m256i out[4]) {
  const __m256i a = _mm256_load_si256((const __m256i *)words), b = _mm256_load_si256((const __m256i *)(words + 16));
  const __m256i ff = _mm256_set1_epi16(0xFF);
  // Packed in 8-byte quarters: words 0-7, 16-23 | 8-15, 24-31.
  const __m256i lo = _mm256_packus_epi16(_mm256_and_si256(a, ff), _mm256_and_si256(b, ff));
  const __m256i hi = _mm256_packus_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8));
  out[0] = _mm256_permute4x64_epi64(lo, 0x88);
  out[1] = _mm256_permute4x64_epi64(lo, 0xDD);
  out[2] = _mm256_permute4x64_epi64(hi, 0x88);
  out[3] = _mm256_permute4x64_epi64(hi, 0xDD);
}

// Byte tables of the 32 4-bit texels of 8 words: texels 0-15 and 16-31, each
// in both halves of its register.
inline void nibble_tables(const u16 *words, __m256i out[2]) {
  const __m128i b = _mm_loadu_si128((const __m128i *)words), m = _mm_set1_epi8(15);
  const __m128i lo = _mm_and_si128(b, m), hi = _mm_and_si128(_mm_srli_epi16(b, 4), m);
  out[0] = _mm256_broadcastsi128_si256(_mm_unpacklo_epi8(lo, hi));
  out[1] = _mm256_broadcastsi128_si256(_mm_unpackhi_epi8(lo, hi));
}

// Chooses how the span [x0, x1) reads its texture words. A VRAM target
// (vram_y >= 0) reads the column afresh each row and gathers when it draws
// over the words it reads.
template <int Depth>
__attribute__((always_inline)) inline void span_words(const TexCtx &t, const TexSpan &sp, int x0, int x1, int vram_y,
                                                      SpanWords &w) {
  w.mode = SPAN_GATHER;
  // A coordinate with no difference across the row (dv * s + vl) is vl at
  // every pixel. The other one lies between its values at the row's ends,
  // s = 0 and s = 1, as the kernels' rounded multiply and add are monotonic.
  const bool along_row = sp.d[A_V] == 0.0f;
  if (!along_row && sp.d[A_U] != 0.0f) return;
  const int ua = sw_trunc(sp.l[A_U]), ub = sw_trunc(sp.l[A_U] + sp.d[A_U]);
  const int va = sw_trunc(sp.l[A_V]), vb = sw_trunc(sp.l[A_V] + sp.d[A_V]);
  // Both ends inside the page: the kernels need not wrap the coordinates.
  if (((ua | ub | va | vb) & ~255) != 0) return;
  const int u0 = ua < ub ? ua : ub, u1 = ua < ub ? ub : ua;
  const int v0 = va < vb ? va : vb, v1 = va < vb ? vb : va;
  const int c0 = t.base_x + (u0 >> sw_u_shift<Depth>), c1 = t.base_x + (u1 >> sw_u_shift<Depth>);
  if (c1 >= 1024) return;  // the page wraps around VRAM's right edge
  const int r0 = t.page_y + v0;
  // Texels this row draws over are read after their pixels are written.
  if (vram_y >= 0 && vram_y >= r0 && vram_y <= t.page_y + v1 && c1 >= x0 && c0 < x1 + 16) return;
  if (along_row) {
    if (c1 - c0 >= 32) return;
    // VRAM carries spare pixels past its end, so 16 words from any column stay inside it.
    const u16 *p = t.vram + (size_t)r0 * 1024 + c0;
    w.held_col = -1;  // the registers no longer hold a column
    // 4-bit rows over fewer than 32 texels from a word's first: each texel's
    // CLUT index in a byte table.
    if (Depth == 0 && u1 - (u0 & ~3) < 32) {
      nibble_tables(p, w.held);
      w.mode = SPAN_ROW_NIBBLES;
      w.base = u0 & ~3;
      return;
    }
    w.mode = SPAN_ROW;
    w.base = c0;
    // Up to 15 words past the row's end: the next row's or VRAM's spare ones.
    // Fewer than 16 words leave the upper registers to the kernels' never-taken picks.
    const int loads = c1 - c0 < 8 ? 1 : c1 - c0 < 16 ? 2 : 4;
    for (int k = 0; k < 4; ++k) w.held[k] = k < loads ? words8(p + 8 * k) : _mm256_setzero_si256();
    w.regs = loads == 1 ? 1 : 4;
  } else {
    if (v1 - v0 >= 32) return;
    // Scaled targets never write VRAM: they copy 32 words of the column and
    // reuse them while their rows stay inside. VRAM rows copy their own words.
    if (vram_y >= 0 || w.held_col != c0 || v0 < w.held_v || v1 >= w.held_v + 32) {
      alignas(32) u16 column[32] = {};
      const int from = vram_y >= 0 || v0 < 224 ? v0 : 224, n = vram_y >= 0 ? v1 - v0 + 1 : 32;
      const u16 *p = t.vram + (size_t)(t.page_y + from) * 1024 + c0;
      for (int k = 0; k < n; ++k) column[k] = p[(size_t)k * 1024];
      if (Depth == 0)
        byte_tables(column, w.held);
      else
        for (int k = 0; k < 4; ++k) w.held[k] = words8(column + 8 * k);
      w.held_col = vram_y >= 0 ? -1 : c0;
      w.held_v = from;
    }
    w.base = w.held_v;
    w.mode = SPAN_COLUMN;
    w.shift = (u0 & ((1 << sw_u_shift<Depth>)-1)) << (4 - sw_u_shift<Depth>);
    w.regs = v1 - w.base < 8 ? 1 : 4;
  }
}

// Mode 0 on 16-bit lanes, all channels at once: (a & b) + ((a ^ b) without
// each channel's low bit) >> 1.
inline __m256i average16(__m256i d, __m256i px, __m256i w7fff, __m256i w7bde) {
  const __m256i dd = _mm256_and_si256(d, w7fff);
  return _mm256_add_epi16(_mm256_and_si256(dd, px),
                          _mm256_srli_epi16(_mm256_and_si256(_mm256_xor_si256(dd, px), w7bde), 1));
}

// Blend on 16-bit lanes: d destination pixels, px the composed foreground.
template <int Mode>
inline __m256i blend16(__m256i d, __m256i px, __m256i r, __m256i g, __m256i b, __m256i w31, __m256i w7fff,
                       __m256i w7bde) {
  if (Mode == 0) return average16(d, px, w7fff, w7bde);
  const __m256i br = _mm256_and_si256(d, w31), bg = _mm256_and_si256(_mm256_srli_epi16(d, 5), w31),
                bb = _mm256_and_si256(_mm256_srli_epi16(d, 10), w31);
  __m256i cr, cg, cb;
  if (Mode == 1) {
    cr = _mm256_min_epu16(_mm256_add_epi16(br, r), w31);
    cg = _mm256_min_epu16(_mm256_add_epi16(bg, g), w31);
    cb = _mm256_min_epu16(_mm256_add_epi16(bb, b), w31);
  } else if (Mode == 2) {
    cr = _mm256_subs_epu16(br, r);
    cg = _mm256_subs_epu16(bg, g);
    cb = _mm256_subs_epu16(bb, b);
  } else {
    cr = _mm256_min_epu16(_mm256_add_epi16(br, _mm256_srli_epi16(r, 2)), w31);
    cg = _mm256_min_epu16(_mm256_add_epi16(bg, _mm256_srli_epi16(g, 2)), w31);
    cb = _mm256_min_epu16(_mm256_add_epi16(bb, _mm256_srli_epi16(b, 2)), w31);
  }
  return _mm256_or_si256(cr, _mm256_or_si256(_mm256_slli_epi16(cg, 5), _mm256_slli_epi16(cb, 10)));
}

inline __m256i compose(__m256i r, __m256i g, __m256i b) {
  return _mm256_or_si256(r, _mm256_or_si256(_mm256_slli_epi32(g, 5), _mm256_slli_epi32(b, 10)));
}

// Eight destination pixels widened to 32-bit lanes, and the store back.
inline __m256i load_dst(const u16 *p) {
  return _mm256_cvtepu16_epi32(_mm_loadu_si128((const __m128i *)p));
}
inline void store_dst(u16 *p, __m256i v) {
  const __m256i packed = _mm256_packus_epi32(v, v);
  _mm_storeu_si128((__m128i *)p, _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08)));
}

inline __m256i not_masked(__m256i d, __m256i check) {
  return _mm256_cmpeq_epi32(_mm256_and_si256(d, check), _mm256_setzero_si256());
}

// Held words in as many registers as the span needs; spans of two
// registers take the four-register path with the upper two never picked.
template <int Regs>
__attribute__((always_inline)) inline __m256i held_words_n(const SpanWords &sw, __m256i idx) {
  const __m256i w0 = _mm256_permutevar8x32_epi32(sw.held[0], idx);
  if (Regs == 1) return w0;
  // Index bits 3 and 4 pick the register, moved to the sign bit the blend reads.
  const __m256 bit3 = _mm256_castsi256_ps(_mm256_slli_epi32(idx, 28));
  const __m256 lo = _mm256_blendv_ps(_mm256_castsi256_ps(w0),
                                     _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(sw.held[1], idx)), bit3);
  const __m256 hi = _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(sw.held[2], idx)),
                                     _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(sw.held[3], idx)), bit3);
  return _mm256_castps_si256(_mm256_blendv_ps(lo, hi, _mm256_castsi256_ps(_mm256_slli_epi32(idx, 27))));
}

// Kernel variants by how a span reads its texture words.
enum { RUN_GATHER, RUN_ROW1, RUN_ROW4, RUN_ROW_NIBBLES, RUN_COLUMN1, RUN_COLUMN4, RUN_COLUMN_BYTES };

// A whole textured triangle on one target: the per-primitive constants are
// set up once, the rows come from the shared walker.
template <int Depth, int Blend, int Shade, int Persp>
void tex_triangle(const RasterTarget &target, const TriV &v0, const TriV &v1, const TriV &v2, const TexSpan &base) {
  const TexCtx &t = *base.tex;
  const __m256i m3 = opaque(set1(3)), m15 = opaque(set1(15)), m255 = opaque(set1(255)), m511 = opaque(set1(511)),
                m1023 = opaque(set1(1023)), low16 = opaque(set1(0xFFFF));
  const __m256i and_u = set1(t.and_u), or_u = set1(t.or_u), and_v = set1(t.and_v), or_v = set1(t.or_v);
  const __m256i page_y = set1(t.page_y), base_x = set1(t.base_x);
  // The first group of a step holds pixels 0-3 and 8-11, the second 4-7 and
  // 12-15: packing the two to 16-bit lanes then yields pixel order directly.
  const __m256i lane_a = _mm256_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11);
  const __m256 four = set1f(4.0f), sixteen = set1f(16.0f);
  const __m256i clut_row = set1((t.clut_y & 511) * 1024), clut_x = set1(t.clut_x);
  // 4-bit CLUT entries as byte tables for in-lane shuffles on 16-bit lanes.
  __m256i clut_lo = _mm256_setzero_si256(), clut_hi = _mm256_setzero_si256();
  if (Depth == 0) {
    clut_lo = _mm256_broadcastsi128_si256(_mm_load_si128((const __m128i *)t.clut_lo));
    clut_hi = _mm256_broadcastsi128_si256(_mm_load_si128((const __m128i *)t.clut_hi));
  }
  // Sixteen pixels per step: two groups of 8 for the coordinates and texel
  // fetches (32-bit lanes), then the colour work on 16-bit lanes.
  const __m256i lane16 = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m256i w31 = opaque(_mm256_set1_epi16(31)), w7fff = opaque(_mm256_set1_epi16(0x7FFF)),
                w7bde = opaque(_mm256_set1_epi16(0x7BDE)), w8000 = opaque(_mm256_set1_epi16((short)0x8000)),
                w15 = opaque(_mm256_set1_epi16(15)), w3e0 = opaque(_mm256_set1_epi16(0x3E0)),
                w3fff = opaque(_mm256_set1_epi16(0x3FFF)), w7c00 = opaque(_mm256_set1_epi16(0x7C00));
  const __m256i check16 = _mm256_set1_epi16((short)base.check_mask);
  const __m256i setm16 = _mm256_set1_epi16((short)base.set_mask);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i flat_r = _mm256_set1_epi16((short)base.mod_r), flat_g = _mm256_set1_epi16((short)base.mod_g),
                flat_b = _mm256_set1_epi16((short)base.mod_b);
  SpanWords words;
  sw_walk_textured(target, v0, v1, v2, base, [&](const TexSpan &sp, u16 *row, int x0, int x1) {
    const __m256 den = _mm256_broadcast_ss(&sp.den), ul = _mm256_broadcast_ss(&sp.l[A_U]), du = _mm256_broadcast_ss(&sp.d[A_U]), vl = _mm256_broadcast_ss(&sp.l[A_V]),
                 dv = _mm256_broadcast_ss(&sp.d[A_V]);
    // Perspective-correct and windowed coordinates are not monotonic: those
    // spans gather, as do short ones, whose gathers cost less than the setup.
    words.mode = SPAN_GATHER;
    if (!Persp && !t.window && x1 - x0 > 16)
      span_words<Depth>(t, sp, x0, x1, target.is_vram ? (int)((row - target.pixels) >> 10) : -1, words);
    const __m256i word_base = set1(words.mode == SPAN_ROW ? t.base_x - words.base : words.base);
    const __m128i word_shift = _mm_cvtsi32_si128(words.shift);
    // Texel fetch of 8 pixels at s along the span: the CLUT index for 4-bit
    // textures (4-bit COLUMN spans: the word's place in the byte tables),
    // else the texel. ROW spans need no v, COLUMN spans no u, and neither wraps.
    auto fetch = [&](auto run, __m256 s) __attribute__((always_inline)) {
      constexpr int R = decltype(run)::value;
      if constexpr (R == RUN_COLUMN_BYTES) {
        return _mm256_sub_epi32(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(dv, s), vl)), word_base);
      } else if constexpr (R == RUN_ROW_NIBBLES) {
        return _mm256_sub_epi32(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(du, s), ul)), word_base);
      } else if constexpr (R == RUN_ROW1 || R == RUN_ROW4) {
        const __m256i iu = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(du, s), ul));
        const __m256i w = held_words_n<R == RUN_ROW1 ? 1 : 4>(
            words, _mm256_add_epi32(_mm256_srli_epi32(iu, sw_u_shift<Depth>), word_base));
        if (Depth == 0) return _mm256_and_si256(_mm256_srlv_epi32(w, _mm256_slli_epi32(_mm256_and_si256(iu, m3), 2)), m15);
        if (Depth == 1) {
          const __m256i ci =
              _mm256_and_si256(_mm256_srlv_epi32(w, _mm256_slli_epi32(_mm256_and_si256(iu, set1(1)), 3)), m255);
          return gather16(t.vram, _mm256_add_epi32(clut_row, _mm256_and_si256(_mm256_add_epi32(clut_x, ci), m1023)),
                          low16);
        }
        return w;
      } else if constexpr (R == RUN_COLUMN1 || R == RUN_COLUMN4) {
        const __m256i iv = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(dv, s), vl));
        const __m256i w = held_words_n<R == RUN_COLUMN1 ? 1 : 4>(words, _mm256_sub_epi32(iv, word_base));
        if (Depth == 0) return _mm256_and_si256(_mm256_srl_epi32(w, word_shift), m15);
        if (Depth == 1) {
          const __m256i ci = _mm256_and_si256(_mm256_srl_epi32(w, word_shift), m255);
          return gather16(t.vram, _mm256_add_epi32(clut_row, _mm256_and_si256(_mm256_add_epi32(clut_x, ci), m1023)),
                          low16);
        }
        return w;
      } else {
        __m256 u = _mm256_add_ps(_mm256_mul_ps(du, s), ul), v = _mm256_add_ps(_mm256_mul_ps(dv, s), vl);
        if (Persp) {
          const __m256 q = _mm256_add_ps(_mm256_mul_ps(_mm256_broadcast_ss(&sp.d[A_Q]), s), _mm256_broadcast_ss(&sp.l[A_Q]));
          const __m256 use = _mm256_cmp_ps(q, set1f(1e-12f), _CMP_GT_OQ);
          const __m256 pu = _mm256_div_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_broadcast_ss(&sp.d[A_UQ]), s), _mm256_broadcast_ss(&sp.l[A_UQ])), q);
          const __m256 pv = _mm256_div_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_broadcast_ss(&sp.d[A_VQ]), s), _mm256_broadcast_ss(&sp.l[A_VQ])), q);
          u = _mm256_blendv_ps(u, pu, use);
          v = _mm256_blendv_ps(v, pv, use);
        }
        __m256i iu = _mm256_and_si256(_mm256_cvttps_epi32(u), m255);
        __m256i iv = _mm256_and_si256(_mm256_cvttps_epi32(v), m255);
        if (t.window) {
          iu = _mm256_or_si256(_mm256_and_si256(iu, and_u), or_u);
          iv = _mm256_or_si256(_mm256_and_si256(iv, and_v), or_v);
        }
        const __m256i rowi = _mm256_slli_epi32(_mm256_and_si256(_mm256_add_epi32(iv, page_y), m511), 10);
        if (Depth == 0) {
          const __m256i col = _mm256_and_si256(_mm256_add_epi32(base_x, _mm256_srli_epi32(iu, 2)), m1023);
          const __m256i w = gather16(t.vram, _mm256_add_epi32(rowi, col), low16);
          return _mm256_and_si256(_mm256_srlv_epi32(w, _mm256_slli_epi32(_mm256_and_si256(iu, m3), 2)), m15);
        }
        if (Depth == 1) {
          const __m256i col = _mm256_and_si256(_mm256_add_epi32(base_x, _mm256_srli_epi32(iu, 1)), m1023);
          const __m256i w = gather16(t.vram, _mm256_add_epi32(rowi, col), low16);
          const __m256i sh = _mm256_slli_epi32(_mm256_and_si256(iu, set1(1)), 3);
          const __m256i ci = _mm256_and_si256(_mm256_srlv_epi32(w, sh), m255);
          return gather16(t.vram, _mm256_add_epi32(clut_row, _mm256_and_si256(_mm256_add_epi32(clut_x, ci), m1023)),
                          low16);
        }
        const __m256i col = _mm256_and_si256(_mm256_add_epi32(base_x, iu), m1023);
        return gather16(t.vram, _mm256_add_epi32(rowi, col), low16);
      }
    };
    // Sixteen pixels from x, whose offsets from the span's left end are fa
    // (first group) and fa + 4 (second group). The last step of a span masks
    // the pixels past its end.
    auto step = [&](auto run, auto last, int x, __m256 fa) __attribute__((always_inline)) {
      // The last step fetches both groups too: its second group is often
      // past the end, but a branch on that would be mispredicted half the time.
      const __m256 sa = _mm256_div_ps(fa, den), sb = _mm256_div_ps(_mm256_add_ps(fa, four), den);
      const __m256i ta = fetch(run, sa), tb = fetch(run, sb);
      // Modulation, destination and mask test do not wait for the texels, so
      // they run while the gathers are outstanding.
      __m256i mr, mg, mb;
      if (Shade) {
        // Interpolated between edge colours of 0..31, the truncation stays in
        // 0..31, so the scalar kernel's clamp is a no-op here.
        auto colour = [&](int i) {
          const __m256 vd = _mm256_broadcast_ss(&sp.d[i]), vc = _mm256_broadcast_ss(&sp.l[i]);
          return _mm256_packus_epi32(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(vd, sa), vc)),
                                     _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(vd, sb), vc)));
        };
        mr = colour(A_R);
        mg = colour(A_G);
        mb = colour(A_B);
      } else {
        mr = flat_r;
        mg = flat_g;
        mb = flat_b;
      }
      const __m256i d = _mm256_loadu_si256((const __m256i *)(row + x));
      __m256i wm = _mm256_cmpeq_epi16(_mm256_and_si256(d, check16), zero);
      if (decltype(last)::value)
        wm = _mm256_and_si256(wm, _mm256_cmpgt_epi16(_mm256_set1_epi16((short)(x1 - x)), lane16));
      __m256i texel = _mm256_packus_epi32(ta, tb);
      if constexpr (decltype(run)::value == RUN_COLUMN_BYTES) {
        // Words 0..15 come from the first table, 16..31 from the second (bit 4
        // moved to the top of the low byte); the set top bit of the key's
        // high byte gives zero there.
        // The tables holding the texels' nibble, and its place in the byte.
        const int hi = words.shift >> 3;
        const __m256i byte_lo = words.held[2 * hi], byte_hi = words.held[2 * hi + 1];
        const __m128i nibble_shift = _mm_cvtsi32_si128(words.shift & 4);
        const __m256i key = _mm256_or_si256(texel, w8000), pick = _mm256_slli_epi16(texel, 3);
        const __m256i byte = _mm256_blendv_epi8(_mm256_shuffle_epi8(byte_lo, key), _mm256_shuffle_epi8(byte_hi, key), pick);
        texel = _mm256_and_si256(_mm256_srl_epi16(byte, nibble_shift), w15);
      } else if constexpr (decltype(run)::value == RUN_ROW_NIBBLES) {
        const __m256i key = _mm256_or_si256(texel, w8000), pick = _mm256_slli_epi16(texel, 3);
        texel = _mm256_blendv_epi8(_mm256_shuffle_epi8(words.held[0], key), _mm256_shuffle_epi8(words.held[1], key),
                                   pick);
      }
      if (Depth == 0) {
        // Index bytes 0..15 with the high byte's top bit set: the shuffles
        // give the entry's byte below and zero above.
        const __m256i ci = _mm256_or_si256(texel, w8000);
        texel = _mm256_or_si256(_mm256_shuffle_epi8(clut_lo, ci), _mm256_slli_epi16(_mm256_shuffle_epi8(clut_hi, ci), 8));
      }
      wm = _mm256_andnot_si256(_mm256_cmpeq_epi16(texel, zero), wm);
      // Products stay below 2^10, so 16-bit multiplies are exact.
      const __m256i r =
          _mm256_min_epu16(_mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(texel, w31), mr), 4), w31);
      __m256i px;
      if (Blend <= 0) {
        // Only the composed pixel is needed: green and blue are modulated in
        // place. Green's product is its field times the factor, below 2^15:
        // clamped to 31 << 9, shifted and cut back to the field. Blue's field
        // times four times the factor has the modulated value as its high half.
        const __m256i g = _mm256_and_si256(
            _mm256_srli_epi16(_mm256_min_epu16(_mm256_mullo_epi16(_mm256_and_si256(texel, w3e0), mg), w3fff), 4),
            w3e0);
        const __m256i b = _mm256_slli_epi16(
            _mm256_min_epu16(_mm256_mulhi_epu16(_mm256_and_si256(texel, w7c00), _mm256_slli_epi16(mb, 2)), w31), 10);
        px = _mm256_or_si256(r, _mm256_or_si256(g, b));
      } else {
        const __m256i g = _mm256_min_epu16(
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(texel, 5), w31), mg), 4), w31);
        const __m256i b = _mm256_min_epu16(
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(texel, 10), w31), mb), 4), w31);
        px = _mm256_or_si256(r, _mm256_or_si256(_mm256_slli_epi16(g, 5), _mm256_slli_epi16(b, 10)));
        px = _mm256_blendv_epi8(px, blend16<kMode<Blend>>(d, px, r, g, b, w31, w7fff, w7bde),
                                _mm256_srai_epi16(texel, 15));
      }
      if (Blend == 0)
        px = _mm256_blendv_epi8(px, average16(d, px, w7fff, w7bde), _mm256_srai_epi16(texel, 15));
      px = _mm256_or_si256(px, _mm256_or_si256(_mm256_and_si256(texel, w8000), setm16));
      _mm256_storeu_si256((__m256i *)(row + x), _mm256_blendv_epi8(d, px, wm));
    };
    auto run = [&](auto mode) __attribute__((always_inline)) {
      // Offsets are integers below 2^24, so stepping them in floats is exact.
      __m256 fa = _mm256_cvtepi32_ps(_mm256_add_epi32(set1(x0 - sp.left), lane_a));
      int x = x0;
      for (; x1 - x > 16; x += 16) {
        step(mode, std::false_type{}, x, fa);
        fa = _mm256_add_ps(fa, sixteen);
      }
      step(mode, std::true_type{}, x, fa);
    };
    if (words.mode == SPAN_ROW_NIBBLES) {
      run(std::integral_constant<int, RUN_ROW_NIBBLES>{});
    } else if (words.mode == SPAN_ROW) {
      if (words.regs == 1)
        run(std::integral_constant<int, RUN_ROW1>{});
      else
        run(std::integral_constant<int, RUN_ROW4>{});
    } else if (words.mode == SPAN_COLUMN) {
      if (Depth == 0)
        run(std::integral_constant<int, RUN_COLUMN_BYTES>{});
      else if (words.regs == 1)
        run(std::integral_constant<int, RUN_COLUMN1>{});
      else
        run(std::integral_constant<int, RUN_COLUMN4>{});
    } else {
      run(std::integral_constant<int, RUN_GATHER>{});
    }
  });
}

template <int Blend>
void shade_span(const ShadeSpan &sp, u16 *row, int x0, int x1) {
  const __m256 den = _mm256_broadcast_ss(&sp.den), dr = set1f((float)sp.dr), dg = set1f((float)sp.dg), db = set1f((float)sp.db);
  const __m256i rl = set1(sp.rl), gl = set1(sp.gl), bl = set1(sp.bl);
  const __m256i check = set1(sp.check_mask), setm = set1(sp.set_mask), lane = lanes();
  for (int x = x0; x < x1; x += 8) {
    const __m256i valid = _mm256_cmpgt_epi32(set1(x1 - x), lane);
    const __m256 s = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(set1(x - sp.left), lane)), den);
    const __m256i r = clamp31(_mm256_add_epi32(rl, _mm256_cvttps_epi32(_mm256_mul_ps(dr, s))));
    const __m256i g = clamp31(_mm256_add_epi32(gl, _mm256_cvttps_epi32(_mm256_mul_ps(dg, s))));
    const __m256i b = clamp31(_mm256_add_epi32(bl, _mm256_cvttps_epi32(_mm256_mul_ps(db, s))));
    const __m256i d = load_dst(row + x);
    const __m256i wm = _mm256_and_si256(valid, not_masked(d, check));
    const __m256i fg = compose(r, g, b);
    const __m256i px = Blend >= 0 ? blend_pixel<kMode<Blend>>(d, fg, r, g, b) : fg;
    store_dst(row + x, _mm256_blendv_epi8(d, _mm256_or_si256(px, setm), wm));
  }
}

template <int Blend>
void flat_span(u16 colour, u16 check_mask, u16 set_mask, u16 *row, int x0, int x1) {
  const __m256i r = set1(colour & 31), g = set1((colour >> 5) & 31), b = set1((colour >> 10) & 31);
  const __m256i fg = set1(colour & 0x7FFF);
  const __m256i plain = set1(colour | set_mask), check = set1(check_mask), setm = set1(set_mask), lane = lanes();
  for (int x = x0; x < x1; x += 8) {
    const __m256i valid = _mm256_cmpgt_epi32(set1(x1 - x), lane);
    const __m256i d = load_dst(row + x);
    const __m256i wm = _mm256_and_si256(valid, not_masked(d, check));
    const __m256i px = Blend >= 0 ? _mm256_or_si256(blend_pixel<kMode<Blend>>(d, fg, r, g, b), setm) : plain;
    store_dst(row + x, _mm256_blendv_epi8(d, px, wm));
  }
}

template <int Depth, int Blend>
void fill_tex_row(SwSpanKernels &k) {
  k.tex[Depth][Blend + 1][0][0] = tex_triangle<Depth, Blend, 0, 0>;
  k.tex[Depth][Blend + 1][0][1] = tex_triangle<Depth, Blend, 0, 1>;
  k.tex[Depth][Blend + 1][1][0] = tex_triangle<Depth, Blend, 1, 0>;
  k.tex[Depth][Blend + 1][1][1] = tex_triangle<Depth, Blend, 1, 1>;
}
template <int Depth>
void fill_tex_depth(SwSpanKernels &k) {
  fill_tex_row<Depth, -1>(k);
  fill_tex_row<Depth, 0>(k);
  fill_tex_row<Depth, 1>(k);
  fill_tex_row<Depth, 2>(k);
  fill_tex_row<Depth, 3>(k);
}

}  // namespace

bool sw_spans_avx2_fill(SwSpanKernels *k) {
  fill_tex_depth<0>(*k);
  fill_tex_depth<1>(*k);
  fill_tex_depth<2>(*k);
  k->shade[0] = shade_span<-1>;
  k->shade[1] = shade_span<0>;
  k->shade[2] = shade_span<1>;
  k->shade[3] = shade_span<2>;
  k->shade[4] = shade_span<3>;
  k->flat[0] = flat_span<-1>;
  k->flat[1] = flat_span<0>;
  k->flat[2] = flat_span<1>;
  k->flat[3] = flat_span<2>;
  k->flat[4] = flat_span<3>;
  return true;
}

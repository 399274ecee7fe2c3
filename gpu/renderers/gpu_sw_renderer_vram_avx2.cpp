// The VRAM triangle span kernel on 16 pixels at a time (AVX2), bit for bit
// the scalar kernel: the same fixed-point attributes and texel fetches, by
// gathers or from texture words held in registers. The last step of a row
// reads and rewrites whole 16 pixels (surfaces have spare pixels past their
// end) and keeps those past the span unchanged.
#include <immintrin.h>

#include "gpu/renderers/gpu_sw_renderer_vram_span.h"

namespace {

inline __m256i set1(int v) {
  return _mm256_set1_epi32(v);
}

// 5-bit channel of 8-bit values on 16-bit lanes: dithered or not, clamped to 0..255.
template <bool Dither>
inline __m256i to5w(__m256i c8, __m256i dither) {
  if (Dither) c8 = _mm256_add_epi16(c8, dither);
  return _mm256_srli_epi16(_mm256_min_epi16(_mm256_max_epi16(c8, _mm256_setzero_si256()), _mm256_set1_epi16(255)), 3);
}

// Blends 1..3 of one channel (blend 0 averages whole pixels).
template <int Blend>
inline __m256i blend_channel(__m256i b, __m256i f, __m256i w31) {
  static_assert(Blend > 0);
  if (Blend == 1) return _mm256_min_epi16(_mm256_add_epi16(b, f), w31);
  if (Blend == 2) return _mm256_subs_epu16(b, f);
  return _mm256_min_epi16(_mm256_add_epi16(b, _mm256_srli_epi16(f, 2)), w31);
}

// Two groups of 8 32-bit lanes as 16 16-bit lanes. The first group holds
// pixels 0-3 and 8-11 of a step, the second 4-7 and 12-15, so the packed
// lanes come in pixel order.
inline __m256i pack16(__m256i a, __m256i b) {
  return _mm256_packus_epi32(a, b);
}

// Dither offsets of 16 pixels from column x (any x with the same x & 3) on row y & 3.
struct DitherRows {
  alignas(32) s16 lanes[4][4][16];
  DitherRows() {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        for (int k = 0; k < 16; ++k) lanes[y][x][k] = (s16)sw_dither_offset(x + k, y);
  }
};
const DitherRows kDitherRows;

// How a row reads its texture words: gathers, or the words of one texture
// row (or column) held in one, two or four registers.
enum { WORDS_GATHER, WORDS_HELD1, WORDS_HELD2, WORDS_HELD4 };

template <int Depth, int Blend, int Mode, bool Dither>
struct VectorVramSpan {
  static constexpr bool kTex = Mode != SW_VRAM_GOURAUD;
  // The attributes the mode reads (u, v, r, g, b): the steps carry only those.
  static constexpr int kAttrFirst = kTex ? 0 : 2;
  static constexpr int kAttrEnd = Mode == SW_VRAM_TEX_FLAT || Mode == SW_VRAM_TEX_RAW ? 2 : 5;
  const VramSpan &sp;
  const TexCtx *t;
  const int *vram;
  bool is_vram;
  __m256i lane16, lane_dx[5], half[5], step[5];
  __m256i w31, w8000, check, setm, mod_r, mod_g, mod_b;
  __m256i and_u{}, or_u{}, and_v{}, or_v{}, page_y{}, base_x{}, clut_x{}, clut_row{};
  __m256i clut_lo{}, clut_hi{};
  // Held texture words; a column's stay for the next rows while they read
  // inside it (column held_col from v = held_v, -1: none kept).
  mutable __m256i held[4];
  mutable int held_col = -1, held_v = 0;
  bool keep_columns = false;
  // Kept columns come from a block of 8 neighbouring columns (from block_col)
  // over 32 texture rows (from held_v), read a row at a time; a spare row
  // covers the gathers' upper bytes.
  alignas(32) mutable u16 block[33][8];
  mutable int block_col = -1;

  VectorVramSpan(const VramSpan &s, const RasterTarget &target, const TriV v[3])
      : sp(s), t(s.tex), is_vram(target.is_vram) {
    const __m256i lane_a = _mm256_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11);
    lane16 = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (int i = 0; i < 5; ++i) {
      lane_dx[i] = _mm256_mullo_epi32(lane_a, set1((int)sp.dx[i]));
      half[i] = set1((int)(sp.dx[i] * 4));
      step[i] = set1((int)(sp.dx[i] * 16));
    }
    w31 = _mm256_set1_epi16(31), w8000 = _mm256_set1_epi16((short)0x8000);
    check = _mm256_set1_epi16((short)sp.check_mask), setm = _mm256_set1_epi16((short)sp.set_mask);
    mod_r = _mm256_set1_epi16((short)sp.mr), mod_g = _mm256_set1_epi16((short)sp.mg),
    mod_b = _mm256_set1_epi16((short)sp.mb);
    _mm_store_si128((__m128i *)block[32], _mm_setzero_si128());
    vram = kTex ? (const int *)t->vram : nullptr;
    if (kTex) {
      and_u = set1(t->and_u), or_u = set1(t->or_u), and_v = set1(t->and_v), or_v = set1(t->or_v);
      page_y = set1(t->page_y), base_x = set1(t->base_x), clut_x = set1(t->clut_x);
      clut_row = set1((t->clut_y & 511) * 1024);
      // 4-bit CLUT entries' low and high bytes for in-lane shuffles.
      if (Depth == 0) {
        clut_lo = _mm256_broadcastsi128_si256(_mm_load_si128((const __m128i *)t->clut_lo));
        clut_hi = _mm256_broadcastsi128_si256(_mm_load_si128((const __m128i *)t->clut_hi));
      }
      // Columns are kept across rows unless the triangle may draw over its page.
      const int x_lo = std::min({v[0].x, v[1].x, v[2].x}), x_hi = std::max({v[0].x, v[1].x, v[2].x});
      const int y_lo = std::min({v[0].y, v[1].y, v[2].y}), y_hi = std::max({v[0].y, v[1].y, v[2].y});
      keep_columns = !is_vram || y_hi < t->page_y || y_lo > t->page_y + 255 || x_hi < t->base_x ||
                     x_lo > t->base_x + (256 >> sw_u_shift<Depth>);
    }
  }

  static void run(const RasterTarget &target, const TriV v[3], const VramSpan &sp) {
    vram_walk<VectorVramSpan>(target, v, sp);
  }

  // Texture words of a row whose u (or v) is constant and whose other
  // coordinate moves one way without wrapping: from its values at the ends,
  // the words lie in a run of at most 16 (a column: 32), held for the row when
  // no pixel the row writes is among them. Returns the kind; held and
  // word_off are set for the held kinds (the held index is the coordinate's
  // word minus word_off).
  int hold_words(const u32 at[5], int y, int x0, int x1, int *word_off, bool *along_row) const {
    if (t->window) return WORDS_GATHER;
    const bool row_mode = sp.dx[1] == 0;
    if (!row_mode && sp.dx[0] != 0) return WORDS_GATHER;
    const int i = row_mode ? 0 : 1;
    const s64 last = (s64)at[i] + (s64)(s32)sp.dx[i] * (x1 - x0 - 1);
    if (last < 0 || last > 0xFFFFFFFFLL) return WORDS_GATHER;
    const int ca = (int)(at[i] >> 24), cb = (int)((u64)last >> 24);
    const int lo = ca < cb ? ca : cb, hi = ca < cb ? cb : ca;
    const u16 *vram16 = t->vram;
    if (row_mode) {
      const int w0 = t->base_x + (lo >> sw_u_shift<Depth>), w1 = t->base_x + (hi >> sw_u_shift<Depth>);
      const int line = ((int)(at[1] >> 24) + t->page_y) & 511;
      if (w1 >= 1024 || w1 - w0 >= 16) return WORDS_GATHER;
      if (is_vram && line == y && w1 >= x0 && w0 < x1 + 16) return WORDS_GATHER;
      // VRAM carries spare pixels past its end, so 16 words from any column stay inside it.
      const u16 *p = vram16 + (size_t)line * 1024 + w0;
      held_col = -1;
      held[0] = _mm256_cvtepu16_epi32(_mm_loadu_si128((const __m128i *)p));
      held[1] = _mm256_cvtepu16_epi32(_mm_loadu_si128((const __m128i *)(p + 8)));
      *word_off = w0 - t->base_x;
      *along_row = true;
      return w1 - w0 < 8 ? WORDS_HELD1 : WORDS_HELD2;
    }
    const int u = (int)(at[0] >> 24);
    const int col = t->base_x + (u >> sw_u_shift<Depth>);
    if (col >= 1024 || hi - lo >= 32) return WORDS_GATHER;
    const int l0 = lo + t->page_y, l1 = hi + t->page_y;
    if (is_vram && y >= l0 && y <= l1 && col >= x0 && col < x1 + 16) return WORDS_GATHER;
    if (!keep_columns) {
      // Gathered eight rows at a time.
      const __m256i rows8 = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), set1(1024));
      const int *p = (const int *)(vram16 + (size_t)(lo + t->page_y) * 1024 + col);
      for (int k = 0; k < 4; ++k)
        held[k] = k * 8 <= hi - lo ? _mm256_and_si256(_mm256_i32gather_epi32(p + k * 4096, rows8, 2), set1(0xFFFF))
                                   : _mm256_setzero_si256();
      held_col = -1;
      held_v = lo;
    } else if (held_col != col || lo < held_v || hi >= held_v + 32) {
      if (block_col < 0 || col < block_col || col >= block_col + 8 || lo < held_v || hi >= held_v + 32) {
        // The block starts where the next rows stay inside it: at lo when v
        // grows down the triangle, else ending at hi; and likewise for the
        // columns u steps to.
        held_v = (s32)sp.dy[1] >= 0 ? std::min(lo, 224) : std::max(hi - 31, 0);
        block_col = (s32)sp.dy[0] >= 0 ? col : std::max(col - 7, 0);
        const u16 *p = vram16 + (size_t)(held_v + t->page_y) * 1024 + block_col;
        for (int k = 0; k < 32; ++k)
          _mm_store_si128((__m128i *)block[k], _mm_loadu_si128((const __m128i *)(p + (size_t)k * 1024)));
      }
      const __m256i rows8 = _mm256_setr_epi32(0, 16, 32, 48, 64, 80, 96, 112);
      const int *p = (const int *)((const u8 *)block + 2 * (col - block_col));
      for (int k = 0; k < 4; ++k)
        held[k] = _mm256_and_si256(_mm256_i32gather_epi32(p + k * 32, rows8, 1), set1(0xFFFF));
      held_col = col;
    }
    *word_off = held_v;
    *along_row = false;
    return hi - held_v < 8 ? WORDS_HELD1 : hi - held_v < 16 ? WORDS_HELD2 : WORDS_HELD4;
  }

  void row(const u32 at0[5], u16 *row, int y, int x0, int x1) const {
    int word_off = 0;
    bool along_row = true;
    const int words = kTex ? hold_words(at0, y, x0, x1, &word_off, &along_row) : WORDS_GATHER;
    if (words == WORDS_HELD1 && along_row)
      pixels<WORDS_HELD1, true>(at0, row, y, x0, x1, held, word_off);
    else if (words == WORDS_HELD2 && along_row)
      pixels<WORDS_HELD2, true>(at0, row, y, x0, x1, held, word_off);
    else if (words == WORDS_HELD1)
      pixels<WORDS_HELD1, false>(at0, row, y, x0, x1, held, word_off);
    else if (words == WORDS_HELD2)
      pixels<WORDS_HELD2, false>(at0, row, y, x0, x1, held, word_off);
    else if (words == WORDS_HELD4)
      pixels<WORDS_HELD4, false>(at0, row, y, x0, x1, held, word_off);
    else
      pixels<WORDS_GATHER, true>(at0, row, y, x0, x1, held, word_off);
  }

  // Texture word (4- and 8-bit: the CLUT index; direct: the texel) of 8
  // pixels with attributes at.
  template <int Words, bool AlongRow>
  __attribute__((always_inline)) inline __m256i texel8(__m256i at_u, __m256i at_v, const __m256i held[4],
                                                       __m256i woff) const {
    // Rows hold their words only without a texture window, which leaves u and v as they are.
    __m256i u = _mm256_srli_epi32(at_u, 24), v = _mm256_srli_epi32(at_v, 24);
    if (Words == WORDS_GATHER) {
      u = _mm256_or_si256(_mm256_and_si256(u, and_u), or_u);
      v = _mm256_or_si256(_mm256_and_si256(v, and_v), or_v);
    }
    __m256i w{};
    if (Words != WORDS_GATHER) {
      const __m256i idx =
          AlongRow ? _mm256_sub_epi32(_mm256_srli_epi32(u, sw_u_shift<Depth>), woff) : _mm256_sub_epi32(v, woff);
      // Index bits 3 and 4 pick the register, moved to the sign bit the blends read.
      w = _mm256_permutevar8x32_epi32(held[0], idx);
      if (Words != WORDS_HELD1) {
        const __m256 bit3 = _mm256_castsi256_ps(_mm256_slli_epi32(idx, 28));
        w = _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(w),
                                                 _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(held[1], idx)), bit3));
        if (Words == WORDS_HELD4) {
          const __m256 upper =
              _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(held[2], idx)),
                               _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(held[3], idx)), bit3);
          w = _mm256_castps_si256(
              _mm256_blendv_ps(_mm256_castsi256_ps(w), upper, _mm256_castsi256_ps(_mm256_slli_epi32(idx, 27))));
        }
      }
    }
    const __m256i line = _mm256_slli_epi32(_mm256_and_si256(_mm256_add_epi32(v, page_y), set1(511)), 10);
    if (Depth == 0) {
      if (Words == WORDS_GATHER)
        w = _mm256_i32gather_epi32(vram, _mm256_add_epi32(line, _mm256_add_epi32(base_x, _mm256_srli_epi32(u, 2))), 2);
      return _mm256_and_si256(_mm256_srlv_epi32(w, _mm256_slli_epi32(_mm256_and_si256(u, set1(3)), 2)), set1(15));
    }
    if (Depth == 1) {
      if (Words == WORDS_GATHER) {
        const __m256i col = _mm256_and_si256(_mm256_add_epi32(base_x, _mm256_srli_epi32(u, 1)), set1(1023));
        w = _mm256_i32gather_epi32(vram, _mm256_add_epi32(line, col), 2);
      }
      const __m256i idx =
          _mm256_and_si256(_mm256_srlv_epi32(w, _mm256_slli_epi32(_mm256_and_si256(u, set1(1)), 3)), set1(255));
      const __m256i at_clut = _mm256_add_epi32(clut_row, _mm256_and_si256(_mm256_add_epi32(clut_x, idx), set1(1023)));
      return _mm256_and_si256(_mm256_i32gather_epi32(vram, at_clut, 2), set1(0xFFFF));
    }
    if (Words == WORDS_GATHER) {
      const __m256i col = _mm256_and_si256(_mm256_add_epi32(base_x, u), set1(1023));
      w = _mm256_i32gather_epi32(vram, _mm256_add_epi32(line, col), 2);
    }
    return _mm256_and_si256(w, set1(0xFFFF));
  }

  // Sixteen pixels per step: coordinates and texel fetches on two groups of
  // 32-bit lanes, the colour work on 16-bit lanes.
  template <int Words, bool AlongRow>
  __attribute__((always_inline)) inline void pixels(const u32 at0[5], u16 *row, int y, int x0, int x1,
                                                    const __m256i held[4], int word_off) const {
    __m256i at[5] = {};
#pragma GCC unroll 5
    for (int i = kAttrFirst; i < kAttrEnd; ++i) at[i] = _mm256_add_epi32(set1((int)at0[i]), lane_dx[i]);
    const __m256i dither = _mm256_load_si256((const __m256i *)kDitherRows.lanes[y & 3][(x0 + sp.dither_dx) & 3]);
    const __m256i woff = set1(word_off), zero = _mm256_setzero_si256();
    for (int x = x0; x < x1; x += 16) {
      const __m256i past = _mm256_cmpgt_epi16(lane16, _mm256_set1_epi16((short)(x1 - x - 1)));
      const __m256i d = _mm256_loadu_si256((const __m256i *)(row + x));
      // The second group's attributes are the first's four pixels on.
      auto channel = [&](int i) {
        return pack16(_mm256_srli_epi32(at[i], 24), _mm256_srli_epi32(_mm256_add_epi32(at[i], half[i]), 24));
      };
      __m256i cr, cg, cb, texel = w8000;
      if (Mode == SW_VRAM_GOURAUD) {
        cr = to5w<Dither>(channel(2), dither);
        cg = to5w<Dither>(channel(3), dither);
        cb = to5w<Dither>(channel(4), dither);
      } else {
        texel = pack16(texel8<Words, AlongRow>(at[0], at[1], held, woff),
                       texel8<Words, AlongRow>(_mm256_add_epi32(at[0], half[0]), _mm256_add_epi32(at[1], half[1]),
                                               held, woff));
        if (Depth == 0) {
          // Index bytes 0..15 with the high byte's top bit set: the shuffles
          // give the entry's byte below and zero above.
          const __m256i ci = _mm256_or_si256(texel, w8000);
          texel =
              _mm256_or_si256(_mm256_shuffle_epi8(clut_lo, ci), _mm256_slli_epi16(_mm256_shuffle_epi8(clut_hi, ci), 8));
        }
        const __m256i tr = _mm256_and_si256(texel, w31), tg = _mm256_and_si256(_mm256_srli_epi16(texel, 5), w31),
                      tb = _mm256_and_si256(_mm256_srli_epi16(texel, 10), w31);
        if (Mode == SW_VRAM_TEX_RAW) {
          cr = tr, cg = tg, cb = tb;
        } else {
          const bool shade = Mode == SW_VRAM_TEX_SHADED;
          // Products stay below 2^13, so 16-bit multiplies are exact.
          const __m256i mr = shade ? channel(2) : mod_r;
          const __m256i mg = shade ? channel(3) : mod_g;
          const __m256i mb = shade ? channel(4) : mod_b;
          cr = to5w<Dither>(_mm256_srli_epi16(_mm256_mullo_epi16(tr, mr), 4), dither);
          cg = to5w<Dither>(_mm256_srli_epi16(_mm256_mullo_epi16(tg, mg), 4), dither);
          cb = to5w<Dither>(_mm256_srli_epi16(_mm256_mullo_epi16(tb, mb), 4), dither);
        }
      }
      __m256i out = _mm256_or_si256(cr, _mm256_or_si256(_mm256_slli_epi16(cg, 5), _mm256_slli_epi16(cb, 10)));
      if constexpr (Blend == 0) {
        // Averages all three channels at once: (a & b) + ((a ^ b) without
        // each channel's low bit) >> 1.
        const __m256i dd = _mm256_and_si256(d, _mm256_set1_epi16(0x7FFF));
        const __m256i blended = _mm256_add_epi16(
            _mm256_and_si256(dd, out),
            _mm256_srli_epi16(_mm256_and_si256(_mm256_xor_si256(dd, out), _mm256_set1_epi16(0x7BDE)), 1));
        out = _mm256_blendv_epi8(out, blended, _mm256_srai_epi16(texel, 15));
      } else if constexpr (Blend > 0) {
        const __m256i br = _mm256_and_si256(d, w31), bg = _mm256_and_si256(_mm256_srli_epi16(d, 5), w31),
                      bb = _mm256_and_si256(_mm256_srli_epi16(d, 10), w31);
        const __m256i blended =
            _mm256_or_si256(blend_channel<Blend>(br, cr, w31),
                            _mm256_or_si256(_mm256_slli_epi16(blend_channel<Blend>(bg, cg, w31), 5),
                                            _mm256_slli_epi16(blend_channel<Blend>(bb, cb, w31), 10)));
        out = _mm256_blendv_epi8(out, blended, _mm256_srai_epi16(texel, 15));
      }
      if (kTex) out = _mm256_or_si256(out, _mm256_and_si256(texel, w8000));
      out = _mm256_or_si256(out, setm);
      __m256i keep = _mm256_or_si256(
          past, _mm256_xor_si256(_mm256_cmpeq_epi16(_mm256_and_si256(d, check), zero), _mm256_set1_epi16(-1)));
      if (kTex) keep = _mm256_or_si256(keep, _mm256_cmpeq_epi16(texel, zero));
      _mm256_storeu_si256((__m256i *)(row + x), _mm256_blendv_epi8(out, d, keep));
#pragma GCC unroll 5
      for (int i = kAttrFirst; i < kAttrEnd; ++i) at[i] = _mm256_add_epi32(at[i], step[i]);
    }
  }
};

}  // namespace

VramTriFn sw_vram_span_avx2(int blend_slot, int depth, int mode, bool dither) {
  return pick_vram_span<VectorVramSpan>(blend_slot, depth, mode, dither);
}

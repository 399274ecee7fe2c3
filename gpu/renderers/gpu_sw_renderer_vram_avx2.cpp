// The VRAM triangle span kernel on 8 pixels at a time (AVX2), bit for bit the
// scalar kernel: the same fixed-point attributes and texel fetches by
// gathers. The last group of a row reads and rewrites whole 8 pixels (VRAM
// has spare pixels past its end) and keeps those past the span unchanged.
#include <immintrin.h>

#include "gpu/renderers/gpu_sw_renderer_vram_span.h"

namespace {

inline __m256i set1(int v) {
  return _mm256_set1_epi32(v);
}

// 5-bit channel of 8-bit values: dithered or not, clamped to 0..255.
template <bool Dither>
inline __m256i to5v(__m256i c8, __m256i dither) {
  if (Dither) c8 = _mm256_add_epi32(c8, dither);
  return _mm256_srli_epi32(_mm256_min_epi32(_mm256_max_epi32(c8, _mm256_setzero_si256()), set1(255)), 3);
}

template <int Blend>
inline __m256i blend_channel(__m256i b, __m256i f) {
  const __m256i c31 = set1(31);
  if (Blend == 0) return _mm256_srli_epi32(_mm256_add_epi32(b, f), 1);
  if (Blend == 1) return _mm256_min_epi32(_mm256_add_epi32(b, f), c31);
  if (Blend == 2) return _mm256_max_epi32(_mm256_sub_epi32(b, f), _mm256_setzero_si256());
  return _mm256_min_epi32(_mm256_add_epi32(b, _mm256_srli_epi32(f, 2)), c31);
}

// Dither offsets of 8 pixels from column x (any x with the same x & 3) on row y & 3.
struct DitherRows {
  alignas(32) int lanes[4][4][8];
  DitherRows() {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        for (int k = 0; k < 8; ++k) lanes[y][x][k] = sw_dither_offset(x + k, y);
  }
};
const DitherRows kDitherRows;

// How a row reads its texture words: gathers, or the words of one texture
// row (or column) held in one or two registers.
enum { WORDS_GATHER, WORDS_HELD1, WORDS_HELD2 };

template <int Depth>
constexpr int kUShift = Depth == 0   ? 2
                        : Depth == 1 ? 1
                                     : 0;

template <int Depth, int Blend, int Mode, bool Dither>
struct VectorVramSpan {
  static constexpr bool kTex = Mode != SW_VRAM_GOURAUD;
  const VramSpan &sp;
  const TexCtx *t;
  const int *vram;
  bool is_vram;
  __m256i lane, lane_dx[5], step[5];
  __m256i c31, c8000, cffff, check, setm, mod_r, mod_g, mod_b;
  __m256i and_u{}, or_u{}, and_v{}, or_v{}, page_y{}, base_x{}, clut_x{}, clut_row{};
  __m256i clut_lo{}, clut_hi{};

  VectorVramSpan(const VramSpan &s, const RasterTarget &target) : sp(s), t(s.tex), is_vram(target.is_vram) {
    lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int i = 0; i < 5; ++i) {
      lane_dx[i] = _mm256_mullo_epi32(lane, set1((int)sp.dx[i]));
      step[i] = set1((int)(sp.dx[i] * 8));
    }
    c31 = set1(31), c8000 = set1(0x8000), cffff = set1(0xFFFF);
    check = set1(sp.check_mask), setm = set1(sp.set_mask);
    mod_r = set1(sp.mr), mod_g = set1(sp.mg), mod_b = set1(sp.mb);
    vram = kTex ? (const int *)t->vram : nullptr;
    if (kTex) {
      and_u = set1(t->and_u), or_u = set1(t->or_u), and_v = set1(t->and_v), or_v = set1(t->or_v);
      page_y = set1(t->page_y), base_x = set1(t->base_x), clut_x = set1(t->clut_x);
      clut_row = set1((t->clut_y & 511) * 1024);
    }
    // The 4-bit CLUT in two registers of 8 entries.
    clut_lo = _mm256_loadu_si256((const __m256i *)sp.clut4);
    clut_hi = _mm256_loadu_si256((const __m256i *)(sp.clut4 + 8));
  }

  static void run(const RasterTarget &target, const TriV v[3], const VramSpan &sp) {
    vram_walk<VectorVramSpan>(target, v, sp);
  }

  // Texture words of a row whose u (or v) is constant and whose other
  // coordinate moves one way without wrapping: from its values at the ends,
  // the words lie in a run of at most 16, held for the row when no pixel the
  // row writes is among them. Returns the kind; held and word_off are set for
  // the held kinds (the held index is the coordinate's word minus word_off).
  int hold_words(const u32 at[5], int y, int x0, int x1, __m256i held[2], int *word_off, bool *along_row) const {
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
      const int w0 = t->base_x + (lo >> kUShift<Depth>), w1 = t->base_x + (hi >> kUShift<Depth>);
      const int line = ((int)(at[1] >> 24) + t->page_y) & 511;
      if (w1 >= 1024 || w1 - w0 >= 16) return WORDS_GATHER;
      if (is_vram && line == y && w1 >= x0 && w0 < x1 + 8) return WORDS_GATHER;
      // VRAM carries spare pixels past its end, so 16 words from any column stay inside it.
      const u16 *p = vram16 + (size_t)line * 1024 + w0;
      held[0] = _mm256_cvtepu16_epi32(_mm_loadu_si128((const __m128i *)p));
      held[1] = _mm256_cvtepu16_epi32(_mm_loadu_si128((const __m128i *)(p + 8)));
      *word_off = w0 - t->base_x;
      *along_row = true;
      return w1 - w0 < 8 ? WORDS_HELD1 : WORDS_HELD2;
    }
    const int u = (int)(at[0] >> 24);
    const int col = t->base_x + (u >> kUShift<Depth>);
    if (col >= 1024 || hi - lo >= 16) return WORDS_GATHER;
    const int l0 = lo + t->page_y, l1 = hi + t->page_y;
    if (is_vram && y >= l0 && y <= l1 && col >= x0 && col < x1 + 8) return WORDS_GATHER;
    alignas(32) int column[16] = {};
    const u16 *p = vram16 + (size_t)l0 * 1024 + col;
    for (int k = 0; k <= hi - lo; ++k) column[k] = p[(size_t)k * 1024];
    held[0] = _mm256_load_si256((const __m256i *)column);
    held[1] = _mm256_load_si256((const __m256i *)(column + 8));
    *word_off = lo;
    *along_row = false;
    return hi - lo < 8 ? WORDS_HELD1 : WORDS_HELD2;
  }

  void row(const u32 at0[5], u16 *row, int y, int x0, int x1) const {
    __m256i held[2];
    int word_off = 0;
    bool along_row = true;
    const int words = kTex ? hold_words(at0, y, x0, x1, held, &word_off, &along_row) : WORDS_GATHER;
    if (words == WORDS_HELD1 && along_row)
      pixels<WORDS_HELD1, true>(at0, row, y, x0, x1, held, word_off);
    else if (words == WORDS_HELD2 && along_row)
      pixels<WORDS_HELD2, true>(at0, row, y, x0, x1, held, word_off);
    else if (words == WORDS_HELD1)
      pixels<WORDS_HELD1, false>(at0, row, y, x0, x1, held, word_off);
    else if (words == WORDS_HELD2)
      pixels<WORDS_HELD2, false>(at0, row, y, x0, x1, held, word_off);
    else
      pixels<WORDS_GATHER, true>(at0, row, y, x0, x1, held, word_off);
  }

  template <int Words, bool AlongRow>
  __attribute__((always_inline)) inline void pixels(const u32 at0[5], u16 *row, int y, int x0, int x1,
                                                    const __m256i held[2], int word_off) const {
    __m256i at[5];
    for (int i = 0; i < 5; ++i) at[i] = _mm256_add_epi32(set1((int)at0[i]), lane_dx[i]);
    const __m256i dither = _mm256_load_si256((const __m256i *)kDitherRows.lanes[y & 3][(x0 + sp.dither_dx) & 3]);
    const __m256i woff = set1(word_off);
    for (int x = x0; x < x1; x += 8) {
      const __m256i past = _mm256_cmpgt_epi32(lane, set1(x1 - x - 1));
      const __m256i d = _mm256_cvtepu16_epi32(_mm_loadu_si128((const __m128i *)(row + x)));
      __m256i cr, cg, cb, texel = c8000;
      if (Mode == SW_VRAM_GOURAUD) {
        cr = to5v<Dither>(_mm256_srli_epi32(at[2], 24), dither);
        cg = to5v<Dither>(_mm256_srli_epi32(at[3], 24), dither);
        cb = to5v<Dither>(_mm256_srli_epi32(at[4], 24), dither);
      } else {
        const __m256i u = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(at[0], 24), and_u), or_u);
        const __m256i v = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(at[1], 24), and_v), or_v);
        __m256i w{};
        if (Words != WORDS_GATHER) {
          const __m256i idx = AlongRow ? _mm256_sub_epi32(_mm256_srli_epi32(u, kUShift<Depth>), woff)
                                        : _mm256_sub_epi32(v, woff);
          w = _mm256_permutevar8x32_epi32(held[0], idx);
          if (Words == WORDS_HELD2) {
            const __m256 bit3 = _mm256_castsi256_ps(_mm256_slli_epi32(idx, 28));
            w = _mm256_castps_si256(_mm256_blendv_ps(
                _mm256_castsi256_ps(w), _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(held[1], idx)), bit3));
          }
        }
        const __m256i line = _mm256_slli_epi32(_mm256_and_si256(_mm256_add_epi32(v, page_y), set1(511)), 10);
        if (Depth == 0) {
          if (Words == WORDS_GATHER)
            w = _mm256_i32gather_epi32(vram, _mm256_add_epi32(line, _mm256_add_epi32(base_x, _mm256_srli_epi32(u, 2))),
                                       2);
          const __m256i idx =
              _mm256_and_si256(_mm256_srlv_epi32(w, _mm256_slli_epi32(_mm256_and_si256(u, set1(3)), 2)), set1(15));
          const __m256i lo = _mm256_permutevar8x32_epi32(clut_lo, idx), hi = _mm256_permutevar8x32_epi32(clut_hi, idx);
          texel = _mm256_blendv_epi8(lo, hi, _mm256_cmpgt_epi32(idx, set1(7)));
        } else if (Depth == 1) {
          if (Words == WORDS_GATHER) {
            const __m256i col = _mm256_and_si256(_mm256_add_epi32(base_x, _mm256_srli_epi32(u, 1)), set1(1023));
            w = _mm256_i32gather_epi32(vram, _mm256_add_epi32(line, col), 2);
          }
          const __m256i idx =
              _mm256_and_si256(_mm256_srlv_epi32(w, _mm256_slli_epi32(_mm256_and_si256(u, set1(1)), 3)), set1(255));
          const __m256i at_clut =
              _mm256_add_epi32(clut_row, _mm256_and_si256(_mm256_add_epi32(clut_x, idx), set1(1023)));
          texel = _mm256_and_si256(_mm256_i32gather_epi32(vram, at_clut, 2), cffff);
        } else {
          if (Words == WORDS_GATHER) {
            const __m256i col = _mm256_and_si256(_mm256_add_epi32(base_x, u), set1(1023));
            w = _mm256_i32gather_epi32(vram, _mm256_add_epi32(line, col), 2);
          }
          texel = _mm256_and_si256(w, cffff);
        }
      const __m256i tr = _mm256_and_si256(texel, c31), tg = _mm256_and_si256(_mm256_srli_epi32(texel, 5), c31),
                      tb = _mm256_and_si256(_mm256_srli_epi32(texel, 10), c31);
        if (Mode == SW_VRAM_TEX_RAW) {
          cr = tr, cg = tg, cb = tb;
        } else {
          const bool shade = Mode == SW_VRAM_TEX_SHADED;
          const __m256i mr = shade ? _mm256_srli_epi32(at[2], 24) : mod_r;
          const __m256i mg = shade ? _mm256_srli_epi32(at[3], 24) : mod_g;
          const __m256i mb = shade ? _mm256_srli_epi32(at[4], 24) : mod_b;
          cr = to5v<Dither>(_mm256_srli_epi32(_mm256_mullo_epi32(tr, mr), 4), dither);
          cg = to5v<Dither>(_mm256_srli_epi32(_mm256_mullo_epi32(tg, mg), 4), dither);
          cb = to5v<Dither>(_mm256_srli_epi32(_mm256_mullo_epi32(tb, mb), 4), dither);
        }
      }
      __m256i out = _mm256_or_si256(cr, _mm256_or_si256(_mm256_slli_epi32(cg, 5), _mm256_slli_epi32(cb, 10)));
      const __m256i semi = _mm256_cmpeq_epi32(_mm256_and_si256(texel, c8000), c8000);
      if (Blend >= 0) {
        const __m256i br = _mm256_and_si256(d, c31), bg = _mm256_and_si256(_mm256_srli_epi32(d, 5), c31),
                      bb = _mm256_and_si256(_mm256_srli_epi32(d, 10), c31);
        const __m256i blended = _mm256_or_si256(blend_channel<Blend>(br, cr),
                                                _mm256_or_si256(_mm256_slli_epi32(blend_channel<Blend>(bg, cg), 5),
                                                                _mm256_slli_epi32(blend_channel<Blend>(bb, cb), 10)));
        out = _mm256_blendv_epi8(out, blended, semi);
      }
      if (Mode != SW_VRAM_GOURAUD) out = _mm256_or_si256(out, _mm256_and_si256(texel, c8000));
      out = _mm256_or_si256(out, setm);
      __m256i keep = _mm256_or_si256(
          past, _mm256_xor_si256(_mm256_cmpeq_epi32(_mm256_and_si256(d, check), _mm256_setzero_si256()), set1(-1)));
      if (Mode != SW_VRAM_GOURAUD) keep = _mm256_or_si256(keep, _mm256_cmpeq_epi32(texel, _mm256_setzero_si256()));
      const __m256i res = _mm256_blendv_epi8(out, d, keep);
      const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(res, res), 0x08);
      _mm_storeu_si128((__m128i *)(row + x), _mm256_castsi256_si128(packed));
      for (int i = 0; i < 5; ++i) at[i] = _mm256_add_epi32(at[i], step[i]);
    }
  }
};

}  // namespace

VramTriFn sw_vram_span_avx2(int blend_slot, int depth, int mode, bool dither) {
  return pick_vram_span<VectorVramSpan>(blend_slot, depth, mode, dither);
}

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

template <int Depth, int Blend, int Mode, bool Dither>
struct VectorVramSpan {
  static void run(const VramSpan &sp, u16 *row, int y, int x0, int x1);
};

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

template <int Depth, int Blend, int Mode, bool Dither>
void VectorVramSpan<Depth, Blend, Mode, Dither>::run(const VramSpan &sp, u16 *row, int y, int x0, int x1) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i at[5], step[5];
  for (int i = 0; i < 5; ++i) {
    at[i] = _mm256_add_epi32(set1((int)sp.at[i]), _mm256_mullo_epi32(lane, set1((int)sp.dx[i])));
    step[i] = set1((int)(sp.dx[i] * 8));
  }
  alignas(32) int dith[8];
  for (int k = 0; k < 8; ++k) dith[k] = sw_dither_offset(x0 + k + sp.dither_dx, y);
  const __m256i dither = _mm256_load_si256((const __m256i *)dith);
  const __m256i c31 = set1(31), c8000 = set1(0x8000), cffff = set1(0xFFFF);
  const __m256i check = set1(sp.check_mask), setm = set1(sp.set_mask);
  const __m256i mod_r = set1(sp.mr), mod_g = set1(sp.mg), mod_b = set1(sp.mb);
  const TexCtx *t = sp.tex;
  __m256i and_u{}, or_u{}, and_v{}, or_v{}, page_y{}, base_x{}, clut_x{}, clut_row{};
  if (Mode != SW_VRAM_GOURAUD) {
    and_u = set1(t->and_u), or_u = set1(t->or_u), and_v = set1(t->and_v), or_v = set1(t->or_v);
    page_y = set1(t->page_y), base_x = set1(t->base_x), clut_x = set1(t->clut_x);
    clut_row = set1((t->clut_y & 511) * 1024);
  }
  const int *vram = Mode != SW_VRAM_GOURAUD ? (const int *)t->vram : nullptr;
  // The 4-bit CLUT in two registers of 8 entries.
  const __m256i clut_lo = _mm256_loadu_si256((const __m256i *)sp.clut4);
  const __m256i clut_hi = _mm256_loadu_si256((const __m256i *)(sp.clut4 + 8));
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
      const __m256i line = _mm256_slli_epi32(_mm256_and_si256(_mm256_add_epi32(v, page_y), set1(511)), 10);
      if (Depth == 0) {
        const __m256i w =
            _mm256_i32gather_epi32(vram, _mm256_add_epi32(line, _mm256_add_epi32(base_x, _mm256_srli_epi32(u, 2))), 2);
        const __m256i idx =
            _mm256_and_si256(_mm256_srlv_epi32(w, _mm256_slli_epi32(_mm256_and_si256(u, set1(3)), 2)), set1(15));
        const __m256i lo = _mm256_permutevar8x32_epi32(clut_lo, idx), hi = _mm256_permutevar8x32_epi32(clut_hi, idx);
        texel = _mm256_blendv_epi8(lo, hi, _mm256_cmpgt_epi32(idx, set1(7)));
      } else if (Depth == 1) {
        const __m256i col = _mm256_and_si256(_mm256_add_epi32(base_x, _mm256_srli_epi32(u, 1)), set1(1023));
        const __m256i w = _mm256_i32gather_epi32(vram, _mm256_add_epi32(line, col), 2);
        const __m256i idx =
            _mm256_and_si256(_mm256_srlv_epi32(w, _mm256_slli_epi32(_mm256_and_si256(u, set1(1)), 3)), set1(255));
        const __m256i at_clut = _mm256_add_epi32(clut_row, _mm256_and_si256(_mm256_add_epi32(clut_x, idx), set1(1023)));
        texel = _mm256_and_si256(_mm256_i32gather_epi32(vram, at_clut, 2), cffff);
      } else {
        const __m256i col = _mm256_and_si256(_mm256_add_epi32(base_x, u), set1(1023));
        texel = _mm256_and_si256(_mm256_i32gather_epi32(vram, _mm256_add_epi32(line, col), 2), cffff);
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

}  // namespace

VramSpanFn sw_vram_span_avx2(int blend_slot, int depth, int mode, bool dither) {
  return pick_vram_span<VectorVramSpan>(blend_slot, depth, mode, dither);
}

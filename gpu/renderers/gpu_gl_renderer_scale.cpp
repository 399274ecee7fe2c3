// OpenGL backend: the internal scale the surfaces are made at, from the
// request, the largest surface side the card takes and a memory budget
// (PSX_GL_MAX_DIM lowers the one, PSX_GL_VRAM_BUDGET_MB sets the other),
// the widest display aspect whose wide surface still fits, and the scale
// diagnostics.
#include <cstdio>
#include <numeric>

#include "gpu/renderers/gpu_gl_renderer_internal.h"

namespace {

// Picks the scale the surfaces are made at, as the largest one up to the request that passes a
// side limit and a memory budget, where 0 means no bound. gl_scale_resolve weighs two layouts: all
// of VRAM scaled, or VRAM at 1x with a smaller scaled window for the displayed area. The remaining
// functions report the outcome or narrow a display aspect until its wide surface fits.
constexpr unsigned long long kMiB = 1024ull * 1024ull;

// Bytes of a full scaled surface at n: colour and depth-stencil, 4 MiB per n².
bool fits(int n, int limit, unsigned long long budget, int *reason) {
  // Width is the longer side, so it alone is tested: scale 4 needs 4096 pixels and, by the next
  // line, 64 MiB.
  const bool too_wide = limit > 0 && 1024ll * n > limit;
  const bool too_big = budget > 0 && (unsigned long long)n * n * 4 * kMiB > budget;
  // Bits are added, not assigned, so a search collects the causes of all the scales it rejected.
  if (reason) *reason |= (too_wide ? 1 : 0) | (too_big ? 2 : 0);
  return !too_wide && !too_big;
}

int full_scale(int request, int limit, unsigned long long budget, int *reason) {
  // Request 8 with limit 4096 rejects 8 to 5 and returns 4. Scale 1 is the fallback and is not
  // tested.
  for (int n = request; n >= 2; --n)
    if (fits(n, limit, budget, reason)) return n;
  return 1;
}

}  // namespace

int gl_scale_limit(int card_limit, int lowered) {
  if (lowered <= 0) return card_limit;
  // The override can lower a known card limit but not raise it; a card limit of 0 yields to it.
  return card_limit == 0 || lowered < card_limit ? lowered : card_limit;
}

unsigned long long gl_scale_budget(unsigned megabytes) {
  return megabytes * kMiB;
}

GlScaleChoice gl_scale_choose(int requested, int limit, unsigned long long budget) {
  GlScaleChoice c{1, 0};
  int r = requested;
  if (r > 32) r = 32, c.reason |= 4;
  // Requests below 2, negative ones included, give scale 1 with no reason set.
  if (r < 2) return c;
  c.scale = full_scale(r, limit, budget, &c.reason);
  return c;
}

int gl_scale_highest(int limit, unsigned long long budget) {
  if (limit <= 0) return full_scale(32, 0, budget, nullptr);
  // The window layout is bounded by its 512 rows: a limit of 16384 allows 32 here, against 16 for
  // full VRAM.
  const int by_limit = limit / 512 < 32 ? limit / 512 : 32;
  const int full = full_scale(32, limit, budget, nullptr);
  const int best = by_limit > full ? by_limit : full;
  return best < 1 ? 1 : best;
}

void gl_scale_log(int requested, const GlScaleChoice &c, int limit, unsigned long long budget) {
  if (c.scale == requested) return;
  std::printf("morvathen: GL internal scale %dx clamped to %dx (%s%s%s; GPU max texture %d, budget %llu MiB)\n",
              requested, c.scale, c.reason & 1 ? "texture limit " : "", c.reason & 2 ? "memory budget " : "",
              c.reason & 4 ? "ceiling " : "", limit, budget / kMiB);
}

int gl_scale_windowed(int requested, int limit, unsigned long long budget) {
  const int r = requested > 32 ? 32 : requested;
  for (int n = r; n >= 2; --n) {
    if (limit > 0 && (512ll * n > limit || 320ll * n > limit)) continue;
    // 1310720 is 320 x 512 pixels at 8 bytes. A 256 MiB budget allows 14 here, where the full
    // surface stops at 8.
    if (budget > 0 && (unsigned long long)n * n * 1310720ull > budget) continue;
    return n;
  }
  return 0;
}

GlScaleChoice gl_scale_resolve(int requested, int limit, unsigned long long budget, int hires_window) {
  GlScaleChoice c = gl_scale_choose(requested, limit, budget);
  const bool forbidden = hires_window == 0;
  const bool forced = hires_window == 1;
  const int capped = requested > 32 ? 32 : requested;
  const int W = capped > 1 ? gl_scale_windowed(requested, limit, budget) : 0;
  // Unless forced, the window is used when it beats the full surface. Request 8 with limit 4096
  // gives 4 in full but 8 windowed, so VRAM stays at 1x.
  if (W && !forbidden && (c.scale < W || forced)) {
    std::printf(
        "morvathen: GL internal scale %dx: the full-VRAM surface stops at %dx here (GPU max texture %d, budget %llu "
        "MiB); keeping VRAM at 1x and the displayed area at %dx (high-resolution window)\n",
        requested, c.scale, limit, budget / kMiB, W);
    return GlScaleChoice{1, W < capped ? 1 : 0, W, true};
  }
  gl_scale_log(requested, c, limit, budget);
  c.out_scale = c.scale;
  return c;
}

extern "C" int gl_renderer_scale_info(GlScaleInfo *out) {
  const GlState &s = g_gl;
  if (!out) return 0;
  GlScaleInfo i{};
  i.requested = s.req_scale;
  i.effective = s.raster_ok ? s.out_scale : 0;
  i.highest = gl_scale_highest(s.max_dim, s.vram_budget);
  i.surface_limit = s.max_dim;
  i.clamp_reason = s.scale_reason;
  i.alloc_retries = s.scale_retries;
  i.budget_mib = (int)(s.vram_budget / kMiB);
  i.surface_w = s.raster_ok ? 1024 * s.scale : 0;
  i.surface_h = s.raster_ok ? 512 * s.scale : 0;
  int w = 0, h = 0;
  if (s.raster_ok && s.host.drawable_size) s.host.drawable_size(s.host.user, &w, &h);
  i.window_w = w, i.window_h = h;
  i.hr_scale = s.scale;
  i.hires_window = s.hiw ? 1 : 0;
  if (s.hiw) {
    const GlHiwState &q = s.hq;
    i.tile_x = q.last_x0;
    i.tile_w = q.last_x1 - q.last_x0;
    i.tile_scaled_w = i.tile_w * s.out_scale;
    i.tile_scaled_h = i.tile_w > 0 ? 512 * s.out_scale : 0;
    i.tile_growths = (int)q.grows;
    i.tiles = q.n;
    // A column is 512 rows of 8 bytes, hence 4096; a tile 320 wide at scale 4 takes 20 MiB.
    unsigned long long bytes = 0;
    for (int k = 0; k < q.n; ++k)
      bytes += (unsigned long long)(q.t[k].x1 - q.t[k].x0) * s.out_scale * s.out_scale * 4096ull;
    i.tile_mib = (int)(bytes / kMiB);
  }
  *out = i;
  return s.raster_ok ? 1 : 0;
}

extern "C" int gl_renderer_fit_wide_aspect(int width, int *num, int *den) {
  const GlState &s = g_gl;
  if (!s.raster_ok || s.max_dim <= 0 || width <= 0 || !num || !den) return 0;
  const int S = s.out_scale > 1 ? s.out_scale : 1;
  // Columns at 1x that fit the limit; 1 when even the 512 rows do not fit.
  const long long L = s.max_dim, usable = L < 512ll * S ? 1 : L / S;
  const long long N = *num, D = *den, a = width;
  long long wanted = a;
  // Columns needed beyond 4:3, split evenly over both sides; adding 4 * D rounds to nearest. Width
  // 320 at 16:9 gives 426.
  if (N >= 1 && D >= 1 && 4 * D < 3 * N) wanted = a + 2 * ((4 * D + a * (3 * N - 4 * D)) / (8 * D));
  if (wanted <= usable) return 0;
  if (a < usable - 1) {
    // Aiming one column short leaves room for that rounding: width 320 with 512 usable gives
    // 511:240, which needs exactly 512.
    const long long n = 4 * (usable - 1), d = 3 * a, g = std::gcd(n, d);
    *num = (int)(n / g), *den = (int)(d / g);
  } else {
    *num = 4, *den = 3;
  }
  return 1;
}

// Triangle walking shared by the scalar and the vector kernels. Everything
// here has internal linkage, so each kernel file compiles its own copy for its
// instruction set.
#ifndef MORV_GPU_RENDERERS_GPU_SW_RENDERER_WALK_H
#define MORV_GPU_RENDERERS_GPU_SW_RENDERER_WALK_H

#include <algorithm>
#include <cstring>
#include <utility>

#include "gpu/renderers/gpu_sw_renderer_internal.h"

namespace {

// 32.32 edge: x on row y is the upper half of base + step * (y - ya).
struct Edge {
  s64 base, step;
  int ya;
};
Edge make_edge(const TriV &a, const TriV &b) {
  Edge e;
  const s64 dy = b.y - a.y, dx = b.x - a.x;
  e.ya = a.y;
  e.base = (s64)a.x * 4294967296LL + 0xFFFFF800LL;
  e.step = 0;
  if (dy > 0 && dx != 0) {
    const s64 sgn = dx > 0 ? 1 : -1;
    e.step = (dx * 4294967296LL + sgn * (dy - 1)) / dy;
  }
  return e;
}

// Walks the covered rows of one target; Row(y, left, right, x0, x1, left_is_long,
// t_long, t_short, lower, row pixels) draws one span.
template <class Row>
void walk_triangle(const RasterTarget &t, const TriV &v0, const TriV &v1, const TriV &v2, Row &&row);
// Same, with setup(top, mid, bot) called once the vertices are sorted.
template <class Setup, class Row>
void walk_triangle(const RasterTarget &t, const TriV &v0, const TriV &v1, const TriV &v2, Setup &&setup, Row &&row) {
  // Stable sort by y: equal rows keep their order.
  const TriV *p[3] = {&v0, &v1, &v2};
  if (p[1]->y < p[0]->y) std::swap(p[0], p[1]);
  if (p[2]->y < p[1]->y) std::swap(p[1], p[2]);
  if (p[1]->y < p[0]->y) std::swap(p[0], p[1]);
  const TriV &top = *p[0], &mid = *p[1], &bot = *p[2];
  if (top.y == bot.y) return;
  setup(top, mid, bot);
  const Edge el = make_edge(top, bot), eu = make_edge(top, mid), ed = make_edge(mid, bot);
  const int ya = std::max({top.y, t.clip_y1, 0});
  const int yb = std::min({bot.y, t.clip_y2 + 1, t.height});
  const int cx0 = std::max(t.clip_x1, 0), cx1 = std::min(t.clip_x2 + 1, t.width);
  const float hl = (float)(bot.y - top.y), hu = (float)(mid.y - top.y), hd = (float)(bot.y - mid.y);
  // The long and the current short edge's positions, stepped a row at a time.
  const Edge &e0 = ya >= mid.y ? ed : eu;
  s64 pl = el.base + el.step * (s64)(ya - el.ya), ps = e0.base + e0.step * (s64)(ya - e0.ya), ss = e0.step;
  for (int y = ya; y < yb; ++y, pl += el.step, ps += ss) {
    const bool lower = y >= mid.y;
    if (y == mid.y) ps = ed.base, ss = ed.step;
    const int xl = (int)(pl >> 32), xs = (int)(ps >> 32);
    const bool left_is_long = xl <= xs;
    const int left = left_is_long ? xl : xs, right = left_is_long ? xs : xl;
    const int x0 = std::max(left, cx0), x1 = std::min(right, cx1);
    if (x0 >= x1) continue;
    // Large surfaces miss the cache row after row: fetch the span's ends two
    // rows ahead (the lines between follow the hardware's own prefetch).
    if (!t.is_vram && y + 2 < yb) {
      const u16 *ahead = t.pixels + (size_t)(y + 2) * t.width;
      __builtin_prefetch(ahead + x0, 1, 3);
      __builtin_prefetch(ahead + x1, 1, 3);
    }
    const float tl = (float)(y - top.y) / hl;
    const float ts = lower ? (float)(y - mid.y) / hd : (float)(y - top.y) / hu;
    row(y, left, right, x0, x1, left_is_long, tl, ts, lower, top, mid, bot, t.pixels + (size_t)y * t.width);
    sw_mark_row(t, y);
  }
}

template <class Row>
void walk_triangle(const RasterTarget &t, const TriV &v0, const TriV &v1, const TriV &v2, Row &&row) {
  walk_triangle(
      t, v0, v1, v2, [](const TriV &, const TriV &, const TriV &) {}, row);
}

// Eight attributes as one vector: each lane gets the same single-precision
// multiply and add as that attribute alone.
typedef float SwAttr8 __attribute__((vector_size(32)));

// Rows of a textured triangle: fills the per-row fields of a copy of base
// (left edge, width, attributes at the left edge and their differences) and
// calls span(row fields, row pixels, x0, x1). Attributes the primitive lacks
// are zero at its vertices and stay finite.
template <class Span>
void sw_walk_textured(const RasterTarget &t, const TriV &a, const TriV &b, const TriV &c, TexSpan sp, Span &&span) {
  // Attribute differences along the long edge and the upper and lower short edges.
  SwAttr8 dl, du, dd;
  auto setup = [&](const TriV &top, const TriV &mid, const TriV &bot) {
    SwAttr8 vt, vm, vb;
    memcpy(&vt, top.a, sizeof vt);
    memcpy(&vm, mid.a, sizeof vm);
    memcpy(&vb, bot.a, sizeof vb);
    dl = vb - vt;
    du = vm - vt;
    dd = vb - vm;
  };
  walk_triangle(t, a, b, c, setup,
                [&](int, int left, int right, int x0, int x1, bool ll, float tl, float ts, bool lower, const TriV &top,
                    const TriV &mid, const TriV &, u16 *row) {
                  SwAttr8 at, as;
                  memcpy(&at, top.a, sizeof at);
                  memcpy(&as, (lower ? mid : top).a, sizeof as);
                  const SwAttr8 lng = dl * tl + at, sht = (lower ? dd : du) * ts + as;
                  const SwAttr8 lv = ll ? lng : sht, dv = (ll ? sht : lng) - lv;
                  memcpy(sp.l, &lv, sizeof lv);
                  memcpy(sp.d, &dv, sizeof dv);
                  sp.left = left;
                  sp.den = (float)std::max(1, right - left);
                  span(sp, row, x0, x1);
                });
}

}  // namespace

#endif

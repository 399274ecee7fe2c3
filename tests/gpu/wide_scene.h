// The native-wide scene every graphics-card backend must draw into its
// wide surfaces as the software renderer does, and its read-outs.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "gpu/gpu_render.h"
#include "gpu/gpu_ws.h"
#include "gpu/gpu_ws_backdrop.h"
#include "gpu/gpu_ws_hooks.h"
#include "tests/gpu/renderer_scenes.h"

namespace widetest {

using namespace scenetest;

inline constexpr int kWide = 426, kMargin = 53;

// Rows 0..239 of frame buffer 0's surface, each channel cut to 5 bits.
inline std::vector<u32> wide_rows(int scale) {
  std::vector<u32> out((size_t)kWide * scale * 240 * scale);
  const int n = gr_render_wide_display(out.data(), kWide * scale * 4, 0, 0, 240);
  EXPECT_EQ(n, kWide * scale * 240 * scale);
  for (u32 &p : out) p = (p >> 3) & 0x1F1F1Fu;
  return out;
}

// The whole of frame buffer 0's surface as screenshots take it, each
// channel cut to 5 bits.
inline std::vector<u32> whole_surface(int scale) {
  const int w = kWide * scale, h = 512 * scale;
  std::vector<u32> out((size_t)w * h);
  int got_w = 0, got_h = 0;
  EXPECT_EQ(gr_wide_dump_full(out.data(), w * h - 1, &got_w, &got_h, 0), 0) << "a pixel short";
  EXPECT_EQ(got_w, 0);
  EXPECT_EQ(gr_wide_dump_full(out.data(), w * h, &got_w, &got_h, 100), 0) << "no surface for that frame buffer";
  EXPECT_EQ(gr_wide_dump_full(out.data(), w * h, &got_w, &got_h, 0), w * h);
  EXPECT_EQ(got_w, w);
  EXPECT_EQ(got_h, h);
  for (u32 &p : out) p = (p >> 3) & 0x1F1F1Fu;
  return out;
}

// On a freshly reset GPU: the frame buffer filled, flat and textured
// primitives (and a margin clear)
// crossing the drawing area's columns, or with `shaded` a Gouraud triangle
// that does; rows 0..239 of the surface, or with `whole` all of it.
inline std::vector<u32> draw_mirrored_scene(int scale, bool shaded, bool whole) {
  setup_vram();
  gr_wide_configure(kWide, kMargin);
  gr_wide_set_target(0);
  // The frame buffer's fill and its mirror into the surface, as the GPU
  // core issues them in native-wide mode.
  gp0({cmd(0x02, rgb5(2, 4, 6)), xy(0, 0), wh(320, 240)});
  gr_wide_clear(0, 0, 240, c15(2, 4, 6));
  gp0({0xE3000000u, 0xE4000000u | 319u | 239u << 10});
  if (shaded) {
    gp0({cmd(0x30, rgb5(0, 31, 0)), xy(-30, 120), rgb5(0, 0, 31), xy(360, 140), rgb5(31, 0, 31), xy(20, 230)});
  } else {
    gp0({cmd(0x20, rgb5(31, 16, 0)), xy(-40, 10), xy(370, 30), xy(100, 200)});
    gp0({0xE1000000u | page_attr(kPage15X, 2, 1)});
    gp0({cmd(0x64, 0x808080u), xy(290, 60), uv(0, 0), wh(60, 40)});
    gp0({cmd(0x66, 0x808080u), xy(-25, 150), uv(8, 8), wh(60, 30)});
    gr_wide_clear_margins(0, 220, 10, c15(31, 0, 0), 3);
  }
  return whole ? whole_surface(scale) : wide_rows(scale);
}

// The first differing pixel, as "x,y: got want", or empty.
inline std::string first_difference(const std::vector<u32> &a, const std::vector<u32> &b, int w) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i])
      return std::to_string(i % w) + "," + std::to_string(i / w) + ": " + std::to_string(a[i]) + " vs " +
             std::to_string(b[i]);
  return a.size() == b.size() ? "" : "sizes differ";
}

// A backend's flat drawing of the scene (`scene(card, scale, shaded,
// whole)`, the card's or the software renderer's): rows 0..239, or with
// `whole` the whole surface, equal to the software renderer's at 1x and 2x.
template <class Scene>
void expect_flat_scene_equals_software(Scene scene, bool whole) {
  for (int scale : {1, 2}) {
    const std::vector<u32> card = scene(true, scale, false, whole), sw = scene(false, scale, false, whole);
    EXPECT_EQ(first_difference(card, sw, kWide * scale), "") << "at " << scale << "x";
    if (whole) {
      EXPECT_EQ(card[(size_t)225 * scale * kWide * scale], 31u << 16) << "the left margin clear, " << scale << "x";
    } else {
      // The triangle reaches the margin that VRAM has no room for.
      EXPECT_EQ(card[(size_t)20 * scale * kWide * scale + 40 * scale], (u32)(31 << 16 | 16 << 8)) << scale << "x";
    }
  }
}

// Above 1x the software renderer shades its wide surfaces by floating-point
// interpolation, the card as the console does: the same pixels are drawn,
// their colours at most two steps apart.
template <class Scene>
void expect_gouraud_scene_covers_the_same_pixels(Scene scene) {
  for (int scale : {1, 2}) {
    const std::vector<u32> card = scene(true, scale, true, false), sw = scene(false, scale, true, false);
    ASSERT_EQ(card.size(), sw.size());
    const u32 background = 2 << 16 | 4 << 8 | 6;
    int coverage = 0, colour = 0;
    for (size_t i = 0; i < card.size(); ++i) {
      coverage += (card[i] == background) != (sw[i] == background);
      for (int sh = 0; sh < 24; sh += 8) colour += std::abs((int)(card[i] >> sh & 31) - (int)(sw[i] >> sh & 31)) > 2;
    }
    EXPECT_EQ(coverage, 0) << scale << "x";
    EXPECT_EQ(colour, 0) << scale << "x";
  }
}

// On a freshly reset card: a surface's slot lives until its width changes
// (a margin change keeps it), four frame buffers get one each and a fifth
// none; with the surfaces off nothing is read. `white_column` is a pixel
// the clear reaches on this backend (in a margin where the centre is
// copied from VRAM).
inline void expect_slots_live_until_the_width_changes(int white_column) {
  gr_wide_configure(384, 16);
  gr_wide_clear(0, 0, 1, c15(31, 31, 31));
  std::vector<u32> row(416);
  EXPECT_EQ(gr_render_wide_display(row.data(), 416 * 4, 0, 0, 1), 384);
  EXPECT_EQ(row[0], 0xFFFFFFFFu);
  gr_wide_configure(384, 32);  // the margin alone: the surface stays
  EXPECT_EQ(gr_render_wide_display(row.data(), 416 * 4, 0, 0, 1), 384);
  EXPECT_EQ(row[(size_t)white_column], 0xFFFFFFFFu);
  gr_wide_configure(416, 16);
  EXPECT_EQ(gr_render_wide_display(row.data(), 416 * 4, 0, 0, 1), 0);
  gr_wide_configure(100, 10);
  for (int fx : {0, 100, 200, 300, 400}) gr_wide_clear(fx, 0, 1, (u16)(fx / 100 + 1));
  EXPECT_EQ(gr_render_wide_display(row.data(), 416 * 4, 300, 0, 1), 100);
  EXPECT_EQ(row[0] >> 3 & 0x1F1F1Fu, 4u << 16) << "colour 4: red 4";
  EXPECT_EQ(gr_render_wide_display(row.data(), 416 * 4, 400, 0, 1), 0);
  gr_wide_configure(0, 0);
  gr_wide_set_target(0);
  EXPECT_EQ(gr_render_wide_display(row.data(), 416 * 4, 0, 0, 1), 0);
}

// At 1x and 2x (`reset(scale)` resets the card, `shutdown()` ends it): a
// read-back stops at the surface's last row, and the view's insets clip
// drawing.
template <class Reset, class Shutdown>
void expect_read_back_stops_and_view_insets_clip(Reset reset, Shutdown shutdown) {
  for (int scale : {1, 2}) {
    reset(scale);
    gr_wide_configure(100, 10);
    gr_wide_set_target(0);
    std::vector<u32> rows((size_t)100 * scale * 40 * scale);
    EXPECT_EQ(gr_render_wide_display(rows.data(), 100 * scale * 4, 0, 500, 40), 12 * scale * 100 * scale);
    gr_wide_set_view(1, 0, 10, 20);
    gp0({cmd(0x60, rgb5(0, 31, 0)), xy(-20, 0), wh(200, 4)});
    std::vector<u32> row((size_t)100 * scale * scale);
    ASSERT_EQ(gr_render_wide_display(row.data(), 100 * scale * 4, 0, 1, 1), 100 * scale * scale);
    for (int x = 0; x < 100; ++x)
      EXPECT_EQ(row[(size_t)x * scale], x >= 10 && x < 80 ? 0xFF00FF00u : 0xFF000000u) << x << " at " << scale << "x";
    shutdown();
  }
}

// The widescreen machinery calling every primitive backdrop, and flat-colour
// backdrops switched `flat` (both undone by backdrops_off).
inline void backdrops_on(bool flat) {
  GpuWidescreenHooks h{};
  h.prim_in_backdrop = [] { return 1; };
  gpu_ws_set_hooks(&h);
  gpu_ws_set_nw_flat_backdrop(flat);
}
inline void backdrops_off() {
  gpu_ws_set_hooks(nullptr);
  gpu_ws_set_nw_flat_backdrop(0);
}

// After a reset, with every primitive backdrop and flat-colour backdrops on:
// the frame buffer filled, a flat triangle within the frame and a flat
// rectangle reaching past its right edge once stretched; rows 0..239.
inline std::vector<u32> draw_stretched_scene() {
  backdrops_on(true);
  setup_vram();
  gr_wide_configure(kWide, kMargin);
  gr_wide_set_target(0);
  gp0({cmd(0x02, rgb5(2, 4, 6)), xy(0, 0), wh(320, 240)});
  gr_wide_clear(0, 0, 240, c15(2, 4, 6));
  gp0({0xE3000000u, 0xE4000000u | 319u | 239u << 10});
  gp0({cmd(0x20, rgb5(31, 16, 0)), xy(0, 10), xy(300, 30), xy(100, 200)});
  gp0({cmd(0x60, rgb5(0, 31, 0)), xy(250, 100), wh(60, 20)});
  std::vector<u32> rows = wide_rows(1);
  backdrops_off();
  return rows;
}

// A backend's stretched scene (`scene(card)`, the card's or the software
// renderer's) at the automatic factor and at 150 %, equal to the software
// renderer's; with `outside_only` only the columns outside the frame count.
template <class Scene>
void expect_stretched_scene_equals_software(Scene scene, bool outside_only) {
  for (int pct : {0, 150}) {
    SCOPED_TRACE(std::to_string(pct) + "%");
    g_ws_bd_stretch_pct = pct;
    const std::vector<u32> card = scene(true), sw = scene(false);
    g_ws_bd_stretch_pct = 0;
    ASSERT_EQ(card.size(), sw.size());
    int differ = 0, stretched = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < kWide; ++x) {
        if (outside_only && x >= kMargin && x < kMargin + 320) continue;
        differ += card[(size_t)y * kWide + x] != sw[(size_t)y * kWide + x];
        stretched += x >= kMargin + 320 && sw[(size_t)y * kWide + x] == 0x001F00u;
      }
    // At 150 % the triangle's stretched left edge passes exactly through
    // pixel centres every 19 rows (x = 3 at y = 48, 18 at 67, ...), where
    // the card's own coverage rule decides: those pixels alone may differ.
    EXPECT_LE(differ, pct ? 12 : 0);
    EXPECT_GT(stretched, 100) << "the rectangle reaches past the frame's right edge";
  }
}

// The first and last column of row y holding `colour` (5-bit channels), or
// -1 and -1.
inline std::pair<int, int> colour_span(const std::vector<u32> &rows, int y, u32 colour) {
  std::pair<int, int> span{-1, -1};
  for (int x = 0; x < kWide; ++x)
    if (rows[(size_t)y * kWide + x] == colour) {
      if (span.first < 0) span.first = x;
      span.second = x;
    }
  return span;
}

// After `reset()`, with every primitive backdrop, rectangles at x 100..199
// on the 426-column surface with 53 per side: a white flat one on rows
// 50..69 and a green sprite on rows 80..89. Stretched by 426 / 320 =
// 1.33125 about the frame's centre 160, the left edge 100 goes to
// round(160 - 60 F) = round(80.125) = 80 and the right edge 200 to
// round(160 + 40 F) = round(213.25) = 213: surface columns 80 + 53 = 133 to
// 213 + 53 - 1 = 265; unstretched 153..252. The sprite stretches; the flat
// rectangle only with flat-colour backdrops on, each stretch counted.
template <class Reset, class Shutdown>
void expect_flat_backdrops_stretch_only_when_switched_on(Reset reset, Shutdown shutdown) {
  const struct Case {
    bool flat;
    int first, last, applied;
  } cases[] = {{false, 153, 252, 1}, {true, 133, 265, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flat ? "flat-colour backdrops on" : "flat-colour backdrops off");
    reset();
    backdrops_on(c.flat);
    upload(kPage15X, 0, 128, 16, std::vector<u16>((size_t)128 * 16, c15(0, 31, 0)));
    gr_wide_configure(kWide, kMargin);
    gr_wide_set_target(0);
    gr_wide_clear(0, 0, 240, 0);
    gp0({0xE3000000u, 0xE4000000u | 319u | 239u << 10});
    gpu_ws_backdrop_frame_snapshot();
    gp0({cmd(0x60, rgb5(31, 31, 31)), xy(100, 50), wh(100, 20)});
    gp0({0xE1000000u | page_attr(kPage15X, 2)});
    gp0({cmd(0x65), xy(100, 80), uv(0, 0), wh(100, 10)});
    const std::vector<u32> rows = wide_rows(1);
    gpu_ws_backdrop_frame_snapshot();
    backdrops_off();
    shutdown();
    for (int y : {50, 69}) EXPECT_EQ(colour_span(rows, y, 0x1F1F1Fu), std::make_pair(c.first, c.last)) << y;
    for (int y : {80, 89}) EXPECT_EQ(colour_span(rows, y, 0x001F00u), std::make_pair(133, 265)) << y;
    EXPECT_EQ(g_bdg_applied, c.applied);
  }
}

// After `reset()`, with every textured primitive an edge stretch, green
// sprites on the 426-column surface with 53 per side: the band of half-width
// 213 / s about the frame's centre 160 keeps its x, what lies beyond moves
// out from the band's edge by s. Automatic, s = 426 / 320 = 1.33125: the
// band is the frame, 0..320; x 280..330 ends at 320 + 10 s = 333.3125 -> 333
// (columns 333..385), x -20..30 starts at -20 s = -26.625 -> -27 (columns
// 26..82), x 100..200 stays (153..252). At 150 %: band 18..302; 330 goes to
// 302 + 28 * 1.5 = 344 (333..396), -20 to 18 - 38 * 1.5 = -39 (14..82).
template <class Reset, class Shutdown>
void expect_edge_stretch_keeps_the_band(Reset reset, Shutdown shutdown) {
  const struct Case {
    int pct;
    std::pair<int, int> right, left, inside;
  } cases[] = {{0, {333, 385}, {26, 82}, {153, 252}}, {150, {333, 396}, {14, 82}, {153, 252}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.pct) + "%");
    reset();
    GpuWidescreenHooks h{};
    h.prim_in_backdrop = [] { return 2; };
    gpu_ws_set_hooks(&h);
    g_ws_tex_edge_pct = c.pct;
    upload(kPage15X, 0, 128, 16, std::vector<u16>((size_t)128 * 16, c15(0, 31, 0)));
    gr_wide_configure(kWide, kMargin);
    gr_wide_set_target(0);
    gr_wide_clear(0, 0, 240, 0);
    gp0({0xE3000000u, 0xE4000000u | 319u | 239u << 10});
    gpu_ws_backdrop_frame_snapshot();
    gp0({0xE1000000u | page_attr(kPage15X, 2)});
    gp0({cmd(0x65), xy(280, 80), uv(0, 0), wh(50, 10)});
    gp0({cmd(0x65), xy(-20, 100), uv(0, 0), wh(50, 10)});
    gp0({cmd(0x65), xy(100, 120), uv(0, 0), wh(100, 10)});
    const std::vector<u32> rows = wide_rows(1);
    gpu_ws_backdrop_frame_snapshot();
    g_ws_tex_edge_pct = 0;
    gpu_ws_set_hooks(nullptr);
    shutdown();
    for (int y : {80, 89}) EXPECT_EQ(colour_span(rows, y, 0x001F00u), c.right) << y;
    for (int y : {100, 109}) EXPECT_EQ(colour_span(rows, y, 0x001F00u), c.left) << y;
    for (int y : {120, 129}) EXPECT_EQ(colour_span(rows, y, 0x001F00u), c.inside) << y;
    EXPECT_EQ(g_bdg_applied, 3);
  }
}

}  // namespace widetest

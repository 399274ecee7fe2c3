// OpenGL backend: the high-resolution window. A scaled copy of the whole
// VRAM outgrows the card long before the largest scales; here the VRAM
// surface stays at 1x and up to four tiles, each covering VRAM columns
// [x0, x1) over all 512 rows at the output scale, hold the displayed area.
// Every write reaches the tiles as well: drawn batches through a queue
// replayed into them (and into the wide surface that was current), fills,
// uploads and copies directly. Tiles appear when a display is presented,
// grow and merge as the displayed columns move, and never shrink.
#include <algorithm>
#include <cstdio>
#include <new>

#include "gpu/renderers/gpu_gl_renderer_internal.h"

namespace {

constexpr unsigned long long kMiB = 1024ull * 1024ull;

GlHiwState &hq() {
  return g_gl.hq;
}

// Colour and depth-stencil of a tile of `cols` columns at S: 4,096 bytes
// per column and S².
unsigned long long tile_cost(int cols, int S) {
  // The cast on the first factor carries the whole product in 64 bits. A tile of 320 columns at S
  // 4 costs 320 * 16 * 4096 = 20,971,520 bytes, 20 MiB.
  return (unsigned long long)cols * S * S * 4096ull;
}

// Also serves a half-built tile, because GL ignores name 0 in its delete calls. The reset at the
// end keeps stale names from being deleted a second time.
void free_tile(GlHiwTile &t) {
  gl.DeleteFramebuffers(1, &t.fbo);
  gl.DeleteRenderbuffers(1, &t.rb);
  gl.DeleteTextures(1, &t.tex);
  t = GlHiwTile{};
}

// Stencil bit 0 of a whole target from its alpha, through the copy scratch
// in pieces of the scratch's size.
void rebuild_target_stencil_tiled(GLuint fbo, int W, int H) {
  GlState &s = g_gl;
  // With s.scale 1 the scratch is 1024 x 512, so a tile of 1280 x 2048 pixels goes through in 2 x
  // 4 pieces, the right-hand ones 256 wide.
  const int cw = 1024 * s.scale, ch = 512 * s.scale;
  for (int y = 0; y < H; y += ch)
    for (int x = 0; x < W; x += cw) {
      const int w = std::min(cw, W - x), h = std::min(ch, H - y);
      // The scissor clips blits too, so the one left by the previous piece would cut this copy
      // short.
      gl.Disable(GL_SCISSOR_TEST);
      gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
      gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, s.scratch_fbo);
      gl.BlitFramebuffer(x, y, x + w, y + h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
      gl.Viewport(0, 0, W, H);
      // The viewport spans the whole target, so this scissor is what confines the stencil draw to
      // the piece now in the scratch.
      gl.Enable(GL_SCISSOR_TEST);
      gl.Scissor(x, y, w, h);
      gl_stencil_from_scratch(x, y);
    }
}

// The high-resolution copy scratch at least w x h; false when refused.
bool grow_scratch(int w, int h) {
  GlState &s = g_gl;
  GlHiwState &q = hq();
  if (q.scratch_tex && q.scratch_w >= w && q.scratch_h >= h) return true;
  // Each side grows on its own and never shrinks: 1280 x 256 held and 640 x 512 asked for gives
  // 1280 x 512.
  const int nw = std::max(q.scratch_w, w), nh = std::max(q.scratch_h, h);
  if (s.max_dim > 0 && std::max(nw, nh) > s.max_dim) {
    if (!q.scratch_told)
      std::printf("morvathen: GL %s %dx%d refused (GPU limit %d); kept at %dx%d\n", "high-resolution copy scratch", nw,
                  nh, s.max_dim, q.scratch_w, q.scratch_h);
    q.scratch_told = true;
    return false;
  }
  // Drains errors left by earlier calls, so that the check after the allocation speaks for this
  // texture alone.
  while (gl.GetError() != GL_NO_ERROR) {
  }
  // The new texture and frame buffer are complete before the old pair is deleted, so a refusal
  // leaves the old scratch usable. Its contents are not carried over on growth.
  const GLuint tex = gl_make_texture(GL_RGB5_A1, nw, nh, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
  GLuint fbo = 0;
  if (!tex || gl.GetError() != GL_NO_ERROR || !gl_make_fbo(&fbo, tex, 0)) {
    gl.DeleteFramebuffers(1, &fbo);
    gl.DeleteTextures(1, &tex);
    if (!q.scratch_told)
      std::printf("morvathen: GL %s %dx%d refused (GPU limit %d); kept at %dx%d\n", "high-resolution copy scratch", nw,
                  nh, s.max_dim, q.scratch_w, q.scratch_h);
    q.scratch_told = true;
    return false;
  }
  gl.DeleteFramebuffers(1, &q.scratch_fbo);
  gl.DeleteTextures(1, &q.scratch_tex);
  q.scratch_tex = tex, q.scratch_fbo = fbo, q.scratch_w = nw, q.scratch_h = nh;
  return true;
}

// Both drawing programs map VRAM columns onto a target whose column 0 is
// VRAM x -xoff and that is 2 * xhalf columns wide.
void map_columns(float xoff, float xhalf, float xscale = 0.0f, float xcenter = 0.0f) {
  // Uniforms belong to a program, so both get the same mapping. A tile over [320, 640) passes xoff
  // -320 and xhalf 160; the whole 1024-column surface is 0 and 512. The texture program is left
  // current, so whoever draws next must choose its own.
  const GlState &s = g_gl;
  for (const GlProgram *p : {&s.geo, &s.tex}) {
    gl.UseProgram(p->id);
    gl.Uniform1f(p->u_xoff, xoff);
    gl.Uniform1f(p->u_xhalf, xhalf);
    gl.Uniform1f(p->u_xscale, xscale);
    gl.Uniform1f(p->u_xcenter, xcenter);
  }
}

// One queued command into the bound target, scissor already set.
void draw_command(const GlHiwCmd &c) {
  GlState &s = g_gl;
  // Size in bytes: vertices times floats per vertex times four. The kind picks the vertex layout
  // and must agree with the floats per vertex given when the command was queued.
  const GLsizeiptr bytes = (GLsizeiptr)c.count * (c.kind == 1 ? GL_TEX_FLOATS : GL_FLAT_FLOATS) * 4;
  // An index into the shared array rather than a stored pointer, since the array may move in
  // memory while later batches are appended.
  const float *v = hq().v.data() + c.first;
  if (c.kind == 1) {
    gl.UseProgram(s.tex.id);
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, c.palette);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, c.tex);
    gl.Uniform4i(s.tex_u_twin, c.twin[0], c.twin[1], c.twin[2], c.twin[3]);
    gl.Uniform1i(s.tex_u_maskset, c.mask_set);
    gl.Uniform1i(s.tex_u_filter, c.filter);
    gl.BindVertexArray(s.vao[1]);
    gl.BindBuffer(GL_ARRAY_BUFFER, s.vbo[1]);
    gl.BufferData(GL_ARRAY_BUFFER, bytes, v, GL_STREAM_DRAW);
    gl_tex_draw_passes(c.count, c.semi, c.mask_set, c.mask_check, false);
  } else {
    gl.UseProgram(s.geo.id);
    // Blend mode 3 adds a quarter of the source colour, which the shader has to be told; a
    // negative mode means opaque.
    gl.Uniform1i(s.geo_u_quarter, c.semi == 3);
    gl.BindVertexArray(s.vao[0]);
    gl.BindBuffer(GL_ARRAY_BUFFER, s.vbo[0]);
    gl.BufferData(GL_ARRAY_BUFFER, bytes, v, GL_STREAM_DRAW);
    if (c.semi >= 0)
      gl_apply_psx_blend(c.semi);
    else
      gl.Disable(GL_BLEND);
    gl_stencil_for(c.mask_set, c.mask_check);
    gl_draw_arrays(GL_TRIANGLES, 0, c.count);
  }
  // Blend, stencil test and colour mask go back to neutral after each command, so the next one in
  // the queue inherits nothing from this one.
  gl.Disable(GL_BLEND);
  gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  gl.Disable(GL_STENCIL_TEST);
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Draws a blit quad over columns [a, b) and rows [y, y + h) of a bound tile
// with the two-pass mask rule: pixels keep their source's bit 15 (gaining it
// under mask set) and are skipped under the check when theirs is set.
void blit_run(const GlHiwTile &t, int a, int b, int y, int h) {
  // Needs gl_hiw_blit_begin for the same tile first: it sets the program, source and offsets that
  // both passes rely on. Columns and rows are VRAM units and are scaled only for the scissor.
  const GlState &s = g_gl;
  const int S = s.out_scale;
  gl.Scissor((a - t.x0) * S, y * S, (b - a) * S, h * S);
  gl_stencil_for(s.mask_set, s.mask_check);
  gl.Uniform1i(s.bh_u_stp, 1);
  gl_draw_vram_quad(a, y, b - a, h);
  if (s.mask_check) {
    // The second pass must leave stencil bit 0 set. Under the check the reference has to be 0 to
    // pass unmasked pixels only, so GL_REPLACE would write 0; inverting the bit turns 0 into 1
    // instead.
    gl.StencilFunc(GL_EQUAL, 0, 1);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
  } else {
    gl.StencilFunc(GL_ALWAYS, 1, 1);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  }
  gl.Uniform1i(s.bh_u_stp, 2);
  gl_draw_vram_quad(a, y, b - a, h);
}

// A copy piece of w x h from VRAM (fx, fy) to (tx, ty), neither crossing
// an edge, into the tiles, in chunks whose scratch fits the GPU limit,
// right to left when the source lies left of the destination. Destination
// columns whose source lies in a tile take its detail; the others take the
// 1x source (the copy scratch at (j, i)) enlarged.
void copy_piece(int fx, int fy, int tx, int ty, int w, int h, int j, int i) {
  GlState &s = g_gl;
  GlHiwState &q = hq();
  const int S = s.out_scale;
  // E and F become the outer bounds of the destination columns that lie in a tile. Starting them
  // at 1024 and 0 makes "no tile touched" come out as E >= F. Gaps between tiles may fall inside
  // the range and are skipped when drawing.
  int E = 1024, F = 0;
  for (int k = 0; k < q.n; ++k) {
    const int a = std::max(tx, q.t[k].x0), b = std::min(tx + w, q.t[k].x1);
    if (a < b) E = std::min(E, a), F = std::max(F, b);
  }
  if (E >= F) return;
  // Columns per chunk, so that chunk * S stays within the texture limit. With a limit of 4096 at S
  // 8 a chunk is 512 columns, and a range of 700 takes (700 + 511) / 512 = 2 chunks.
  const int chunk = std::max(1, s.max_dim > 0 ? s.max_dim / S : F - E);
  const int d = fx - tx, chunks = (F - E + chunk - 1) / chunk;
  for (int c = 0; c < chunks; ++c) {
    // Each chunk writes its destination before the next one reads its source. For a copy from x
    // 100 to x 164, going left to right would overwrite source columns a later chunk still needs.
    const int at = fx < tx ? chunks - 1 - c : c;
    const int J = E + at * chunk, I = std::min(F, J + chunk);
    // Indexed by destination VRAM column: true where the scratch holds tile detail for it. Where
    // growing the scratch is refused the entries stay false and the 1x source is used.
    bool hi[1024] = {};
    // Gathers from every source tile before any tile is written, as source and destination may be
    // the same tile. The requested size is the same for each tile in a chunk, so the scratch
    // cannot be replaced after part of the chunk is in it.
    for (int k = 0; k < q.n; ++k) {
      const GlHiwTile &t = q.t[k];
      const int a = std::max(J + d, t.x0), b = std::min(I + d, t.x1);
      if (a >= b || !grow_scratch((I - J) * S, h * S)) continue;
      gl.Disable(GL_SCISSOR_TEST);
      gl.BindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
      gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, q.scratch_fbo);
      // d leads from a destination column to its source, so a - d is the destination again. With d
      // = -64 and J = 164, source column 100 lands at scratch column 0.
      gl.BlitFramebuffer((a - t.x0) * S, fy * S, (b - t.x0) * S, (fy + h) * S, (a - d - J) * S, 0, (b - d - J) * S,
                         h * S, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
      std::fill(hi + (a - d), hi + (b - d), true);
    }
    for (int k = 0; k < q.n; ++k) {
      const GlHiwTile &t = q.t[k];
      const int a = std::max(J, t.x0), b = std::min(I, t.x1);
      if (a >= b) continue;
      // One setup for each source, then runs of neighbouring columns that share it. Every column
      // in [a, b) is drawn in exactly one of the two rounds.
      for (const bool from_tile : {false, true}) {
        if (from_tile)
          gl_hiw_blit_begin(t, q.scratch_tex, 1, (t.x0 - J) * S, -ty * S, s.mask_set);
        else
          gl_hiw_blit_begin(t, s.scratch_tex, S, t.x0 - tx + j, i - ty, s.mask_set);
        // Finds the longest run [r, e) with the wanted source, so a uniform span costs a single
        // blit_run rather than one per column.
        for (int r = a; r < b;) {
          if (hi[r] != from_tile) {
            ++r;
            continue;
          }
          int e = r;
          while (e < b && hi[e] == from_tile) ++e;
          blit_run(t, r, e, ty, h);
          r = e;
        }
        gl.BindTexture(GL_TEXTURE_2D, 0);
        gl_reset_draw_state();
      }
    }
  }
}

// Both spans are half open, so equal ends count as covered.
bool covers(const GlHiwTile &t, int x0, int x1) {
  return t.x0 <= x0 && x1 <= t.x1;
}

// Tries the tile spanning the span and the tiles of `replace`.
const GlHiwTile *try_merged(int x0, int x1, unsigned replace) {
  // Bit k of `replace` stands for tile k. Widening the span over those tiles matters because they
  // are freed on success and the new tile must carry their detail. Tiles [0, 320) and a wanted
  // [640, 960) merge to [0, 960), gap included.
  const GlHiwState &q = hq();
  for (int k = 0; k < q.n; ++k)
    if (replace & (1u << k)) x0 = std::min(x0, q.t[k].x0), x1 = std::max(x1, q.t[k].x1);
  return gl_hiw_alloc_tile(x0, x1, replace);
}

}  // namespace

// Returns null with the existing tiles untouched when the slots, the texture limit, the budget or
// the card refuse. On success the tiles in `replace` are freed and the rest may move to other
// slots, so tile pointers obtained earlier must not be used again.
const GlHiwTile *gl_hiw_alloc_tile(int x0, int x1, unsigned replace) {
  GlState &s = g_gl;
  GlHiwState &q = hq();
  const int S = s.out_scale, W = (x1 - x0) * S, H = 512 * S;
  // The budget is held against the set as it will stand afterwards: the new tile and the kept
  // ones, without those being replaced. A budget or limit of 0 or less means unchecked.
  unsigned long long cost = tile_cost(x1 - x0, S);
  int kept = 0;
  for (int k = 0; k < q.n; ++k)
    if (!(replace & (1u << k))) cost += tile_cost(q.t[k].x1 - q.t[k].x0, S), ++kept;
  if (kept > GL_HIW_TILES - 1) return nullptr;
  if (s.max_dim > 0 && (s.max_dim < W || s.max_dim < H)) return nullptr;
  if (s.vram_budget > 0 && cost > s.vram_budget) return nullptr;
  while (gl.GetError() != GL_NO_ERROR) {
  }
  GlHiwTile t{x0, x1, 0, 0, 0};
  t.tex = gl_make_texture(GL_RGB5_A1, W, H, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
  gl.GenRenderbuffers(1, &t.rb);
  gl.BindRenderbuffer(GL_RENDERBUFFER, t.rb);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, W, H);
  gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  // Nothing has been freed yet at this point, so only the partial tile is undone.
  if (!t.tex || gl.GetError() != GL_NO_ERROR || !gl_make_fbo(&t.fbo, t.tex, t.rb)) {
    free_tile(t);
    if (!q.alloc_told)
      std::printf("morvathen: GL high-resolution window %dx%d failed to allocate; that display presents at 1x\n", W, H);
    q.alloc_told = true;
    return nullptr;
  }
  // The 1x picture enlarged, then the detail the other tiles already hold.
  gl.Disable(GL_SCISSOR_TEST);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, s.hr_fbo);
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, t.fbo);
  gl.BlitFramebuffer(x0, 0, x1, 512, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Runs over the replaced tiles too, so it must come before they are freed. Scissoring is still
  // off from the blit above.
  for (int k = 0; k < q.n; ++k) {
    const GlHiwTile &o = q.t[k];
    const int a = std::max(x0, o.x0), b = std::min(x1, o.x1);
    if (a >= b) continue;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, o.fbo);
    gl.BlitFramebuffer((a - o.x0) * S, 0, (b - o.x0) * S, H, (a - x0) * S, 0, (b - x0) * S, H, GL_COLOR_BUFFER_BIT,
                       GL_NEAREST);
  }
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  int n = 0;
  // Closes the gaps in place; n never passes k, so no tile is overwritten before it has been
  // looked at.
  for (int k = 0; k < q.n; ++k) {
    if (replace & (1u << k))
      free_tile(q.t[k]);
    else
      q.t[n++] = q.t[k];
  }
  // The slots left over still hold copies of tiles that moved down. Without this reset
  // gl_hiw_release, which walks every slot, would delete those names as well.
  for (int k = n; k < GL_HIW_TILES; ++k) q.t[k] = GlHiwTile{};
  q.t[n] = t;
  q.n = n + 1;
  ++q.grows;
  // The blits carried colour only, so the mask bits in the stencil have to be derived from the new
  // tile's alpha.
  rebuild_target_stencil_tiled(t.fbo, W, H);
  std::printf("morvathen: GL high-resolution window x=[%d,%d) at %dx: %dx%d (%llu MiB; %d tile%s)\n", x0, x1, S, W, H,
              tile_cost(x1 - x0, S) / kMiB, q.n, q.n == 1 ? "" : "s");
  return &q.t[n];
}

// The returned pointer aims into the tile array and holds only until the next allocation. Null
// means the caller has to present from the 1x surface.
const GlHiwTile *gl_hiw_ensure(int x0, int x1) {
  GlState &s = g_gl;
  if (!s.hiw || !s.raster_ok) return nullptr;
  x0 = std::clamp(x0, 0, 1024), x1 = std::clamp(x1, 0, 1024);
  if (x0 >= x1) return nullptr;
  // Batches first, since flushing them may add to the queue, then the queue. A new tile starts
  // from the 1x surface and the old tiles, and a command left waiting would be replayed over a
  // picture that may already contain it.
  gl_flush_batches();
  gl_hiw_flush_queue();
  GlHiwState &q = hq();
  q.last_x0 = x0, q.last_x1 = x1;
  for (int k = 0; k < q.n; ++k)
    if (covers(q.t[k], x0, x1)) return &q.t[k];
  // Rounded outwards to 64 columns, so small shifts of the display stay covered: [330, 650)
  // becomes [320, 704). The clamp above keeps b at 1024 or less.
  const int a = x0 & ~63, b = (x1 + 63) & ~63;
  if (!q.n) return gl_hiw_alloc_tile(a, b, 0);
  // Three tries, from fewest tiles to most: one tile over everything, then a merge with just the
  // overlapping tiles, then a separate tile beside the others. The middle try is skipped when it
  // would equal the first or the last.
  const GlHiwTile *t = try_merged(a, b, (1u << q.n) - 1);
  unsigned overlap = 0;
  for (int k = 0; k < q.n; ++k)
    if (q.t[k].x0 < b && a < q.t[k].x1) overlap |= 1u << k;
  if (!t && overlap && overlap != (1u << q.n) - 1) t = try_merged(a, b, overlap);
  if (!t) t = gl_hiw_alloc_tile(a, b, 0);
  if (!t && !q.fit_told) {
    std::printf(
        "morvathen: GL high-resolution window [%d,%d) at %dx does not fit beside %d tile%s (GPU limit %d, %llu MiB "
        "budget); that display presents at 1x\n",
        a, b, s.out_scale, q.n, q.n == 1 ? "" : "s", s.max_dim, s.vram_budget / kMiB);
    q.fit_told = true;
  }
  return t;
}

// The result tells whether a wide surface is current, not whether the batch was stored: it is 1
// for a wide batch even when memory ran out, and 0 for a batch queued for tiles alone.
int gl_hiw_enqueue(int kind, const float *v, int count, int floats, float xscale, float xcenter) {
  GlState &s = g_gl;
  if (!s.hiw || count <= 0) return 0;
  GlHiwState &q = hq();
  const GlWideState &w = s.wide;
  const bool wide = w.cur >= 0 && w.w > 0;
  int x1 = s.area_x1, y1 = s.area_y1, x2 = s.area_x2, y2 = s.area_y2;
  if (s.pass_active) {
    // The area's bounds are inclusive, hence the - 1: a pass at x 0 with width 320 ends at column
    // 319.
    x1 = std::max(x1, s.pass_x), y1 = std::max(y1, s.pass_y);
    x2 = std::min(x2, s.pass_x + s.pass_w - 1), y2 = std::min(y2, s.pass_y + s.pass_h - 1);
  }
  // Without a wide surface, a batch whose clip touches no tile is dropped here and costs no queue
  // space. With one it is kept regardless, for the wide replay.
  if (!wide) {
    if (x1 > x2 || y1 > y2) return 0;
    bool seen = false;
    for (int k = 0; k < q.n && !seen; ++k) seen = x1 < q.t[k].x1 && q.t[k].x0 <= x2;
    if (!seen) return 0;
  }
  // The drawing state is copied into the command because it may have changed by the time the queue
  // is replayed.
  GlHiwCmd c{};
  c.kind = kind;
  if (kind == 1) {
    c.semi = s.tb_semi, c.mask_set = s.tb_mask, c.filter = s.tb_filter;
    c.tex = s.tb_bank ? s.tb_bank : s.raw_tex;
    c.palette = s.tb_bank && !s.tb_live_clut ? s.tb_bank : s.raw_tex;
    std::copy(s.tb_twin, s.tb_twin + 4, c.twin);
  } else {
    c.semi = s.fb_semi, c.mask_set = s.fb_mask;
  }
  c.mask_check = s.mask_check;
  c.x1 = x1, c.y1 = y1, c.x2 = x2, c.y2 = y2;
  c.count = count;
  if (wide) {
    // Stored one higher than the slot, so that 0 can mean no wide surface.
    c.wide = w.cur + 1;
    c.wide_xoff = hw_wide_x_shift(w);
    c.wide_xscale = xscale, c.wide_xcenter = xcenter;
    c.pad_left = w.pad_left, c.pad_right = w.pad_right;
  }
  c.first = q.v.size();
  try {
    if (q.q.capacity() == 0) q.q.reserve(256);
    if (q.v.capacity() == 0) q.v.reserve(65536);
    q.v.insert(q.v.end(), v, v + (size_t)count * floats);
    q.q.push_back(c);
  } catch (const std::bad_alloc &) {
    // The tiles lose this batch only.
    q.v.resize(c.first);
    // Draws what was queued before, in order, and empties both arrays. Clearing keeps their
    // capacity, so later batches can reuse that memory.
    gl_hiw_flush_queue();
    return wide ? 1 : 0;
  }
  ++q.cmds;
  return wide ? 1 : 0;
}

// Replays the queue once per target, keeping the commands in order within each, as blending and
// mask checks depend on what was drawn before. Writes that bypass the queue call this first for
// the same reason.
void gl_hiw_flush_queue() {
  GlState &s = g_gl;
  GlHiwState &q = hq();
  if (q.q.empty()) return;
  ++q.flushes;
  const int S = s.out_scale;
  gl_program_scale(S);
  for (int k = 0; k < q.n; ++k) {
    const GlHiwTile &t = q.t[k];
    bool bound = false;
    for (const GlHiwCmd &c : q.q) {
      // x2 is inclusive and the tile's x1 is not, so the + 1 puts both in half-open form before
      // they are intersected.
      const int a = std::max(c.x1, t.x0), b = std::min(c.x2 + 1, t.x1);
      const int y1 = std::max(c.y1, 0), y2 = std::min(c.y2, 511);
      if (a >= b || y1 > y2) continue;
      if (!bound) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        gl.Viewport(0, 0, (t.x1 - t.x0) * S, 512 * S);
        gl.Enable(GL_SCISSOR_TEST);
        map_columns((float)-t.x0, (float)(t.x1 - t.x0) * 0.5f);
        bound = true;
      }
      gl.Scissor((a - t.x0) * S, y1 * S, (b - a) * S, (y2 - y1 + 1) * S);
      draw_command(c);
    }
  }
  // The wide surfaces: rows of the drawing area, columns inside the view's insets.
  const GlWideState &w = s.wide;
  // Holds the slot plus one, like c.wide; commands for the same surface in a row share one
  // binding.
  int bound = -1;
  for (const GlHiwCmd &c : q.q) {
    // The slot may have lost its frame buffer since the command was queued; such a command is
    // passed over.
    if (!c.wide || w.w <= 0 || !w.slot[c.wide - 1].fbo) continue;
    const int y1 = std::max(c.y1, 0), y2 = std::min(c.y2, 511);
    if (y1 > y2) continue;
    if (bound != c.wide) {
      gl.BindFramebuffer(GL_FRAMEBUFFER, w.slot[c.wide - 1].fbo);
      gl.Viewport(0, 0, w.w * S, 512 * S);
      gl.Enable(GL_SCISSOR_TEST);
      bound = c.wide;
    }
    int x, n_x;
    hw_wide_clip_columns(w.w, c.pad_left, c.pad_right, S, &x, &n_x);
    gl.Scissor(x, y1 * S, n_x, (y2 - y1 + 1) * S);
    // Set for each command, not for each surface, because offset, scale and centre were taken when
    // the batch was queued and can differ between neighbours.
    map_columns(c.wide_xoff, (float)w.w * 0.5f, c.wide_xscale, c.wide_xcenter);
    draw_command(c);
  }
  // Puts back the mapping and scale of the VRAM surface; left as they are, the next ordinary batch
  // would be placed as if for the last target.
  map_columns(0.0f, 512.0f);
  gl_program_scale(s.scale);
  gl_end_textured_draw();
  q.q.clear();
  q.v.clear();
}

// The source texel is the target pixel divided by src_div, plus the offset. For a tile from column
// 320 and a 1x source with offset -64 at S 4, pixel 320 is tile column 80 and reads source column
// 16. The scissor is enabled but its rectangle is left to the caller.
void gl_hiw_blit_begin(const GlHiwTile &t, GLuint tex, int src_div, int off_x, int off_y, int mask_set) {
  const GlState &s = g_gl;
  const int S = s.out_scale;
  gl.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  gl.Viewport(0, 0, (t.x1 - t.x0) * S, 512 * S);
  gl.Enable(GL_SCISSOR_TEST);
  gl.Disable(GL_BLEND);
  gl.UseProgram(s.blit_hi.id);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, tex);
  gl.Uniform1i(s.bh_u_maskset, mask_set);
  gl.Uniform1i(s.bh_u_div, src_div);
  gl.Uniform2i(s.bh_u_off, off_x, off_y);
  gl.Uniform1f(s.blit_hi.u_xoff, (float)-t.x0);
  gl.Uniform1f(s.blit_hi.u_xhalf, (float)(t.x1 - t.x0) * 0.5f);
}

void gl_hiw_clear_rect(int x, int y, int w, int h, u16 colour) {
  const GlState &s = g_gl;
  const GlHiwState &q = hq();
  if (!s.hiw || !q.n || w < 1 || h < 1) return;
  gl_hiw_flush_queue();
  const int S = s.out_scale;
  float rgb[3];  // full range, as the 1x fill
  // Red sits in the low five bits, then green, then blue: 0x7C00 gives 0, 0, 1.
  for (int c = 0; c < 3; ++c) rgb[c] = (float)((colour >> (5 * c)) & 31) / 31.0f;
  gl.Enable(GL_SCISSOR_TEST);
  // A clear obeys the colour mask, the stencil mask and the scissor, so each is set here rather
  // than inherited.
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.StencilMask(0xFF);
  gl.ClearColor(rgb[0], rgb[1], rgb[2], colour & 0x8000 ? 1.0f : 0.0f);
  // Bit 15 goes to both alpha and stencil; the mask check reads the stencil, so the two must
  // agree.
  gl.ClearStencil(colour & 0x8000 ? 1 : 0);
  for (int k = 0; k < q.n; ++k) {
    const GlHiwTile &t = q.t[k];
    const int a = std::max(x, t.x0), b = std::min(x + w, t.x1);
    if (a >= b) continue;
    gl.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    gl.Scissor((a - t.x0) * S, y * S, (b - a) * S, h * S);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  gl.ClearColor(0, 0, 0, 0);
  gl.ClearStencil(0);
  gl_reset_draw_state();
}

void gl_hiw_upload(const GlRect *rects, int n) {
  const GlState &s = g_gl;
  const GlHiwState &q = hq();
  if (!s.hiw || !q.n || n < 1) return;
  gl_hiw_flush_queue();
  const int S = s.out_scale;
  for (int k = 0; k < q.n; ++k) {
    const GlHiwTile &t = q.t[k];
    // The upload texture is addressed by VRAM position at 1x, hence the divisor S and the tile's
    // first column as offset. Mask set is passed as 0.
    gl_hiw_blit_begin(t, s.up_tex, S, t.x0, 0, 0);
    gl.Enable(GL_STENCIL_TEST);
    gl.StencilMask(1);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    for (int i = 0; i < n; ++i) {
      const GlRect &r = rects[i];
      const int a = std::max(r.x1, t.x0), b = std::min(r.x2 + 1, t.x1), h = r.y2 - r.y1 + 1;
      if (a >= b) continue;
      gl.Scissor((a - t.x0) * S, r.y1 * S, (b - a) * S, h * S);
      for (int pass = 1; pass <= 2; ++pass) {
        // Pass 1 writes stencil 0 and pass 2 writes 1, so the stencil follows bit 15 of the data.
        // GL_ALWAYS lets an upload replace masked pixels too.
        gl.StencilFunc(GL_ALWAYS, pass - 1, 1);
        gl.Uniform1i(s.bh_u_stp, pass);
        gl_draw_vram_quad(a, r.y1, b - a, h);
      }
    }
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl_reset_draw_state();
  }
}

void gl_hiw_copy(int sx, int sy, int dx, int dy, const HwCopyPiece *pieces, int n) {
  const GlState &s = g_gl;
  if (!s.hiw || !hq().n) return;
  gl_hiw_flush_queue();
  for (int k = 0; k < n; ++k) {
    const HwCopyPiece &p = pieces[k];
    // Coordinates wrap around VRAM: sx 1000 with p.j 24 reads from column 0. The pieces must
    // already be split at the edges, as copy_piece does not wrap. The 1x copy scratch must hold
    // the source by now.
    copy_piece((sx + p.j) & 1023, (sy + p.i) & 511, (dx + p.j) & 1023, (dy + p.i) & 511, p.w, p.h, p.j, p.i);
  }
}

void gl_hiw_rebuild_stencil() {
  const GlState &s = g_gl;
  const GlHiwState &q = hq();
  if (!s.hiw || !q.n) return;
  gl_hiw_flush_queue();
  for (int k = 0; k < q.n; ++k)
    rebuild_target_stencil_tiled(q.t[k].fbo, (q.t[k].x1 - q.t[k].x0) * s.out_scale, 512 * s.out_scale);
}

void gl_hiw_release() {
  GlHiwState &q = hq();
  for (GlHiwTile &t : q.t)
    if (t.fbo || t.tex || t.rb) free_tile(t);
  gl.DeleteFramebuffers(1, &q.scratch_fbo);
  gl.DeleteTextures(1, &q.scratch_tex);
  // Resets the "told" flags as well, so each refusal can be reported again afterwards.
  q = GlHiwState{};
}

// Flushes and may allocate, so it is no plain getter. Either result works with (x - x0) * scale,
// as the whole surface has x0 0. Spans that leave columns 0 to 1023 get the 1x surface. The names
// in the view hold until a later merge frees that tile.
GlSurfaceView gl_hiw_view(int x, int w) {
  const GlState &s = g_gl;
  const GlSurfaceView whole{s.hr_tex, s.hr_fbo, 0, 1024, s.scale};
  if (!s.hiw || x < 0 || w < 1 || x + w > 1024) return whole;
  const GlHiwTile *t = gl_hiw_ensure(x, x + w);
  if (!t) return whole;
  return GlSurfaceView{t->tex, t->fbo, t->x0, t->x1 - t->x0, s.out_scale};
}

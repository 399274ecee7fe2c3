// OpenGL backend: the render-pass sandbox. A pass draws once more into the
// real surfaces, clipped to its VRAM rectangle; when it ends everything it
// changed is put back: the scaled surface, the integer copy, the CPU copy
// and the coherence and present bookkeeping. Writes outside the rectangle
// are journaled first (at most 16 rectangles), else refused. A pass's
// picture can be captured into the generation being built, in display
// phase order after the guest's own picture.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gpu/gpu_vram_dirty.h"
#include "gpu/renderers/gpu_gl_renderer_internal.h"
#include "util/psx_log.h"

namespace {

// Pictures of `bytes` each that a generation may hold: two generations
// within 256 MiB, at most 17.
int picture_limit(long long bytes) {
  if (bytes <= 0) return GL_PASS_PICTURES;
  return (int)std::min<long long>(GL_PASS_PICTURES, 268435456ll / (2 * bytes));
}

void latch_refusal() {
  GlState &s = g_gl;
  if (s.pass_refuse >= 0) return;
  s.pass_refuse = psx_host_options()->render_pass_refuse ? 1 : 0;
  if (s.pass_refuse)
    psx_log(PSX_LOG_ERROR, "morvathen: render passes refused by the backend (PSX_RENDER_PASS_REFUSE, debug)\n");
}

int unavailable() {
  const GlState &s = g_gl;
  latch_refusal();
  if (!s.raster_ok || !gl_make_current()) return 1;
  if (!s.interp_enabled || s.interp_suspended || !s.interp_source || s.interp_source_hz <= 0) return 1;
  if (s.pass_refuse == 1 || s.dual) return 2;
  if (s.interp_valid == 0) return 6;
  return 0;
}

void image_release(GlPassImage &im) {
  gl.DeleteFramebuffers(1, &im.hr_fbo);
  gl.DeleteFramebuffers(1, &im.raw_fbo);
  gl.DeleteRenderbuffers(1, &im.hr_rb);
  gl.DeleteTextures(1, &im.hr_tex);
  gl.DeleteTextures(1, &im.raw_tex);
  im = GlPassImage{};
}

// Surfaces for a w x h rectangle at the surface scale, kept while the size holds.
bool image_make(GlPassImage &im, int w, int h) {
  GlState &s = g_gl;
  const int S = s.scale;
  if (im.hr_fbo && im.w == w && im.h == h && im.scale == S) return true;
  image_release(im);
  while (gl.GetError() != GL_NO_ERROR) {
  }
  im.hr_tex = gl_make_texture(GL_RGB5_A1, w * S, h * S, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
  gl.GenRenderbuffers(1, &im.hr_rb);
  gl.BindRenderbuffer(GL_RENDERBUFFER, im.hr_rb);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w * S, h * S);
  gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  im.raw_tex = gl_make_texture(GL_R16UI, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT);
  ++s.pass_allocs;
  if (gl.GetError() != GL_NO_ERROR || !gl_make_fbo(&im.hr_fbo, im.hr_tex, im.hr_rb) ||
      !gl_make_fbo(&im.raw_fbo, im.raw_tex, 0)) {
    image_release(im);
    return false;
  }
  im.w = w, im.h = h, im.scale = S;
  return true;
}

void blit(GLuint from, GLuint to, int sx, int sy, int dx, int dy, int w, int h, GLbitfield what) {
  gl.Disable(GL_SCISSOR_TEST);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, from);
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  gl.BlitFramebuffer(sx, sy, sx + w, sy + h, dx, dy, dx + w, dy + h, what, GL_NEAREST);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The GPU copies of VRAM rectangle (x, y, w, h) into the image, or back.
void image_transfer(GlPassImage &im, int x, int y, int w, int h, bool save) {
  const GlState &s = g_gl;
  const int S = s.scale;
  const GLbitfield hr_bits = GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  if (save) {
    blit(s.hr_fbo, im.hr_fbo, x * S, y * S, 0, 0, w * S, h * S, hr_bits);
    blit(s.raw_fbo, im.raw_fbo, x, y, 0, 0, w, h, GL_COLOR_BUFFER_BIT);
  } else {
    blit(im.hr_fbo, s.hr_fbo, 0, 0, x * S, y * S, w * S, h * S, hr_bits);
    blit(im.raw_fbo, s.raw_fbo, 0, 0, x, y, w, h, GL_COLOR_BUFFER_BIT);
  }
}

// The integer copy of a rectangle, current with everything drawn, into
// `out` (rows 1024 words apart, at the rectangle's VRAM place).
void read_integer_copy(u16 *out, int x, int y, int w, int h) {
  GlState &s = g_gl;
  gl_flush_batches();
  gl_flush_cpu_upload();
  if (s.pack_dirty.overlaps(x, y, x + w - 1, y + h - 1)) gl_pack_flush();
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, s.raw_fbo);
  gl.PixelStorei(GL_PACK_ROW_LENGTH, 1024);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 2);
  gl.ReadPixels(x, y, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, out + (size_t)y * 1024 + x);
  gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Saves a rectangle outside the pass into the next journal entry.
bool journal(int x, int y, int w, int h) {
  GlState &s = g_gl;
  const int n = s.pj_cpu.count;
  if (n >= RENDER_PASS_JOURNAL_ENTRIES || !image_make(s.pj[n], w, h)) return false;
  // Written pixels are not in the CPU copy yet, or (transfers) are in it
  // already: the integer copy holds what was there before.
  s.pj_read.resize((size_t)1024 * 512);
  read_integer_copy(s.pj_read.data(), x, y, w, h);
  if (render_pass_journal_add(&s.pj_cpu, s.pj_read.data(), 1024, x, y, w, h) != n) return false;
  image_transfer(s.pj[n], x, y, w, h, true);
  ++s.pj_total;
  return true;
}

void save_book(GlPassBook &b) {
  const GlState &s = g_gl;
  b.pack_dirty = s.pack_dirty, b.cpu_dirty = s.cpu_dirty;
  b.gpu_dirty = s.gpu_dirty, b.stencil_valid = s.stencil_valid;
  std::copy(s.present_dirty, s.present_dirty + 32, b.present_dirty);
  b.force_present = s.force_present, b.last_path = s.last_path;
  b.last_x = s.last_x, b.last_y = s.last_y, b.last_w = s.last_w, b.last_h = s.last_h;
}

void restore_book(const GlPassBook &b) {
  GlState &s = g_gl;
  s.pack_dirty = b.pack_dirty, s.cpu_dirty = b.cpu_dirty;
  s.gpu_dirty = b.gpu_dirty, s.stencil_valid = b.stencil_valid;
  std::copy(b.present_dirty, b.present_dirty + 32, s.present_dirty);
  s.force_present = b.force_present, s.last_path = b.last_path;
  s.last_x = b.last_x, s.last_y = b.last_y, s.last_w = b.last_w, s.last_h = b.last_h;
  s.up_n = 0;  // the pass's own CPU writes are undone with the CPU copy
}

// Generation textures: `count` pictures of w x h, remade when the size changes.
bool gen_reserve(GlPassGeneration &g, int count, int w, int h) {
  GlState &s = g_gl;
  if (count > picture_limit((long long)w * h * 4)) return false;
  if (g.alloc_w != w || g.alloc_h != h) {
    gl.DeleteTextures(g.alloc_n, g.tex);
    std::fill(g.tex, g.tex + GL_PASS_PICTURES, 0u);
    g.alloc_n = 0, g.alloc_w = w, g.alloc_h = h;
  }
  while (g.alloc_n < count) {
    while (gl.GetError() != GL_NO_ERROR) {
    }
    const GLuint t = gl_make_texture(GL_RGBA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE);
    ++s.pass_allocs;
    if (!t || gl.GetError() != GL_NO_ERROR) {
      gl.DeleteTextures(1, &t);
      return false;
    }
    g.tex[g.alloc_n++] = t;
  }
  return true;
}

// The pass rectangle of the scaled surface into a picture.
void capture_into(GLuint tex, const GlPassGeneration &g) {
  GlState &s = g_gl;
  const int S = s.scale;
  if (!s.pass_fbo) gl.GenFramebuffers(1, &s.pass_fbo);
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, s.pass_fbo);
  gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  blit(s.hr_fbo, s.pass_fbo, g.x * S, g.y * S, 0, 0, g.w * S, g.h * S, GL_COLOR_BUFFER_BIT);
}

bool verify_on() {
  GlState &s = g_gl;
  if (s.pass_verify < 0) s.pass_verify = psx_host_options()->render_pass_verify ? 1 : 0;
  return s.pass_verify == 1;
}

// The pass rectangle of the scaled surface (RGBA bytes) and of the integer
// copy as they are (nothing packed).
void verify_read(std::vector<u8> &scaled, std::vector<u16> &raw) {
  const GlState &s = g_gl;
  const int S = s.scale, x = s.pass_x, y = s.pass_y, w = s.pass_w, h = s.pass_h;
  scaled.resize((size_t)w * S * h * S * 4);
  raw.resize((size_t)w * h);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, s.hr_fbo);
  gl.ReadPixels(x * S, y * S, w * S, h * S, GL_RGBA, GL_UNSIGNED_BYTE, scaled.data());
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, s.raw_fbo);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 2);
  gl.ReadPixels(x, y, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, raw.data());
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

GlPassGeneration &building() {
  return g_gl.pgen[1 - g_gl.pgen_cur];
}

// The pass picture after every picture of a phase not above its own
// (never before picture 0).
void add_picture(GlPassGeneration &g, u32 phase) {
  const int n = g.count;
  capture_into(g.tex[n], g);
  const GLuint tex = g.tex[n];
  int at = n;
  while (at > 1 && g.phase[at - 1] > phase) {
    g.tex[at] = g.tex[at - 1];
    g.phase[at] = g.phase[at - 1];
    --at;
  }
  g.tex[at] = tex;
  g.phase[at] = phase;
  g.count = n + 1;
}

}  // namespace

bool gl_pass_allows(const char *op, int x, int y, int w, int h, bool cpu_written) {
  GlState &s = g_gl;
  if (!s.pass_active || w < 1 || h < 1) return true;
  int pieces[4][4];
  const int n = hw_vram_wrap_rects(x, y, w, h, pieces);
  bool ok = true;
  for (int i = 0; i < n && ok; ++i) {
    int px = pieces[i][0], py = pieces[i][1], pw = pieces[i][2], ph = pieces[i][3];
    const int rule =
        render_pass_vram_policy(&s.pj_cpu, s.pass_x, s.pass_y, s.pass_w, s.pass_h, 1024, 512, 1, &px, &py, &pw, &ph);
    ok = rule == 0 || (rule == 1 && journal(px, py, pw, ph));
  }
  if (ok) return true;
  if (s.pass_leaks < 8)
    psx_log(PSX_LOG_ERROR, "morvathen: render pass refused %s %d,%d %dx%d outside %d,%d %dx%d\n", op, x, y, w, h,
            s.pass_x, s.pass_y, s.pass_w, s.pass_h);
  ++s.pass_leaks;
  if (cpu_written)
    for (int i = 0; i < n; ++i) read_integer_copy(s.vram, pieces[i][0], pieces[i][1], pieces[i][2], pieces[i][3]);
  return false;
}

void gl_pass_release() {
  GlState &s = g_gl;
  for (GlPassImage &im : s.pj) image_release(im);
  image_release(s.pb);
  for (GlPassGeneration &g : s.pgen) {
    gl.DeleteTextures(g.alloc_n, g.tex);
    g = GlPassGeneration{};
  }
  gl.DeleteFramebuffers(1, &s.pass_fbo);
  s.pass_fbo = 0;
  s.pass_active = s.pb_valid = false;
  render_pass_journal_free(&s.pj_cpu);
  s.pj_read = std::vector<u16>();
  // Costs and times measured on this context.
  s.pass_cost = RenderPassCost{};
  s.pass_cost_w = s.pass_cost_h = 0;
  s.idle_accum = s.idle_last = s.pass_ticks_accum = s.pass_ticks_last = 0;
  s.present_accum = s.present_last = s.present_cost_ema = 0;
  s.intervals_since_plan = 0;
  s.pgen_promote = false;
  s.pass_allocs_begin = s.pass_allocs;
}

extern "C" {

void gl_renderer_pass_force_refuse(int refuse) {
  g_gl.pass_refuse = refuse ? 1 : 0;
}

int gl_renderer_pass_unavailable(void) {
  return unavailable();
}

int gl_renderer_pass_ready(void) {
  return unavailable() == 0 ? 1 : 0;
}

int gl_renderer_pass_begin(int x, int y, int w, int h, int open_generation, int period, int reuse_backup) {
  GlState &s = g_gl;
  if (unavailable() != 0 || s.pass_active || x < 0 || y < 0 || w < 1 || h < 1 || x + w > 1024 || y + h > 512) return 0;
  s.pass_allocs_begin = s.pass_allocs;
  // The CPU copy made current: outside the rectangle all three copies agree.
  gl_read_rule();
  gl_flush_batches();
  gl_flush_cpu_upload();
  const int S = s.scale;
  GlPassGeneration &g = building();
  if (open_generation) {
    if (w * S != s.interp_w || h * S != s.interp_h || !gen_reserve(g, 1, w * S, h * S)) return 0;
    g.valid = true;
    g.x = x, g.y = y, g.w = w, g.h = h, g.img_w = w * S, g.img_h = h * S;
    g.period = std::max(1, period);
    g.count = 0;
    capture_into(g.tex[0], g);
    g.phase[0] = 0;
    g.count = 1;
  } else if (!g.valid || g.x != x || g.y != y || g.w != w || g.h != h) {
    return 0;
  }
  const bool same = s.pb_valid && s.pb_x == x && s.pb_y == y && s.pb.w == w && s.pb.h == h && s.pb.scale == S;
  if (reuse_backup && same) {
    ++s.pb_reused;
  } else {
    s.pb_valid = false;
    if (!image_make(s.pb, w, h)) return 0;
    image_transfer(s.pb, x, y, w, h, true);
    s.pb_cpu.resize((size_t)w * h);
    for (int r = 0; r < h; ++r)
      std::memcpy(&s.pb_cpu[(size_t)r * w], s.vram + (size_t)(y + r) * 1024 + x, (size_t)w * 2);
    s.pb_x = x, s.pb_y = y;
  }
  save_book(s.pb_book);
  s.pass_x = x, s.pass_y = y, s.pass_w = w, s.pass_h = h;
  if (verify_on()) verify_read(s.pv_scaled, s.pv_raw);
  s.pj_cpu.count = 0;
  s.pass_active = true;
  return 1;
}

void gl_renderer_pass_end(u32 phase, int ok) {
  GlState &s = g_gl;
  if (!s.pass_active || !gl_make_current()) return;
  gl_flush_batches();
  gl_flush_cpu_upload();
  GlPassGeneration &g = building();
  if (ok && phase && g.valid && g.count < GL_PASS_PICTURES && gen_reserve(g, g.count + 1, g.img_w, g.img_h))
    add_picture(g, phase);
  for (int i = s.pj_cpu.count - 1; i >= 0; --i)
    image_transfer(s.pj[i], s.pj_cpu.x[i], s.pj_cpu.y[i], s.pj_cpu.w[i], s.pj_cpu.h[i], false);
  for (int i = 0; i < s.pj_cpu.count; ++i)
    gpu_vram_dirty_mark_rect(s.pj_cpu.x[i], s.pj_cpu.y[i], s.pj_cpu.w[i], s.pj_cpu.h[i]);
  render_pass_journal_rollback(&s.pj_cpu, s.vram, 1024);
  const int x = s.pass_x, y = s.pass_y, w = s.pass_w, h = s.pass_h;
  image_transfer(s.pb, x, y, w, h, false);
  for (int r = 0; r < h; ++r) std::memcpy(s.vram + (size_t)(y + r) * 1024 + x, &s.pb_cpu[(size_t)r * w], (size_t)w * 2);
  gpu_vram_dirty_mark_rect(x, y, w, h);
  restore_book(s.pb_book);
  s.pass_active = false;
  s.pb_valid = true;
  if (s.pass_verify == 1) {
    std::vector<u8> scaled;
    std::vector<u16> raw;
    verify_read(scaled, raw);
    s.pv_ok = scaled == s.pv_scaled && raw == s.pv_raw;
  }
}

int gl_renderer_pass_verify_vram(void) {
  return g_gl.pv_ok ? 1 : 0;
}

unsigned long long gl_renderer_pass_leaks(void) {
  return g_gl.pass_leaks;
}
unsigned long long gl_renderer_pass_journaled(void) {
  return g_gl.pj_total;
}
unsigned long long gl_renderer_pass_backups_reused(void) {
  return g_gl.pb_reused;
}

int gl_renderer_pass_image_textures(unsigned long long *bytes) {
  const GlState &s = g_gl;
  unsigned long long b = 0;
  int n = 0;
  for (const GlPassGeneration &g : s.pgen) {
    n += g.alloc_n;
    b += 4ull * (unsigned long long)g.alloc_n * (unsigned long long)g.alloc_w * (unsigned long long)g.alloc_h;
  }
  if (bytes) *bytes = b;
  return n;
}

int gl_renderer_pass_pictures(void) {
  const GlPassGeneration &g = g_gl.pgen[1 - g_gl.pgen_cur];
  return g.valid ? g.count : 0;
}

}  // extern "C"

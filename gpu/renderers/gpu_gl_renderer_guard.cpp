// The flash guard's part on the graphics card: the sample sums of the
// display area (every fourth pixel of every second row, one column of
// samples a fragment, read back as integers) and the easing pass that
// draws the picture shown into the guard's own texture, which then is both
// the present's source and the next frame's history. The verdict between
// the two is the caller's.
#include <cstdio>
#include <vector>

#include "gpu/renderers/gpu_gl_renderer_internal.h"
#include "gpu/renderers/gpu_hw_guard.h"

namespace {

// The surface is read as the present reads it (a nearest sample at the
// texel's centre: some drivers widen 5-bit channels there otherwise than in
// a fetch). Each colour byte a k/256 step from the history towards the
// surface's, the alpha the surface's; k 0 copies the surface.
#define MORV_GL_GUARD_AT                                              \
  "vec4 at(sampler2D t, ivec2 p) {\n"                                 \
  "  return texture(t, (vec2(p) + 0.5) / vec2(textureSize(t, 0)));\n" \
  "}\n"
constexpr const char *kGuardEaseFs = "#version 330 core\n" MORV_GL_GUARD_AT R"(
uniform sampler2D u_src;
uniform sampler2D u_hist;
uniform ivec2 u_origin;
uniform int u_k;
out vec4 frag;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec4 c = at(u_src, u_origin + p);
  if (u_k == 0) {
    frag = c;
    return;
  }
  ivec3 ci = ivec3(round(c.rgb * 255.0)), hi = ivec3(round(at(u_hist, p).rgb * 255.0));
  frag = vec4(vec3(hi + (((ci - hi) * u_k) >> 8)) / 255.0, c.a);
}
)";

// Fragment i: the sums of red, green and blue of the samples of column 4i.
constexpr const char *kGuardSumFs = "#version 330 core\n" MORV_GL_GUARD_AT R"(
uniform sampler2D u_src;
uniform ivec2 u_origin;
uniform int u_rows;
uniform int u_scale;
out uvec4 frag;
void main() {
  int i = int(gl_FragCoord.x);
  uvec3 sum = uvec3(0u);
  for (int j = 0; j < u_rows; j += 2)
    sum += uvec3(round(at(u_src, u_origin + ivec2(4 * i, j) * u_scale).rgb * 255.0));
  frag = uvec4(sum, 0u);
}
)";

bool ready() {
  GlState &s = g_gl;
  GlGuard &g = s.guard;
  if (g.failed) return false;
  if (!g.ease) {
    g.ease = gl_build_present_program(kGuardEaseFs);
    g.sum = gl_build_present_program(kGuardSumFs);
    gl.GenFramebuffers(1, &g.fbo);
    if (!g.ease || !g.sum || !g.fbo) {
      g.failed = true;
      std::printf("morvathen: flash guard: the OpenGL passes did not build; pictures are shown unguarded\n");
      return false;
    }
  }
  return true;
}

// Width x height texels of `format` into `*tex`, made once and grown.
void fit(GLuint *tex, int *tw, int *th, int w, int h, GLint internal, GLenum format, GLenum type) {
  if (*tex && *tw == w && *th == h) return;
  if (*tex) gl.DeleteTextures(1, tex);
  *tex = gl_make_texture(internal, w, h, format, type);
  *tw = w, *th = h;
}

// A draw of the full-screen triangle into `tex` (w x h) with `program`.
void draw_into(GLuint tex, int w, int h, GLuint program) {
  GlState &s = g_gl;
  gl.BindFramebuffer(GL_FRAMEBUFFER, s.guard.fbo);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  gl_reset_draw_state();
  gl.BindFramebuffer(GL_FRAMEBUFFER, s.guard.fbo);
  gl.Viewport(0, 0, w, h);
  gl.UseProgram(program);
  gl.Uniform4f(gl.GetUniformLocation(program, "u_uv_rect"), 0.0f, 0.0f, 1.0f, 1.0f);
  gl.BindVertexArray(s.vao[2]);
  gl_draw_arrays(GL_TRIANGLES, 0, 3);
}

// The sample averages (blue, green, red) of the w x h native pixels whose
// first texel in `src` is `origin`, at `scale` texels a pixel.
bool averages(GLuint src, int ox, int oy, int w, int h, int scale, int avg[3]) {
  GlState &s = g_gl;
  GlGuard &g = s.guard;
  const int columns = hw_guard_columns(w);
  fit(&g.sum_tex, &g.sum_w, &g.sum_h, columns, 1, GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, src);
  gl.UseProgram(g.sum);
  gl.Uniform1i(gl.GetUniformLocation(g.sum, "u_src"), 0);
  gl.Uniform2i(gl.GetUniformLocation(g.sum, "u_origin"), ox, oy);
  gl.Uniform1i(gl.GetUniformLocation(g.sum, "u_rows"), h);
  gl.Uniform1i(gl.GetUniformLocation(g.sum, "u_scale"), scale);
  draw_into(g.sum_tex, columns, 1, g.sum);
  g.sums.resize((size_t)columns * 4);
  gl.ReadPixels(0, 0, columns, 1, GL_RGBA_INTEGER, GL_UNSIGNED_INT, g.sums.data());
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl_reset_draw_state();
  hw_guard_averages(g.sums.data(), w, h, avg);
  return true;
}

}  // namespace

bool gl_guard_armed() {
  return g_gl.guard.k >= 0 && ready();
}

GlQuadSource gl_guard_pass(const GlSurfaceView &v, int x, int y, int w, int h) {
  GlState &s = g_gl;
  GlGuard &g = s.guard;
  const int S = v.scale;
  const int k = g.k;
  g.k = -1;
  if (g.hist_scale != S) g.valid = 0;
  g.hist_scale = S;
  const int next = 1 - g.cur;
  fit(&g.tex[next], &g.tw[next], &g.th[next], w * S, h * S, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
  const bool history = g.valid && g.tw[g.cur] == w * S && g.th[g.cur] == h * S;
  gl.ActiveTexture(GL_TEXTURE1);
  gl.BindTexture(GL_TEXTURE_2D, history ? g.tex[g.cur] : 0);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, v.tex);
  gl.UseProgram(g.ease);
  gl.Uniform1i(gl.GetUniformLocation(g.ease, "u_src"), 0);
  gl.Uniform1i(gl.GetUniformLocation(g.ease, "u_hist"), 1);
  gl.Uniform2i(gl.GetUniformLocation(g.ease, "u_origin"), (x - v.x0) * S, y * S);
  gl.Uniform1i(gl.GetUniformLocation(g.ease, "u_k"), history ? k : 0);
  draw_into(g.tex[next], w * S, h * S, g.ease);
  gl.ActiveTexture(GL_TEXTURE1);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl_reset_draw_state();
  g.cur = next;
  g.valid = 1;
  g.shown_eased = history && k > 0;
  g.shown_w = w, g.shown_h = h;
  return GlQuadSource{g.tex[next], w, h, 0, 0, w, h, S, true, true, true};
}

void gl_guard_release() {
  GlGuard &g = g_gl.guard;
  gl.DeleteProgram(g.ease);
  gl.DeleteProgram(g.sum);
  gl.DeleteFramebuffers(1, &g.fbo);
  gl.DeleteTextures(2, g.tex);
  gl.DeleteTextures(1, &g.sum_tex);
  g = GlGuard{};
}

extern "C" {

int gl_renderer_guard_measure(int x, int y, int w, int h, int avg[3]) {
  GlState &s = g_gl;
  if (!s.raster_ok || w <= 0 || h <= 0 || !gl_make_current() || !ready()) return 0;
  gl_flush_batches();
  gl_d24_upload_policy();
  gl_flush_cpu_upload();
  const GlSurfaceView v = gl_hiw_view(x, w);
  return averages(v.tex, (x - v.x0) * v.scale, y * v.scale, w, h, v.scale, avg) ? 1 : 0;
}

void gl_renderer_guard_step(int k) {
  GlGuard &g = g_gl.guard;
  g.k = k < 0 ? -1 : k > 255 ? 255 : k;
  if (g.k >= 0) g.shown_eased = false;  // until this step is taken
}

int gl_renderer_guard_shown(int avg[3]) {
  GlState &s = g_gl;
  GlGuard &g = s.guard;
  if (!g.shown_eased || !g.valid || !gl_make_current()) return 0;
  return averages(g.tex[g.cur], 0, 0, g.shown_w, g.shown_h, g.hist_scale, avg) ? 1 : 0;
}

void gl_renderer_guard_reset(void) {
  g_gl.guard.valid = 0;
  g_gl.guard.k = -1;
}

}  // extern "C"

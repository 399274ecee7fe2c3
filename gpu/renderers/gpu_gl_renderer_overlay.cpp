// OpenGL backend: the images a presenter composes over the window's
// picture before the swap (alpha blended, in order, one texture per slot
// uploaded again only when its pixels change) and the read-back of the
// composed window.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gpu/renderers/gpu_gl_renderer_internal.h"

namespace {

// An image over a viewport; its texels' alpha decides the blend.
constexpr const char *kOverlayVs = R"(#version 330 core
out vec2 v_uv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  v_uv = vec2(p.x, 1.0 - p.y);
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
constexpr const char *kOverlayFs = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_tex;
out vec4 frag;
void main() { frag = texture(u_tex, v_uv); }
)";

struct SlotTexture {
  GLuint tex = 0;
  int w = 0, h = 0;
  std::vector<u32> pixels;  // what the texture holds
};

struct OverlayState {
  // Borrowed pointer, set by gl_renderer_set_compose and read at each compose, so the caller must
  // keep it alive until it sets another or null.
  GpuCompose *compose = nullptr;
  GLuint prog = 0;
  GLint u_tex = -1;
  bool prog_failed = false;
  SlotTexture slot[GPU_OVERLAY_SLOTS];
};
OverlayState s_ov;

// Builds the program on first use and latches a failure, so shaders that do not build are tried
// once and not on every frame; gl_overlay_release clears the latch.
bool program_ready() {
  if (s_ov.prog || s_ov.prog_failed) return s_ov.prog != 0;
  s_ov.prog = gl_build_program(kOverlayVs, kOverlayFs);
  s_ov.prog_failed = s_ov.prog == 0;
  if (s_ov.prog) s_ov.u_tex = gl.GetUniformLocation(s_ov.prog, "u_tex");
  return s_ov.prog != 0;
}

// The slot's texture holding the image (made or written again only when it changed).
bool slot_texture(const GpuOverlay &o) {
  SlotTexture &t = s_ov.slot[o.slot];
  const size_t n = (size_t)o.w * (size_t)o.h;
  // The size test has to come first: the compare reads n pixels from both sides, and t.pixels
  // holds that many only when the size agrees.
  if (t.tex && t.w == o.w && t.h == o.h && std::memcmp(t.pixels.data(), o.pixels, n * 4) == 0) return true;
  if (!t.tex || t.w != o.w || t.h != o.h) {
    gl.DeleteTextures(1, &t.tex);
    t.tex = gl_make_texture(GL_RGBA8, o.w, o.h, GL_BGRA, GL_UNSIGNED_BYTE);
    t.w = o.w, t.h = o.h;
    // With tex left at 0, the next call for this slot fails the test above and tries to make the
    // texture again.
    if (!t.tex) return false;
  }
  t.pixels.assign(o.pixels, o.pixels + n);
  gl.BindTexture(GL_TEXTURE_2D, t.tex);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, o.w, o.h, GL_BGRA, GL_UNSIGNED_BYTE, o.pixels);
  ++g_gl.counters.texture_uploads;
  return true;
}

void draw_overlays(const GpuCompose &c, int H) {
  if (c.count < 1 || !c.overlays || !program_ready()) return;
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.Disable(GL_SCISSOR_TEST);
  gl.Disable(GL_STENCIL_TEST);
  gl.Disable(GL_DEPTH_TEST);
  gl.Enable(GL_BLEND);
  gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  // Colour blends by straight alpha, while the ZERO, ONE pair leaves the alpha already in the
  // window unchanged.
  gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  gl.UseProgram(s_ov.prog);
  gl.Uniform1i(s_ov.u_tex, 0);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindVertexArray(g_gl.vao[2]);
  for (int i = 0; i < c.count; ++i) {
    const GpuOverlay &o = c.overlays[i];
    // A bad slot, an empty image or a failed texture skips this overlay only; the ones after it
    // are still drawn.
    if (o.slot < 0 || o.slot >= GPU_OVERLAY_SLOTS || !o.pixels || o.w < 1 || o.h < 1 || !slot_texture(o)) continue;
    const int dw = o.dst_w > 0 ? o.dst_w : o.w, dh = o.dst_h > 0 ? o.dst_h : o.h;
    gl.BindTexture(GL_TEXTURE_2D, s_ov.slot[o.slot].tex);
    // At one texel per pixel nearest sampling copies exactly; a stretched or shrunk image is
    // filtered.
    const GLint filter = dw == o.w && dh == o.h ? GL_NEAREST : GL_LINEAR;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // o.y counts down from the top and GL counts up from the bottom: with H 480, y 10 and height
    // 20 the viewport starts at 450.
    gl.Viewport(o.x, H - o.y - dh, dw, dh);  // the window clips what lies outside
    gl_draw_arrays(GL_TRIANGLES, 0, 3);
  }
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl.Disable(GL_BLEND);
  gl_reset_draw_state();
}

// The window's pixels, rows top first, opaque.
void read_window(GpuCompose &c, int W, int H) {
  // Zeroed first, so a missing or too small buffer leaves a 0 x 0 size and not the size of an
  // earlier read. The capacity counts pixels, not bytes.
  c.read_w = c.read_h = 0;
  if (!c.readback || (size_t)W * (size_t)H > c.readback_cap) return;
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl.ReadPixels(0, 0, W, H, GL_BGRA, GL_UNSIGNED_BYTE, c.readback);
  // Bottom-up rows swapped into place.
  for (int y = 0; y < H / 2; ++y)
    std::swap_ranges(c.readback + (size_t)y * W, c.readback + (size_t)(y + 1) * W,
                     c.readback + (size_t)(H - 1 - y) * W);
  for (size_t i = 0, n = (size_t)W * H; i < n; ++i) c.readback[i] |= 0xFF000000u;
  c.read_w = W, c.read_h = H;
}

}  // namespace

// A redraw request counts by itself, even with no images and no read-back.
bool gl_overlay_pending() {
  const GpuCompose *c = s_ov.compose;
  return c && (c->count > 0 || c->readback || c->redraw);
}

void gl_overlay_compose() {
  int W, H;
  if (!s_ov.compose || !gl_window_size(&W, &H)) return;
  // Drawing comes before reading, so the read-back includes the overlays.
  draw_overlays(*s_ov.compose, H);
  read_window(*s_ov.compose, W, H);
}

// The compose pointer is kept, so the next compose builds the program and slot textures again.
void gl_overlay_release() {
  for (SlotTexture &t : s_ov.slot) {
    if (t.tex) gl.DeleteTextures(1, &t.tex);
    t = SlotTexture{};
  }
  if (s_ov.prog) gl.DeleteProgram(s_ov.prog);
  s_ov.prog = 0;
  s_ov.prog_failed = false;
}

extern "C" void gl_renderer_set_compose(GpuCompose *compose) {
  s_ov.compose = compose;
  if (compose) compose->read_w = compose->read_h = 0;
}

// OpenGL backend: the held picture, shown again while the game is paused
// (rewind, netplay hold): every present keeps a copy of the window it drew,
// or, when blending took the present over, of the source rectangle.
#include <algorithm>

#include "gpu/renderers/gpu_gl_renderer_internal.h"

namespace {

// The hold texture at w x h (at least 1 x 1), made once, sized again only
// when the size changed; false when the card refuses the frame buffer.
bool ensure_tex(int w, int h) {
  GlState &s = g_gl;
  w = std::max(w, 1), h = std::max(h, 1);
  if (s.hold_tex && s.hold_tw == w && s.hold_th == h) return true;
  if (s.hold_tex) gl.DeleteTextures(1, &s.hold_tex);
  s.hold_tex = gl_make_texture(GL_RGBA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE);
  s.hold_tw = w, s.hold_th = h;
  if (s.hold_fbo) gl.DeleteFramebuffers(1, &s.hold_fbo);
  s.hold_fbo = 0;
  if (gl_make_fbo(&s.hold_fbo, s.hold_tex, 0)) return true;
  s.hold_kind = 0;
  return false;
}

// Copies (x0, y0)-(x1, y1) of the bound read frame buffer over the hold texture.
void blit_in(int x0, int y0, int x1, int y1, GLenum filter) {
  const GlState &s = g_gl;
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, s.hold_fbo);
  gl.Disable(GL_SCISSOR_TEST);
  gl.BlitFramebuffer(x0, y0, x1, y1, 0, 0, s.hold_tw, s.hold_th, GL_COLOR_BUFFER_BIT, filter);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace

void gl_hold_capture_drawable() {
  GlState &s = g_gl;
  int W, H;
  if (!gl_window_size(&W, &H) || !ensure_tex(W, H)) return;
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  blit_in(0, 0, W, H, GL_NEAREST);
  s.hold_kind = 1;
  s.hold_force_4_3 = false;
  s.hold_linear = false;
}

void gl_hold_capture_native_fbo(const GlSurfaceView &v, int x, int y, int w, int h, bool force_4_3, bool linear) {
  GlState &s = g_gl;
  const int o = std::max(v.scale, 1);
  if (!v.fbo || w < 1 || h < 1 || !ensure_tex(w * o, h * o)) return;
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, v.fbo);
  blit_in((x - v.x0) * o, y * o, (x - v.x0 + w) * o, (y + h) * o, GL_NEAREST);
  s.hold_kind = 2;
  s.hold_scale = o;
  s.hold_force_4_3 = force_4_3;
  s.hold_linear = linear;
}

void gl_hold_drop() {
  g_gl.hold_kind = 0;
}

void gl_hold_release() {
  GlState &s = g_gl;
  if (s.hold_fbo) gl.DeleteFramebuffers(1, &s.hold_fbo);
  if (s.hold_tex) gl.DeleteTextures(1, &s.hold_tex);
  s.hold_fbo = s.hold_tex = 0;
  s.hold_tw = s.hold_th = 0;
  s.hold_kind = 0;
}

// The held picture into a black window, then the composition and the swap;
// no present is recorded and the skip bookkeeping stays as it was.
extern "C" int gl_renderer_present_hold_last(void) {
  GlState &s = g_gl;
  int W, H;
  if (!s.raster_ok || !gl_make_current() || !gl_window_size(&W, &H) || s.hold_kind == 0 || !s.hold_tex) return 0;
  gl_present_clear_window();
  if (s.hold_kind == 1) {
    // A window copy keeps its own shape: the whole window when it still has it.
    GlBox b{0, 0, W, H};
    if ((long long)s.hold_tw * H != (long long)s.hold_th * W) {
      b.h = std::max(1, (int)((long long)W * s.hold_th / s.hold_tw));
      if (b.h <= H) {
        b.y = (H - b.h) >> 1;
      } else {
        b.h = H;
        b.w = std::max(1, (int)((long long)H * s.hold_tw / s.hold_th));
        b.x = (W - b.w) / 2;
      }
    }
    gl_present_target_quad(GlQuadSource{s.hold_tex, s.hold_tw, s.hold_th, 0, 0, s.hold_tw, s.hold_th, 1, false, false,
                                        false},
                           false, b, H);
  } else {
    const GlBox b = gl_present_box(W, H, s.hold_force_4_3);
    const int o = s.hold_scale;
    gl_present_target_quad(GlQuadSource{s.hold_tex, s.hold_tw / o, s.hold_th / o, 0, 0, s.hold_tw / o, s.hold_th / o, o,
                                        true, true, true},
                           s.hold_linear, b, H);
    gl_hold_capture_drawable();
  }
  const int force = s.force_present;
  gl_present_swap();
  s.force_present = force;
  return 1;
}

// OpenGL backend: presenting a frame the host built on the CPU (24-bit
// movie pictures, menus): uploaded into a texture of its size and drawn
// into the display box, short frames at the line size of 240-line ones.
#include <algorithm>

#include "gpu/renderers/gpu_gl_renderer_internal.h"

namespace {

// The frame texture at w x h (made again only when the size changed).
void upload_frame(const u32 *pixels, int w, int h) {
  GlState &s = g_gl;
  if (!s.cpu_tex || s.cpu_w != w || s.cpu_h != h) {
    gl.DeleteTextures(1, &s.cpu_tex);
    s.cpu_tex = gl_make_texture(GL_RGBA8, w, h, GL_BGRA, GL_UNSIGNED_BYTE);
    s.cpu_w = w, s.cpu_h = h;
  }
  gl.BindTexture(GL_TEXTURE_2D, s.cpu_tex);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  ++s.counters.texture_uploads;
}

}  // namespace

void gl_present_cpu_release() {
  GlState &s = g_gl;
  gl.DeleteTextures(1, &s.cpu_tex);
  s.cpu_tex = 0;
  s.cpu_w = s.cpu_h = 0;
}

extern "C" void gl_renderer_set_fmv_filter(int filter) {
  if (filter >= 0 && filter <= 3) g_gl.fmv_filter = filter;
}

extern "C" void gl_renderer_present(const u32 *pixels, int w, int h, int smooth, int force_4_3, int visible_w) {
  GlState &s = g_gl;
  int W, H;
  if (!s.raster_ok || !gl_make_current() || !gl_window_size(&W, &H)) return;
  gl_interp_reset_history();
  gl_present_clear_window();
  GlBox b = gl_present_box(W, H, force_4_3 != 0);
  if (h >= 1 && h <= 191) {
    const int bh = std::max(1, (int)((long long)h * b.h / 240));
    b.y += (b.h - bh) / 2;
    b.h = bh;
  }
  float right = 1.0f;
  if (visible_w >= 1 && visible_w < w) {
    b.w = std::max(1, (int)((long long)visible_w * b.w / w));
    right = (float)visible_w / (float)w;
  }
  if (pixels && w > 0 && h > 0) {
    upload_frame(pixels, w, h);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Viewport(b.x, H - b.y - b.h, b.w, b.h);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, s.cpu_tex);
    // Smoothed frames: the movie filter (0 nearest, 1 bilinear, 2 sharp
    // bilinear, 3 bicubic).
    const int f = smooth ? s.fmv_filter : 0, mode = f >= 2 ? f - 1 : 0;
    const GLint filter = f >= 1 ? GL_LINEAR : GL_NEAREST;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl.UseProgram(s.present.id);
    gl.Uniform1i(s.pr_u_tex, 0);
    gl.Uniform1f(s.pr_u_gamma, s.gamma);
    gl.Uniform1i(s.pr_u_sharp, mode);
    if (mode > 0) {
      gl.Uniform2f(s.pr_u_tex_size, (float)w, (float)h);
      gl.Uniform2f(s.pr_u_sharp_scale, (float)b.w / (float)w, (float)b.h / (float)h);
    }
    gl_present_scanlines(s.pr_u_scanline, s.pr_u_scanline_strength, s.pr_u_scanline_lines, s.pr_u_scanline_scale, h, h,
                         b.h);
    const float du = 0.5f / (float)w, dv = 0.5f / (float)h;
    gl.Uniform4f(s.pr_u_uv_rect, du, dv, right - du, 1.0f - dv);
    gl.BindVertexArray(s.vao[2]);
    gl_draw_arrays(GL_TRIANGLES, 0, 3);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl_reset_draw_state();
  }
  gl_present_record(2, 0, 0, w, h, b);
  gl_hold_capture_drawable();
  gl_present_swap();
  s.last_path = 2;
}

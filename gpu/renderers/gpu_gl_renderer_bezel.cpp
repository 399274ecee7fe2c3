// OpenGL backend: the bezel, artwork stretched over the whole window
// behind a display box that does not fill it.
#include "gpu/renderers/gpu_gl_renderer_internal.h"

void gl_bezel_release() {
  // GL ignores the name 0 here, so releasing when no bezel is set does no harm.
  gl.DeleteTextures(1, &g_gl.bezel_tex);
  g_gl.bezel_tex = 0;
}

void gl_present_backdrop(int W, int H, const GlBox &b) {
  const GlState &s = g_gl;
  // A display box as large as the window hides the backdrop entirely, so neither the clear nor the
  // artwork is drawn.
  if (b.w == W && b.h == H) return;
  gl_present_clear_window();
  if (!s.bezel_tex) return;
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.Viewport(0, 0, W, H);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, s.bezel_tex);
  gl.UseProgram(s.present.id);
  gl.Uniform1i(s.pr_u_tex, 0);
  // Uniforms stay in the program between draws, so gamma, sharpening and scanlines are set to
  // neutral here; otherwise values left by another draw with this program would alter the artwork.
  gl.Uniform1f(s.pr_u_gamma, 1.0f);
  gl.Uniform1i(s.pr_u_sharp, 0);
  gl.Uniform1i(s.pr_u_scanline, 0);
  gl.Uniform4f(s.pr_u_uv_rect, 0.0f, 0.0f, 1.0f, 1.0f);
  gl.BindVertexArray(s.vao[2]);
  gl_draw_arrays(GL_TRIANGLES, 0, 3);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl_reset_draw_state();
}

extern "C" {

int gl_renderer_set_bezel(const u8 *rgba, int w, int h) {
  GlState &s = g_gl;
  const bool context = s.raster_ok && gl_make_current();
  // The old artwork goes first, so an upload that fails leaves no bezel instead of the previous
  // one.
  if (context) gl_bezel_release();
  // Null pixels or an empty size is a request for no bezel and counts as success, while a real
  // image without a usable context returns 0.
  if (w < 1 || h < 1 || !rgba) return 1;
  if (!context) return 0;
  while (gl.GetError() != GL_NO_ERROR) {
  }
  s.bezel_tex = gl_make_texture(GL_RGBA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE);
  gl.BindTexture(GL_TEXTURE_2D, s.bezel_tex);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  if (gl.GetError() != GL_NO_ERROR) {
    gl_bezel_release();
    return 0;
  }
  return 1;
}

int gl_renderer_has_bezel(void) {
  return g_gl.bezel_tex ? 1 : 0;
}

}  // extern "C"

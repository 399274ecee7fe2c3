// OpenGL backend: the texture banks of mods, R16UI textures made from the
// source's words on a bank's first selection.
#include <cstdio>

#include "gpu/renderers/gpu_gl_renderer_internal.h"

namespace {

// GetError hands back one recorded error per call, so the loop runs until the queue is empty.
// make_bank calls it before the upload to discard older errors, and after it so that a true result
// belongs to its own calls.
bool clear_errors() {
  bool any = false;
  while (gl.GetError() != GL_NO_ERROR) any = true;
  return any;
}

GLuint make_bank(u16 bank) {
  GlState &s = g_gl;
  const u16 *pixels = nullptr;
  int w = 0, h = 0;
  // The pointer and size are checked before any GL object exists, so this early return has nothing
  // to delete. A size of 1024x512 passes; 1025x512 gives 0.
  if (!s.bank_source || !s.bank_source(bank, &pixels, &w, &h) || !pixels || w < 1 || h < 1 || w > 1024 || h > 512)
    return 0;
  clear_errors();
  GLuint t = 0;
  gl.GenTextures(1, &t);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, t);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Rows are tightly packed 16-bit words. At w = 3 a row is 6 bytes, and the usual alignment of 4
  // would make GL step 8 and shear the picture.
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R16UI, w, h, 0, GL_RED_INTEGER, GL_UNSIGNED_SHORT, pixels);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  ++s.counters.texture_uploads;
  if (clear_errors()) {
    std::printf("morvathen: GL texture bank %u (%dx%d) failed to upload\n", (unsigned)bank, w, h);
    gl.DeleteTextures(1, &t);
    return 0;
  }
  return t;
}

// Returns 1 when the selection took effect. On 0 the earlier selection stays as it was.
int select_bank(u16 bank, bool live_clut) {
  GlState &s = g_gl;
  if (bank == 0) {
    s.selected_bank = 0;
    s.selected_live_clut = false;
    return 1;
  }
  if (!s.raster_ok || s.dual || !gl_make_current()) return 0;
  // The texture is kept for later selections. A failed build leaves 0 here, so the next selection
  // of that bank tries again.
  if (!s.bank_tex[bank]) s.bank_tex[bank] = make_bank(bank);
  if (!s.bank_tex[bank]) return 0;
  s.selected_bank = s.bank_tex[bank];
  s.selected_live_clut = live_clut;
  return 1;
}

}  // namespace

void gl_banks_release() {
  GlState &s = g_gl;
  for (GLuint &t : s.bank_tex)
    if (t) gl.DeleteTextures(1, &t), t = 0;
  // The selection holds a texture name, not a bank number, so it has to go together with the
  // deleted textures.
  s.selected_bank = 0;
  s.selected_live_clut = false;
}

extern "C" {

void gl_renderer_set_bank_source(GlBankPixels source) {
  g_gl.bank_source = source;
}

int gl_renderer_texture_banks_supported(void) {
  return g_gl.raster_ok && !g_gl.dual ? 1 : 0;
}

int gl_renderer_select_texture_bank(u16 bank) {
  return select_bank(bank, false);
}

int gl_renderer_select_texture_bank_live_clut(u16 bank) {
  return select_bank(bank, true);
}

void gl_renderer_drop_texture_banks(void) {
  // Without the GPU raster no bank texture is held.
  if (!g_gl.raster_ok || !gl_make_current()) return;
  gl_flush_batches();  // a pending batch may read a bank
  gl_banks_release();
}

}  // extern "C"

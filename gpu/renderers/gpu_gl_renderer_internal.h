// Shared state of the OpenGL backend (its source files only).
#ifndef MORV_GPU_RENDERERS_GPU_GL_RENDERER_INTERNAL_H
#define MORV_GPU_RENDERERS_GPU_GL_RENDERER_INTERNAL_H

#include "gpu/renderers/gpu_gl_loader.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "gpu/renderers/gpu_hw_common.h"

using GlRect = HwRect;

// A factor a little below one half: halving two 5-bit values and rounding
// to 5 bits gives the truncated half the console computes.
constexpr float GL_BLEND_HALF = 126.5f / 255.0f;

enum { GL_FLAT_FLOATS = 6, GL_TEX_FLOATS = 20, GL_BATCH_MAX = 8190, GL_UPLOAD_RECTS = 16 };

struct GlProgram {
  GLuint id = 0;
  GLint u_shift = -1;
};

struct GlState : HwDrawState {
  GlHostContext host{};
  bool raster_ok = false;
  u16 *vram = nullptr;  // the CPU copy
  int req_scale = 1, scale = 1;
  int max_dim = 0;

  GLuint raw_tex = 0, raw_fbo = 0;          // R16UI native integer copy
  GLuint hr_tex = 0, hr_fbo = 0, hr_rb = 0;  // RGB5_A1 scaled surface with depth-stencil
  GLuint up_tex = 0;                         // RGB5_A1 native staging of CPU writes
  GLuint scratch_tex = 0, scratch_fbo = 0;   // copy and stencil scratch, 1024S x 512S
  GLuint vao[3] = {}, vbo[3] = {};           // flat, textured, blit

  GlProgram geo, tex, blit, pack, stencil;
  GLint tex_u_vram = -1, tex_u_twin = -1, tex_u_semipass = -1, tex_u_semimode = -1, tex_u_maskset = -1,
        tex_u_filter = -1, tex_u_filter_shift = -1, geo_u_quarter = -1;
  GLint blit_u_src = -1, blit_u_div = -1, blit_u_off = -1, blit_u_stp = -1, blit_u_maskset = -1;
  GLint pack_u_hr = -1, pack_u_scale = -1, stencil_u_src = -1;

  // Batches: at most one holds vertices.
  float fb[GL_BATCH_MAX * GL_FLAT_FLOATS];
  int fb_n = 0;
  GLenum fb_mode = GL_TRIANGLES;
  int fb_semi = -1, fb_mask = 0;
  float tb[GL_BATCH_MAX * GL_TEX_FLOATS];
  int tb_n = 0;
  int tb_semi = -1, tb_mask = 0, tb_filter = 0, tb_twin[4] = {};
  bool tb_alone = false;  // an unbatchable primitive: drawn on its own

  // Coherence.
  GlRect pack_dirty, cpu_dirty;
  bool gpu_dirty = false;
  bool stencil_valid = true;
  GlRect up_rects[GL_UPLOAD_RECTS];
  int up_n = 0;

  GlRendererCounters counters{};
};
extern GlState g_gl;

// gpu_gl_renderer.cpp
bool gl_make_current();
void gl_draw_arrays(GLenum mode, int first, int count);
void gl_bind_surface(bool area_scissor);
void gl_reset_draw_state();
void gl_apply_psx_blend(int mode);
void gl_stencil_for(int mask_set, int mask_check);
// gpu_gl_renderer_shaders.cpp
bool gl_build_programs();
// gpu_gl_renderer_draw.cpp
void gl_flush_flat_batch();
void gl_flush_tex_batch();
void gl_flush_batches();
// gpu_gl_renderer_vram.cpp
void gl_up_add(int x1, int y1, int x2, int y2);
void gl_up_add_transfer(int x, int y, int w, int h);
void gl_flush_cpu_upload();
void gl_pack_flush();
void gl_ensure_cpu();
void gl_read_rule();
void gl_mark_gpu_drawn(int x1, int y1, int x2, int y2);
void gl_rebuild_stencil();
// Draws one quad over VRAM pixels [x, x + w) x [y, y + h) with the bound
// program of the two-float vertex format.
void gl_draw_vram_quad(int x, int y, int w, int h);

#endif

// OpenGL backend: context set-up, surfaces, shared draw state, the render
// state setters and the backend table.
#include <algorithm>
#include <cstdio>

#include "config/host_options.h"
#include "core/psx_netplay_hooks.h"
#include "gpu/renderers/gpu_gl_renderer_internal.h"
#include "gpu/renderers/gpu_sw_renderer.h"

// The backend's whole shared state: host callbacks, GL object names, scales, the draw area and the
// flags telling which copy of VRAM is newer. `gl_renderer_init_context` fills it and
// `gl_renderer_shutdown` takes it down.
GlState g_gl;

// A host without the callback counts as always current, and the callback reports success with 0.
// After a shutdown the host record is empty and this returns true, so callers test `raster_ok`
// first.
bool gl_make_current() {
  return !g_gl.host.make_current || g_gl.host.make_current(g_gl.host.user) == 0;
}

// Draws made through here are counted; a direct `gl.DrawArrays` would be missing from the
// counters.
void gl_draw_arrays(GLenum mode, int first, int count) {
  gl.DrawArrays(mode, first, count);
  ++g_gl.counters.draw_calls;
}

void gl_bind_surface(bool area_scissor) {
  const GlState &s = g_gl;
  const int S = s.scale;
  gl.BindFramebuffer(GL_FRAMEBUFFER, s.hr_fbo);
  gl.Viewport(0, 0, 1024 * S, 512 * S);
  gl.Enable(GL_SCISSOR_TEST);
  if (area_scissor) {
    // The area's corners are inclusive and in console pixels. They are cut to the pass rectangle
    // first and multiplied by the scale afterwards.
    int x1 = s.area_x1, y1 = s.area_y1, x2 = s.area_x2, y2 = s.area_y2;
    if (s.pass_active) {
      // A render pass draws only into its own rectangle.
      x1 = std::max(x1, s.pass_x), y1 = std::max(y1, s.pass_y);
      x2 = std::min(x2, s.pass_x + s.pass_w - 1), y2 = std::min(y2, s.pass_y + s.pass_h - 1);
    }
    // The +1 makes up for the inclusive corner: 0 to 319 at scale 2 is 640 wide. If area and pass
    // do not meet, say x1 200 and x2 100, the width would be negative, which GL rejects as an
    // error, leaving the old scissor in force; 0 draws nothing instead.
    gl.Scissor(x1 * S, y1 * S, std::max(0, (x2 - x1 + 1) * S), std::max(0, (y2 - y1 + 1) * S));
  } else
    gl.Scissor(0, 0, 1024 * S, 512 * S);
}

// Leaves the stencil write mask and the texture bindings alone. Code that needs those must set
// them itself.
void gl_reset_draw_state() {
  gl.Disable(GL_BLEND);
  gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  gl.Disable(GL_STENCIL_TEST);
  gl.Disable(GL_SCISSOR_TEST);
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.BindVertexArray(0);
  gl.UseProgram(0);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void gl_end_textured_draw() {
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  // Unit 1 is cleared first so that unit 0 is the active one on return, where later texture binds
  // expect to land.
  gl.ActiveTexture(GL_TEXTURE1);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl_reset_draw_state();
}

// The console's four semi-transparency formulas as blend state; alpha
// always takes the source's (the written mask bit is the fragment's).
void gl_apply_psx_blend(int mode) {
  gl.Enable(GL_BLEND);
  // Only the low two bits count, so each value selects one of the four formulas.
  switch (mode & 3) {
    case 0:  // (B + F) / 2
      // One constant weighs both source and destination, and it sits in the alpha channel because
      // the factors read `GL_CONSTANT_ALPHA`.
      gl.BlendColor(0.0f, 0.0f, 0.0f, GL_BLEND_HALF);
      gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
      gl.BlendFuncSeparate(GL_CONSTANT_ALPHA, GL_CONSTANT_ALPHA, GL_ONE, GL_ZERO);
      break;
    case 1:  // B + F
      gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
      gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ZERO);
      break;
    case 2:  // B - F
      // Reverse subtract gives destination minus source. Alpha keeps the add equation, with
      // factors one and zero, or the mask bit would be subtracted as well.
      gl.BlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD);
      gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ZERO);
      break;
    default:  // B + F / 4: the programs divide the source
      gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
      gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ZERO);
      break;
  }
}

// Mask test and mask set in the stencil: pixels whose bit 0 is set are
// skipped under the check; written pixels get bit 0 = mask set.
void gl_stencil_for(int mask_set, int mask_check) {
  gl.Enable(GL_STENCIL_TEST);
  // Limits stencil writes to bit 0. The mask stays in force afterwards and also applies to clears.
  gl.StencilMask(1);
  if (mask_check) {
    gl.StencilFunc(GL_EQUAL, 0, 1);
    // A pixel that passes has bit 0 clear, so inverting sets it. Replace would not do here: it
    // writes the reference value, which has to be 0 for the test.
    gl.StencilOp(GL_KEEP, GL_KEEP, mask_set ? GL_INVERT : GL_KEEP);
  } else {
    // Each pixel passes, and the reference is what replace then writes: 1 with mask set, 0
    // without.
    gl.StencilFunc(GL_ALWAYS, mask_set ? 1 : 0, 1);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  }
}

GLuint gl_make_texture(GLint internal, int w, int h, GLenum format, GLenum type) {
  GLuint t = 0;
  gl.GenTextures(1, &t);
  gl.BindTexture(GL_TEXTURE_2D, t);
  // The default minifying filter expects mipmaps, which are not made here, and integer textures
  // such as `raw_tex` can be sampled only with nearest.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Storage only: the contents are undefined until something is drawn, cleared or uploaded.
  gl.TexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, type, nullptr);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  return t;
}

bool gl_make_fbo(GLuint *fbo, GLuint tex, GLuint rb) {
  gl.GenFramebuffers(1, fbo);
  gl.BindFramebuffer(GL_FRAMEBUFFER, *fbo);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  // A renderbuffer of 0 means colour only, as for the copy scratch and the raw surface.
  if (rb) gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb);
  const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status == GL_FRAMEBUFFER_COMPLETE) return true;
  // The framebuffer name stays in `*fbo` after a failure, and the caller has to delete it, as
  // `free_scaled` and `release_objects` do.
  std::printf("morvathen: GL FBO incomplete (0x%X)\n", status);
  return false;
}

// Textured pixels are sampled just right of and below their top-left
// corner, by 2/256 and 1/256 of a target pixel (the rasteriser's sub-pixel
// step). Untextured ones sample the corner itself, 1/2048 pixel to its
// right to break ties of vertical edges: a shallow edge leaving a top
// vertex then covers no pixel at the apex, as on the console. Coverage
// follows the console's top-left rule on integer vertices.
void gl_program_scale(int scale) {
  const GlState &s = g_gl;
  const float S = (float)scale;
  gl.UseProgram(s.tex.id);
  // GL samples at pixel centres, half a pixel from the corner, so the vertices are moved by
  // slightly less than that. At scale 1 the shift is 0.4921875 across and 0.49609375 down; at
  // scale 2 both are halved, because one target pixel is then half a console pixel.
  gl.Uniform2f(s.tex.u_shift, (0.5f - 2.0f / 256.0f) / S, (0.5f - 1.0f / 256.0f) / S);
  gl.Uniform1i(s.tex_u_scale, scale);
  gl.Uniform1f(s.tex_u_filter_shift, 0.5f / S - 0.015625f);
  gl.UseProgram(s.geo.id);
  gl.Uniform2f(s.geo.u_shift, (0.5f - 1.0f / 2048.0f) / S, 0.5f / S);
  gl.Uniform1i(s.geo_u_scale, scale);
  gl.UseProgram(0);
}

namespace {

void drain_errors() {
  // Each call returns and clears one flag. Emptying them lets `alloc_scaled` blame an error it
  // finds on its own allocations.
  while (gl.GetError() != GL_NO_ERROR) {
  }
}

void free_scaled() {
  GlState &s = g_gl;
  // Goes first and with the scaled surface, so that none of the wide surfaces outlives a change of
  // scale.
  gl_wide_free_all();  // made at the surface's scale
  gl.DeleteFramebuffers(1, &s.hr_fbo);
  gl.DeleteFramebuffers(1, &s.scratch_fbo);
  gl.DeleteRenderbuffers(1, &s.hr_rb);
  gl.DeleteTextures(1, &s.hr_tex);
  gl.DeleteTextures(1, &s.scratch_tex);
  // GL ignores the name 0 in deletes, so zeroing lets this run again, or on a half-made set,
  // without deleting a name that has since been given to another object.
  s.hr_fbo = s.scratch_fbo = s.hr_rb = s.hr_tex = s.scratch_tex = 0;
}

// The scaled surface and the copy scratch at scale S; false when the GPU
// refuses them.
bool alloc_scaled(int S) {
  GlState &s = g_gl;
  const int w = 1024 * S, h = 512 * S;
  drain_errors();
  s.hr_tex = gl_make_texture(GL_RGB5_A1, w, h, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
  gl.GenRenderbuffers(1, &s.hr_rb);
  gl.BindRenderbuffer(GL_RENDERBUFFER, s.hr_rb);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  s.scratch_tex = gl_make_texture(GL_RGB5_A1, w, h, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
  // An out-of-memory error from the textures or the renderbuffer shows up here, before the
  // framebuffers are tried. On failure whatever was made is freed, so the caller can try a smaller
  // scale at once.
  const bool ok = gl.GetError() == GL_NO_ERROR && gl_make_fbo(&s.hr_fbo, s.hr_tex, s.hr_rb) &&
                  gl_make_fbo(&s.scratch_fbo, s.scratch_tex, 0);
  if (!ok) free_scaled();
  return ok;
}

void make_vertex_arrays() {
  GlState &s = g_gl;
  gl.GenVertexArrays(3, s.vao);
  gl.GenBuffers(3, s.vbo);
  // Takes stride and offset in floats and turns them into bytes. `VertexAttribPointer` records the
  // array buffer bound at that moment, so both the vertex array and its buffer must be bound
  // before it is called.
  auto attr = [](GLuint loc, int n, int stride, int at) {
    gl.VertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride * 4, reinterpret_cast<const void *>((size_t)at * 4));
    gl.EnableVertexAttribArray(loc);
  };
  gl.BindVertexArray(s.vao[0]);
  gl.BindBuffer(GL_ARRAY_BUFFER, s.vbo[0]);
  // Untextured vertices hold 2, 4 and 1 floats at offsets 0, 2 and 6.
  attr(0, 2, GL_FLAT_FLOATS, 0);
  attr(1, 4, GL_FLAT_FLOATS, 2);
  attr(2, 1, GL_FLAT_FLOATS, 6);
  gl.BindVertexArray(s.vao[1]);
  gl.BindBuffer(GL_ARRAY_BUFFER, s.vbo[1]);
  // Component counts of the textured vertex, in attribute order. The running sum gives the offsets
  // 0, 2, 4, 8, 10, 12, 13, 14, 18 and 19, twenty floats in total. The code that fills the batches
  // must write them in this order, and `GL_TEX_FLOATS` must agree.
  const int sizes[10] = {2, 2, 4, 2, 2, 1, 1, 4, 1, 1};
  for (int i = 0, at = 0; i < 10; at += sizes[i], ++i) attr((GLuint)i, sizes[i], GL_TEX_FLOATS, at);
  gl.BindVertexArray(s.vao[2]);
  gl.BindBuffer(GL_ARRAY_BUFFER, s.vbo[2]);
  attr(0, 2, 2, 0);
  gl.BindVertexArray(0);
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

// Uniform values stay with their program, so this is done once per context, after the programs are
// built and both scales are settled.
void set_program_constants() {
  GlState &s = g_gl;
  gl_program_scale(s.scale);
  // Blits sample just right of and below each pixel's top-left corner.
  const auto blit_shift = [](const GlProgram &p, int scale) {
    const float S = (float)scale;
    gl.UseProgram(p.id);
    gl.Uniform2f(p.u_shift, (0.5f - 2.0f / 256.0f) / S, (0.5f - 1.0f / 256.0f) / S);
  };
  blit_shift(s.blit, s.scale);
  blit_shift(s.blit_hi, s.out_scale);
  // Sets the uniform in `blit_hi`, because the call above leaves that program in use. Keep the two
  // lines together.
  gl.Uniform1i(s.bh_u_src, 0);
  for (GlProgram *p : {&s.geo, &s.tex, &s.blit_hi}) {
    gl.UseProgram(p->id);
    // Half of the surface's 1024 columns.
    gl.Uniform1f(p->u_xhalf, 512.0f);
  }
  gl.UseProgram(s.tex.id);
  // Samplers take texture unit numbers: VRAM on unit 0 and the palette on unit 1, the two that
  // `gl_end_textured_draw` unbinds.
  gl.Uniform1i(s.tex_u_vram, 0);
  gl.Uniform1i(s.tex_u_palette, 1);
  gl.UseProgram(s.blit.id);
  gl.Uniform1i(s.blit_u_src, 0);
  gl.UseProgram(s.pack.id);
  gl.Uniform1i(s.pack_u_hr, 0);
  gl.Uniform1i(s.pack_u_scale, s.scale);
  gl.UseProgram(s.stencil.id);
  gl.Uniform1i(s.stencil_u_src, 0);
  gl.UseProgram(0);
}

// Needs the context current. It also serves a set-up that stopped partway, since names never made
// are 0 and GL ignores those.
void release_objects() {
  GlState &s = g_gl;
  gl_banks_release();
  gl_pass_release();
  gl_hiw_release();
  free_scaled();
  gl.DeleteFramebuffers(1, &s.raw_fbo);
  gl.DeleteTextures(1, &s.raw_tex);
  gl.DeleteTextures(1, &s.up_tex);
  gl.DeleteVertexArrays(3, s.vao);
  gl.DeleteBuffers(3, s.vbo);
  gl_interp_release();
  gl_present_cpu_release();
  gl_overlay_release();
  gl_bezel_release();
  gl_user_shader_release();
  gl_hold_release();
  gl_guard_release();
  for (GlProgram *p : {&s.geo, &s.tex, &s.blit, &s.blit_hi, &s.pack, &s.stencil, &s.present, &s.interp}) {
    gl.DeleteProgram(p->id);
    *p = GlProgram{};
  }
  s.raw_fbo = s.raw_tex = s.up_tex = 0;
  for (int i = 0; i < 3; ++i) s.vao[i] = s.vbo[i] = 0;
}

}  // namespace

extern "C" {

int gl_renderer_init_context(const GlHostContext *host) {
  GlState &s = g_gl;
  // A second set-up takes the running one down first, while the old host record can still make its
  // context current.
  if (s.raster_ok) gl_renderer_shutdown();
  if (!host || !host->get_proc_address) return 0;
  // Stored before the next line, as `gl_make_current` reads the callback from here.
  s.host = *host;
  if (!gl_make_current() || !gl_load_functions(host->get_proc_address, host->user)) return 0;
  gl_apply_swap_interval();
  const char *version = (const char *)gl.GetString(GL_VERSION);
  std::printf("morvathen: OpenGL context created (%s)\n", version ? version : "?");
  GLint tex_max = 0, rb_max = 0, vp[2] = {};
  gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &tex_max);
  gl.GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &rb_max);
  gl.GetIntegerv(GL_MAX_VIEWPORT_DIMS, vp);
  // Takes the smallest positive limit, 0 meaning none seen yet. Limits of 16384, 16384, 32768 and
  // 32768 give 16384, which the host option is then combined with.
  s.max_dim = 0;
  for (GLint d : {tex_max, rb_max, vp[0], vp[1]})
    if (d > 0 && (s.max_dim == 0 || d < s.max_dim)) s.max_dim = d;
  if (!gl_build_programs()) {
    release_objects();
    std::printf("morvathen: GL pipeline init failed \xE2\x80\x94 falling back to software renderer\n");
    return 0;
  }
  const PsxHostOptions *o = psx_host_options();
  s.max_dim = gl_scale_limit(s.max_dim, o->gl_max_dim);
  s.vram_budget = gl_scale_budget(o->gl_vram_budget_mb);
  s.pres_probe = o->gl_present_probe != 0;
  const GlScaleChoice choice = gl_scale_resolve(s.req_scale, s.max_dim, s.vram_budget, o->gl_hires_window);
  s.scale_reason = choice.reason;
  s.scale_retries = 0;
  s.hiw = choice.hiw;
  s.hq = GlHiwState{};
  // No native-wide surface, width, margin or view from an earlier context.
  s.wide = GlWideState{};
  int S = choice.scale;
  s.raw_tex = gl_make_texture(GL_R16UI, 1024, 512, GL_RED_INTEGER, GL_UNSIGNED_SHORT);
  s.up_tex = gl_make_texture(GL_RGB5_A1, 1024, 512, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
  bool ok = gl_make_fbo(&s.raw_fbo, s.raw_tex, 0);
  // Steps down one scale at a time until the surfaces fit: a wish of 4 may end at 3, 2 or 1. Only
  // a failure at 1 gives up on the backend and returns 0.
  while (ok && !alloc_scaled(S)) {
    if (S == 1) {
      ok = false;
      break;
    }
    std::printf("morvathen: GL hr surface %dx%d (%dx) failed to allocate; retrying at %dx\n", 1024 * S, 512 * S, S,
                S - 1);
    ++s.scale_retries;
    --S;
  }
  if (!ok) {
    release_objects();
    std::printf("morvathen: GL pipeline init failed \xE2\x80\x94 falling back to software renderer\n");
    return 0;
  }
  // Set from what was really allocated. The program constants below are computed from these two
  // scales, so the order matters.
  s.scale = S;
  s.out_scale = s.hiw ? choice.out_scale : S;
  make_vertex_arrays();
  set_program_constants();
  // Writes to the 5-bit surfaces must round, never dither.
  gl.Disable(GL_DITHER);
  gl.BindFramebuffer(GL_FRAMEBUFFER, s.hr_fbo);
  gl.ClearColor(0, 0, 0, 0);
  gl.ClearStencil(0);
  // Clears obey the stencil write mask, so it is opened to the full eight bits first.
  gl.StencilMask(0xFF);
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  s.pack_dirty = s.cpu_dirty = GlRect{};
  s.gpu_dirty = false;
  // True at this point because colour and stencil were both just cleared to 0, so each pixel's
  // mask bit agrees.
  s.stencil_valid = true;
  s.fb_n = s.tb_n = 0;
  s.up_n = 0;
  s.d24 = HwDepth24{};
  // Set only after the objects exist. The state setters test it before they flush or draw, which
  // lets them be called without a context.
  s.raster_ok = true;
  gl_present_reset();
  // Marks the whole of VRAM, inclusive corners, because the fresh surface is blank while the CPU
  // copy may already hold a picture.
  gl_up_add(0, 0, 1023, 511);
  const char *windowed = s.hiw ? " windowed" : "";
  if (s.dual)
    std::printf("morvathen: GL GPU pipeline ready (dual-raster, internal scale %dx%s, SW@1x authority, no FBO readback)\n",
                s.out_scale, windowed);
  else
    std::printf("morvathen: GL GPU pipeline ready (internal scale %dx%s, mask-bit stencil, texture window, GPU "
                "copy/upload)\n",
                s.out_scale, windowed);
  return 1;
}

void gl_renderer_shutdown(void) {
  GlState &s = g_gl;
  if (!s.raster_ok) return;
  if (gl_make_current()) {
    // Closes a pass that might still be open, as a failed one, before its objects are released.
    gl_renderer_pass_end(0, 0);
    /* In dual raster and in a match the CPU copy is the authority: what the
       card drew only presented it. */
    if (s.gpu_dirty && !s.dual && !psx_netplay_active()) gl_ensure_cpu();
    s.gpu_dirty = false;
    s.cpu_dirty = GlRect{};
    release_objects();
  }
  // Done even if the context could not be made current. The GL objects are then not deleted, but
  // the backend still counts as stopped.
  s.raster_ok = false;
  s.scale = s.out_scale = 1;
  s.hiw = false;
  s.host = GlHostContext{};
}

int gl_renderer_active(void) {
  return g_gl.raster_ok ? 1 : 0;
}

void gl_renderer_counters(GlRendererCounters *out) {
  if (out) *out = g_gl.counters;
}
void gl_renderer_reset_counters(void) {
  g_gl.counters = GlRendererCounters{};
}

static void glb_init(u16 *vram) {
  // The buffer belongs to the caller and is shared with the software renderer, so both see the
  // same CPU copy.
  g_gl.vram = vram;
  sw_renderer_init(vram);
  hw_state_reset(g_gl);
  g_gl.dither = 0;
  // A power-on reset rewrote the CPU copy: the GPU copies follow it.
  gl_renderer_restage_vram_after_savestate();
}

static void glb_set_scale(int scale) {
  // Only a wish, read at the next `gl_renderer_init_context`; the live surfaces keep their size.
  // The software renderer stays at 1x because its output is the CPU copy of VRAM.
  g_gl.req_scale = std::max(scale, 1);  // the ceiling of 32 applies when the surfaces are made
  sw_renderer_set_scale(1);
}

static int glb_scale(void) {
  // Reports the scale in effect, which can be lower than the one asked for.
  return g_gl.out_scale;
}

static void glb_set_texture_filter(int filter) {
  g_gl.tex_filter = filter != 0;
  sw_set_texture_filter(filter);
}
static int glb_texture_filter(void) {
  return g_gl.tex_filter;
}
// Dithering travels with each vertex: it never breaks a batch.
static void glb_set_dither(int on) {
  g_gl.dither = on ? 1 : 0;
  sw_set_dither(on);
}
static void glb_set_semi_transparency(int enabled, int mode) {
  // The state setters record their value here and pass it on to the software renderer, so the two
  // stay in step whichever one draws next.
  hw_set_semi_transparency(g_gl, enabled, mode);
  sw_set_semi_transparency(enabled, mode);
}

// A change of the mask check draws what was batched under the old one; the
// check needs a stencil that mirrors every pixel's bit 15.
static void glb_set_mask_bits(int set, int check) {
  GlState &s = g_gl;
  // Reduced to 0 or 1 so that the comparison below sees a real change: 2 after 1 is none.
  set = set ? 1 : 0;
  check = check ? 1 : 0;
  if (check != s.mask_check && s.raster_ok && gl_make_current()) {
    gl_flush_batches();
    if (check && !s.stencil_valid) {
      // Pending CPU writes go first; otherwise the rebuilt stencil would miss the mask bits of
      // those pixels.
      gl_flush_cpu_upload();
      gl_rebuild_stencil();
    }
  }
  s.mask_set = set;
  // Assigned only after the flush, so the earlier batch is still drawn with the old check.
  s.mask_check = check;
  sw_set_mask_bits(set, check);
}
static void glb_set_texture_window(u32 word) {
  hw_texture_window(word, g_gl.tw);
  sw_set_texture_window(word);
}
static void glb_set_color_modulation(int r, int g, int b, int raw) {
  hw_set_color_modulation(g_gl, r, g, b, raw);
  sw_set_color_modulation(r, g, b, raw);
}
static void glb_set_precise_triangle(int enabled, int x0, int y0, int x1, int y1, int x2, int y2) {
  hw_set_precise_triangle(g_gl, enabled, x0, y0, x1, y1, x2, y2);
  sw_set_precise_triangle(enabled, x0, y0, x1, y1, x2, y2);
}
static void glb_set_perspective_triangle(int enabled, float w0, float w1, float w2) {
  hw_set_perspective_triangle(g_gl, enabled, w0, w1, w2);
  sw_set_perspective_triangle(enabled, w0, w1, w2);
}
static void glb_set_draw_area(int left, int top, int right, int bottom) {
  GlState &s = g_gl;
  // Batched primitives belong to the old area, and the scissor is taken from these fields when
  // they are drawn, so they must be drawn before the fields change.
  if (s.raster_ok && gl_make_current()) gl_flush_batches();
  // Clamped to the 1024 by 512 surface, so the scissor cannot reach outside it: a right edge of
  // 1100 becomes 1023.
  s.area_x1 = std::clamp(left, 0, 1023);
  s.area_y1 = std::clamp(top, 0, 511);
  s.area_x2 = std::clamp(right, 0, 1023);
  s.area_y2 = std::clamp(bottom, 0, 511);
  // Gets the unclamped values. The backend table answers area queries through `sw_get_draw_area`,
  // so this call is also what keeps those answers current.
  sw_set_draw_area(left, top, right, bottom);
}
static void glb_set_draw_offset(int x, int y) {
  // Flushed for the same reason as a change of area; the offset itself is handed to the software
  // renderer and not kept here.
  if (g_gl.raster_ok && gl_make_current()) gl_flush_batches();
  sw_set_draw_offset(x, y);
}

}  // extern "C"

// gpu_gl_renderer_draw.cpp and gpu_gl_renderer_vram.cpp
extern "C" {
// Signatures and C linkage must match the definitions, since the linker does not compare
// parameters of C functions.
void glb_fill_rect(int x, int y, int w, int h, u16 colour);
void glb_copy_rect(int src_x, int src_y, int dst_x, int dst_y, int w, int h);
void glb_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, u16 colour);
void glb_draw_gouraud_triangle(int x0, int y0, u32 c0, int x1, int y1, u32 c1, int x2, int y2, u32 c2);
void glb_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1, int x2, int y2, int u2,
                                int v2, u16 clut_x, u16 clut_y, u16 texpage);
void glb_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, u32 c0, int x1, int y1, int u1, int v1, u32 c1,
                                       int x2, int y2, int u2, int v2, u32 c2, u16 clut_x, u16 clut_y, u16 texpage,
                                       int raw);
void glb_draw_flat_rect(int x, int y, int w, int h, u16 colour);
void glb_draw_textured_rect(int x, int y, int w, int h, int u, int v, u16 clut_x, u16 clut_y, u16 texpage);
void glb_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1, u16 clut_x, u16 clut_y,
                                   u16 texpage);
void glb_draw_line(int x0, int y0, int x1, int y1, u32 colour);
void glb_draw_shaded_line(int x0, int y0, u32 c0, int x1, int y1, u32 c1);
// Has the same signature as the hires call after it. The backend table is filled by position, so
// swapping two such entries would compile without complaint and call the wrong one.
int glb_render_display(u32 *dst, int stride_bytes, int capacity, int x, int y, int w, int h);
int glb_render_display_hires(u32 *dst, int stride_bytes, int capacity, int x, int y, int w, int h);
void glb_vram_write(int x, int y, u16 value);
u16 glb_vram_read(int x, int y);
void glb_vram_transfer_in(int x, int y, int w, int h, const u16 *src);
void glb_vram_transfer_out(int x, int y, int w, int h, u16 *dst);
void glb_wide_configure(int width, int margin);
void glb_wide_set_view(int enabled, int shift, int pad_left, int pad_right);
void glb_wide_set_target(int fx);
void glb_wide_disable_target(void);
void glb_wide_clear(int fx, int y, int h, u16 colour);
void glb_wide_clear_margins(int fx, int y, int h, u16 colour, int flags);
int glb_render_wide_display(u32 *dst, int stride_bytes, int fx, int y, int h);
int glb_wide_dump_full(u32 *dst, int capacity, int *w_out, int *h_out, int fx);
}

namespace {
// Widened surfaces are not drawn by this backend: their slots stay empty.
const GpuRenderBackend GL_BACKEND = {
    "opengl",
    glb_init,
    glb_set_scale,
    glb_scale,
    glb_set_texture_filter,
    glb_texture_filter,
    glb_set_semi_transparency,
    glb_set_mask_bits,
    glb_set_texture_window,
    glb_set_color_modulation,
    glb_set_dither,
    glb_set_precise_triangle,
    glb_set_perspective_triangle,
    glb_fill_rect,
    glb_copy_rect,
    glb_draw_flat_triangle,
    glb_draw_gouraud_triangle,
    glb_draw_textured_triangle,
    glb_draw_shaded_textured_triangle,
    glb_draw_flat_rect,
    glb_draw_textured_rect,
    glb_draw_textured_rect_scaled,
    glb_draw_line,
    glb_draw_shaded_line,
    glb_render_display,
    glb_render_display_hires,
    glb_vram_write,
    glb_vram_read,
    glb_vram_transfer_in,
    glb_vram_transfer_out,
    glb_set_draw_area,
    sw_get_draw_area,
    glb_set_draw_offset,
    glb_wide_configure,
    glb_wide_set_view,
    glb_wide_set_target,
    glb_wide_disable_target,
    glb_wide_clear,
    glb_wide_clear_margins,
    glb_render_wide_display,
    glb_wide_dump_full,
};
}  // namespace

// The table is constant and lives as long as the program, so it can be fetched before a context
// exists and the pointer need not be freed.
extern "C" const GpuRenderBackend *gl_backend_get(void) {
  return &GL_BACKEND;
}

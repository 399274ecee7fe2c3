// Shared state of the OpenGL backend (its source files only).
#ifndef MORV_GPU_RENDERERS_GPU_GL_RENDERER_INTERNAL_H
#define MORV_GPU_RENDERERS_GPU_GL_RENDERER_INTERNAL_H

#include <string>
#include <vector>

#include "config/host_options.h"
#include "core/psx_frame_blend.h"
#include "gpu/render_pass.h"
#include "gpu/renderers/gpu_gl_loader.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "gpu/renderers/gpu_hw_common.h"
#include "gpu/renderers/gpu_hw_depth24.h"

using GlRect = HwRect;

// A factor a little below one half: halving two 5-bit values and rounding
// to 5 bits gives the truncated half the console computes.
constexpr float GL_BLEND_HALF = 126.5f / 255.0f;

enum { GL_COH_RING = 65536 };

enum { GL_FLAT_FLOATS = 7, GL_TEX_FLOATS = 20, GL_BATCH_MAX = 8190, GL_UPLOAD_RECTS = 16 };

struct GlProgram {
  GLuint id = 0;
  GLint u_shift = -1, u_xoff = -1, u_xhalf = -1, u_xscale = -1, u_xcenter = -1;
};

// The flash guard's passes: the picture shown last (two textures in turn,
// at the surface's scale), the sums target and the step asked for the next
// present (-1 none).
struct GlGuard {
  GLuint ease = 0, sum = 0, fbo = 0, sum_tex = 0;
  GLuint tex[2] = {};
  int tw[2] = {}, th[2] = {};
  int sum_w = 0, sum_h = 0;
  int cur = 0, valid = 0, hist_scale = 0, k = -1;
  bool shown_eased = false, failed = false;
  int shown_w = 0, shown_h = 0;
  std::vector<unsigned> sums;
};

// Native-wide surfaces: per frame buffer (keyed by its VRAM x) a surface
// wider than VRAM allows that every drawn batch reaches as well.
enum { GL_WIDE_SLOTS = 4 };
struct GlWideSlot {
  GLuint tex = 0, rb = 0, fbo = 0;
  int base = -1;  // VRAM x of its frame buffer; -1 free
};
struct GlWideState : HwWide {
  GlWideSlot slot[GL_WIDE_SLOTS];
  bool refused_told = false;  // the size refusal was printed for this width
};

// High-resolution window: the VRAM surface stays at 1x and up to four
// tiles, each of VRAM columns [x0, x1) over all 512 rows at the output
// scale, hold the displayed area; every VRAM write reaches them too.
enum { GL_HIW_TILES = 4 };
struct GlHiwTile {
  int x0 = 0, x1 = 0;  // multiples of 64
  GLuint tex = 0, rb = 0, fbo = 0;
};
// A flushed batch drawn again into the tiles (and the wide surface that
// was current) at the next drain.
struct GlHiwCmd {
  int kind;  // 1 textured, 2 untextured
  int semi;  // textured: the semi key; untextured: the semi value (-1 opaque)
  int mask_set, mask_check, filter;
  GLuint tex, palette;  // textured: units 0 and 1
  int twin[4];
  int x1, y1, x2, y2;  // drawing area, inclusive
  size_t first;        // into the vertex store, in floats
  int count;
  int wide;  // wide slot + 1, 0 none
  float wide_xoff, wide_xscale, wide_xcenter;  // the wide draw's stretch (xscale 0: none)
  int wide_y1, wide_y2, pad_left, pad_right;
};
// A VRAM-shaped surface holding columns [x0, x0 + cols) at `scale`.
struct GlSurfaceView {
  GLuint tex, fbo;
  int x0, cols, scale;
};
struct GlHiwState {
  GlHiwTile t[GL_HIW_TILES];
  int n = 0;
  std::vector<GlHiwCmd> q;
  std::vector<float> v;
  unsigned long long cmds = 0, flushes = 0, grows = 0;
  bool alloc_told = false, fit_told = false, scratch_told = false;
  int last_x0 = 0, last_x1 = 0;  // the tile last asked for
  GLuint scratch_tex = 0, scratch_fbo = 0;  // the high-resolution copy scratch
  int scratch_w = 0, scratch_h = 0;
};

// A saved VRAM rectangle: the scaled surface's colour and stencil, and the
// integer copy.
struct GlPassImage {
  GLuint hr_tex = 0, hr_rb = 0, hr_fbo = 0, raw_tex = 0, raw_fbo = 0;
  int w = 0, h = 0, scale = 0;
};

enum { GL_PASS_PICTURES = 17 };

// The pictures of one plan of render passes: picture 0 is the guest's own,
// the others come in ascending display phase (16.16 of the plan period).
// Once promoted it is presented from `base` (ticks) over `duration` (the
// plan period's ticks).
struct GlPassGeneration {
  bool valid = false, promoted = false;
  int x = 0, y = 0, w = 0, h = 0, img_w = 0, img_h = 0, period = 1, count = 0;
  double base = 0, duration = 0;
  u32 phase[GL_PASS_PICTURES] = {};
  GLuint tex[GL_PASS_PICTURES] = {};
  int alloc_n = 0, alloc_w = 0, alloc_h = 0;
};

// The coherence and present bookkeeping a pass's end puts back.
struct GlPassBook {
  GlRect pack_dirty, cpu_dirty;
  bool gpu_dirty = false, stencil_valid = true;
  unsigned long long present_dirty[32] = {};
  int force_present = 0, last_path = -1, last_x = 0, last_y = 0, last_w = 0, last_h = 0;
};

struct GlState : HwDrawState {
  GlHostContext host{};
  // Kept across contexts: the swap interval; the native-wide fast path
  // (batches inside the 4:3 frame are not drawn into the wide surface, its
  // centre is copied from the scaled surface when read); the debugging
  // ablation of the native-wide path (0 none, 1 nothing routed into wide
  // surfaces and no wide clears, 2 wide draws prepared but not drawn, 3 the
  // wide frame buffer left unbound so wide draws land on the scaled surface).
  int swap_interval = 0;
  bool wide_fast = true;
  int ws_ablate = 0;
  bool raster_ok = false;
  // Dual raster: the software rasteriser draws everything into the CPU
  // copy too, which stays authoritative; the GPU copy only presents.
  bool dual = false;
  u16 *vram = nullptr;  // the CPU copy
  // `scale`: the VRAM surface's; `out_scale`: the displayed picture's, of
  // wide surfaces and tiles (the same unless `hiw`, when scale is 1).
  int req_scale = 1, scale = 1, out_scale = 1;
  bool hiw = false;
  GlHiwState hq;
  int max_dim = 0;
  unsigned long long vram_budget = 0;  // bytes, 0: none
  int scale_reason = 0;                // bit 0 texture limit, 1 memory budget, 2 ceiling
  int scale_retries = 0;

  GLuint raw_tex = 0, raw_fbo = 0;           // R16UI native integer copy
  GLuint hr_tex = 0, hr_fbo = 0, hr_rb = 0;  // RGB5_A1 scaled surface with depth-stencil
  GLuint up_tex = 0;                         // RGB5_A1 native staging of CPU writes
  GLuint scratch_tex = 0, scratch_fbo = 0;   // copy and stencil scratch, 1024S x 512S
  GLuint vao[3] = {}, vbo[3] = {};           // flat, textured, blit

  GlProgram geo, tex, blit, blit_hi, pack, stencil;
  GLint tex_u_vram = -1, tex_u_palette = -1, tex_u_twin = -1, tex_u_semipass = -1, tex_u_semimode = -1,
        tex_u_maskset = -1, tex_u_filter = -1, tex_u_filter_shift = -1, tex_u_scale = -1, geo_u_quarter = -1,
        geo_u_scale = -1;
  GLint blit_u_src = -1, blit_u_div = -1, blit_u_off = -1, blit_u_stp = -1, blit_u_maskset = -1;
  GLint bh_u_src = -1, bh_u_div = -1, bh_u_off = -1, bh_u_stp = -1, bh_u_maskset = -1;
  GLint pack_u_hr = -1, pack_u_scale = -1, stencil_u_src = -1, stencil_u_off = -1;

  int dither = 0;  // the next primitives' 24-bit colours are dithered to 15 bits

  // Batches: at most one holds vertices.
  float fb[GL_BATCH_MAX * GL_FLAT_FLOATS];
  int fb_n = 0;
  GLenum fb_mode = GL_TRIANGLES;
  int fb_semi = -1, fb_mask = 0;
  // The backdrop stretch of the batch's wide draw: factor (0 none) and centre.
  float fb_xscale = 0, fb_xcenter = 0, tb_xscale = 0, tb_xcenter = 0;
  float tb[GL_BATCH_MAX * GL_TEX_FLOATS];
  int tb_n = 0;
  int tb_semi = -1, tb_mask = 0, tb_filter = 0, tb_twin[4] = {};
  bool tb_alone = false;  // an unbatchable primitive: drawn on its own
  GLuint tb_bank = 0;
  bool tb_live_clut = false;

  // Texture banks: one R16UI texture per bank index, made on first selection.
  GlBankPixels bank_source = nullptr;
  GLuint bank_tex[65536] = {};
  GLuint selected_bank = 0;
  bool selected_live_clut = false;

  // Coherence.
  GlRect pack_dirty, cpu_dirty;
  bool gpu_dirty = false;
  bool stencil_valid = true;
  GlRect up_rects[GL_UPLOAD_RECTS];
  int up_n = 0;
  // 24-bit display: movie frames in the scan-out band are not uploaded.
  HwDepth24 d24;

  // Presentation.
  GlProgram present;
  GLint pr_u_tex = -1, pr_u_uv_rect = -1, pr_u_tex_size = -1, pr_u_sharp_scale = -1, pr_u_sharp = -1, pr_u_gamma = -1,
        pr_u_scanline = -1, pr_u_scanline_strength = -1, pr_u_scanline_lines = -1, pr_u_scanline_scale = -1;
  unsigned long long present_dirty[32] = {};  // bit x/16 of row y/16: the 16 x 16 tile changed
  int force_present = 0;
  int last_path = -1, last_x = 0, last_y = 0, last_w = 0, last_h = 0;
  int aspect_num = 4, aspect_den = 3;
  int scanline_on = 0;
  float scanline_strength = 0.5f, gamma = 1.0f;
  GLuint bezel_tex = 0;
  int fmv_filter = 0;  // smoothed CPU frames: 0 nearest, 1 bilinear, 2 sharp bilinear, 3 bicubic
  // The held picture (kind 0 none, 1 a copy of the window, stored bottom
  // up, 2 a surface rectangle, top down) shown again while paused.
  GLuint hold_tex = 0, hold_fbo = 0;
  int hold_kind = 0, hold_tw = 0, hold_th = 0, hold_scale = 1;
  bool hold_force_4_3 = false, hold_linear = false;
  GLuint cpu_tex = 0;  // the last CPU frame presented
  int cpu_w = 0, cpu_h = 0;
  GlGuard guard;
  // Temporal blending.
  GlProgram interp;
  GLint in_u_uv_rect = -1, in_u_prev = -1, in_u_curr = -1, in_u_alpha = -1, in_u_blend_mode = -1, in_u_gamma = -1,
        in_u_scanline = -1, in_u_scanline_strength = -1, in_u_scanline_lines = -1, in_u_scanline_scale = -1;
  int interp_enabled = 0, interp_suspended = 0, interp_source = 0, interp_blend_mode = 0, interp_hold = 0;
  double interp_host_hz = 0, interp_target_hz = 0, interp_source_hz = 0;
  GLuint interp_tex[3] = {}, interp_fbo = 0;
  int interp_cur = 0, interp_prev = 0, interp_valid = 0;
  int interp_w = 0, interp_h = 0, interp_src_w = 0, interp_src_h = 0, interp_path = -1;
  int interp_force_4_3 = 0, interp_linear = 0, interp_origin_x = -1, interp_origin_y = -1;
  double interp_phase_lo = 0, interp_phase_hi = 1;
  FrameInterpolationSchedule interp_schedule{};
  FrameFlipTracker interp_flip{0, 1, 0};
  unsigned long long interp_captures = 0, interp_duplicates = 0, interp_swaps = 0;
  // Cadence line (PSX_GL_INTERP_DIAG): on, and the clock and counts it started from.
  int interp_diag = 0;
  unsigned long long interp_diag_ticks = 0, interp_diag_captures = 0, interp_diag_swaps = 0;

  // Render passes.
  int pass_refuse = -1;  // -1: PSX_RENDER_PASS_REFUSE not read yet
  bool pass_active = false;
  int pass_x = 0, pass_y = 0, pass_w = 0, pass_h = 0;
  RenderPassJournal pj_cpu{};
  GlPassImage pj[RENDER_PASS_JOURNAL_ENTRIES];
  std::vector<u16> pj_read;  // integer copy read-outs at their VRAM places
  GlPassImage pb;            // the pass rectangle before the pass
  std::vector<u16> pb_cpu;
  GlPassBook pb_book;
  bool pb_valid = false;  // pb still holds what the rectangle holds
  int pb_x = 0, pb_y = 0;
  GlPassGeneration pgen[2];
  int pgen_cur = 0;  // the other one is being built
  GLuint pass_fbo = 0;
  unsigned long long pj_total = 0, pass_leaks = 0, pb_reused = 0, pass_allocs = 0, pass_allocs_begin = 0;
  // Verification (PSX_RENDER_PASS_VERIFY): the rectangle read at begin.
  int pass_verify = -1;  // -1: not read yet
  bool pv_ok = true;
  std::vector<u8> pv_scaled;
  std::vector<u16> pv_raw;
  // Planning: the pass cost for one capture size and the time spent since
  // the last plan (ticks of the blending clock).
  int pass_budget_pct = -1;  // -1: PSX_RENDER_PASS_BUDGET not read yet
  RenderPassCost pass_cost{};
  int pass_cost_w = 0, pass_cost_h = 0;
  double idle_accum = 0, idle_last = 0, pass_ticks_accum = 0, pass_ticks_last = 0;
  double present_accum = 0, present_last = 0, present_cost_ema = 0;
  int intervals_since_plan = 0;
  bool pgen_promote = false;  // the building generation is presented from the next source interval
  unsigned long long pgen_promotions = 0, pgen_presents = 0, pgen_blends = 0, pgen_expired = 0, pgen_unmatched = 0,
                     pgen_early = 0, pgen_late = 0, pass_cost_rewarms = 0;
  std::string pdump_dir;  // generations left to dump as PNG pictures there
  int pdump_left = 0;
  unsigned long long pdump_serial = 0;

  GlCoherenceEvent coh_ring[GL_COH_RING];
  unsigned long long coh_seq = 0;

  GlPresentEvent pres_ring[4096];
  unsigned long long pres_seq = 0, pres_skipped = 0;
  // PSX_GL_PRESENT_PROBE begins with "1" (read when the context is set up):
  // records carry window and surface pixels and the GL error.
  bool pres_probe = false;

  GlWideState wide;

  GlRendererCounters counters{};
  unsigned long long batch_flushes = 0, batch_breaks[7] = {};
  // Primitives the card drew since the last present, and the textured ones.
  unsigned long long scene_prims = 0, scene_prims_tex = 0;
  GlUploadDiag upload_diag{};
  int perf_diag = -1;  // -1: PSX_RUNTIME_PERF_DIAG not read yet
};
extern GlState g_gl;

// gpu_gl_renderer.cpp
bool gl_make_current();
void gl_draw_arrays(GLenum mode, int first, int count);
void gl_bind_surface(bool area_scissor);
void gl_reset_draw_state();
// After a textured draw: no vertex buffer, no texture on units 1 and 0
// (unit 0 active), then the default draw state.
void gl_end_textured_draw();
void gl_apply_psx_blend(int mode);
void gl_stencil_for(int mask_set, int mask_check);
GLuint gl_make_texture(GLint internal, int w, int h, GLenum format, GLenum type);
bool gl_make_fbo(GLuint *fbo, GLuint tex, GLuint rb);
// The sampling shifts and dither scale of the drawing programs for a
// target at `scale`.
void gl_program_scale(int scale);
extern "C" int glb_render_display_hires(u32 *dst, int stride_bytes, int capacity, int x, int y, int w, int h);
// gpu_gl_renderer_diag.cpp
void gl_coh_record(int kind, int x1, int y1, int x2, int y2);
// PSX_RUNTIME_PERF_DIAG is set (not "0"): uploads are timed.
bool gl_perf_diag();
unsigned long long gl_now_ns();
// gpu_gl_renderer_scale.cpp
struct GlScaleChoice {
  int scale, reason;
  int out_scale = 0;  // set by gl_scale_resolve
  bool hiw = false;
};
// The card's surface limit lowered to `lowered` when that is positive.
int gl_scale_limit(int card_limit, int lowered);
// Bytes of a budget in megabytes (0: no budget).
unsigned long long gl_scale_budget(unsigned megabytes);
GlScaleChoice gl_scale_choose(int requested, int limit, unsigned long long budget);
int gl_scale_highest(int limit, unsigned long long budget);
void gl_scale_log(int requested, const GlScaleChoice &c, int limit, unsigned long long budget);
// The largest scale of at most the request (capped at 32) whose displayed
// area and 512 rows fit the limit and whose tile cost (1.25 MiB per n²) the
// budget; 0 when none above 1.
int gl_scale_windowed(int requested, int limit, unsigned long long budget);
// The surface and output scales: the high-resolution window when it goes
// further than the full surface (`hires_window` 0 forbids it, 1 forces it,
// PsxHostOptions::gl_hires_window), logged either way.
GlScaleChoice gl_scale_resolve(int requested, int limit, unsigned long long budget, int hires_window);
// gpu_gl_renderer_pass.cpp
// While a pass is open: whether an operation may write the rectangle (it
// wraps at the VRAM edges); outside the pass rectangle it is journaled
// first, else refused. A refused transfer (`cpu_written`: the CPU copy
// already holds it) is taken back out of the CPU copy.
bool gl_pass_allows(const char *op, int x, int y, int w, int h, bool cpu_written);
void gl_pass_release();
// gpu_gl_renderer_banks.cpp
void gl_banks_release();
// gpu_gl_renderer_present.cpp
// Marks the present-dirty tiles a changed VRAM rectangle (inclusive) touches.
void gl_present_dirty_mark(int x1, int y1, int x2, int y2);
void gl_present_reset();
// The box of the display aspect (4:3 with force_4_3) in a W x H window.
struct GlBox {
  int x, y, w, h;  // from the window's top-left
};
GlBox gl_present_box(int W, int H, bool force_4_3);
bool gl_window_size(int *W, int *H);
void gl_present_clear_window();
void gl_present_scanlines(GLint on, GLint strength, GLint lines_loc, GLint scale_loc, int lines, int src_h, int out_h);
void gl_present_record(int path, int sx, int sy, int sw, int sh, const GlBox &b);
void gl_present_swap();
// A rectangle (x, y, w, h in native units) of a texture tex_w x tex_h
// native units stored at `scale` pixels per unit. `top_down`: row 0 is the
// top (a VRAM-shaped surface), else the bottom (a copy of the window);
// `post`: scanlines and gamma; `vram5`: 5-bit channels, widened as the
// channel shift says.
struct GlQuadSource {
  GLuint tex;
  int tex_w, tex_h, x, y, w, h, scale;
  bool top_down, post, vram5;
};
// Draws it into the box of the window's frame buffer (H: window height).
void gl_present_target_quad(const GlQuadSource &q, bool linear, const GlBox &b, int H);
// gpu_gl_renderer_guard.cpp
// Whether the next present of the display area takes the flash guard's step.
bool gl_guard_armed();
// The step taken: the area of the surface eased into the guard's texture,
// the quad to present from it.
GlQuadSource gl_guard_pass(const GlSurfaceView &v, int x, int y, int w, int h);
// Its programs, textures and frame buffer (the context current).
void gl_guard_release();
// gpu_gl_renderer_user_shader.cpp
// With a user shader: its program bound for the quad with its sizes, and
// the location of its source rectangle, false without one; whether it
// samples linearly; its release (the context current).
bool gl_user_shader_bind(const GlQuadSource &q, const GlBox &b, GLint *uv_rect_loc);
bool gl_user_shader_linear();
void gl_user_shader_release();
// gpu_gl_renderer_hold.cpp
// The held picture: a copy of the whole window, or of a surface rectangle
// (VRAM-shaped, at the output scale) with its box and filter.
void gl_hold_capture_drawable();
void gl_hold_capture_native_fbo(const GlSurfaceView &v, int x, int y, int w, int h, bool force_4_3, bool linear);
void gl_hold_drop();
void gl_hold_release();
// gpu_gl_renderer_bezel.cpp
void gl_bezel_release();
// Clears the window around a box that does not fill it and draws the bezel there.
void gl_present_backdrop(int W, int H, const GlBox &b);
// gpu_gl_renderer_present_cpu.cpp
void gl_present_cpu_release();
// gpu_gl_renderer_pass_plan.cpp
// A new guest picture was captured: the building generation of its
// rectangle and size is presented from the next source interval, any other
// is dropped.
void gl_pass_on_capture();
// A source interval of `length` ticks begins at `start`.
void gl_pass_on_interval(double start, double length);
// The presented generation's pictures for present time t; false when it
// has none for t (none presented, expired or another capture).
bool gl_pass_gen_present(double t);
// Both generations emptied.
void gl_pass_gens_reset();
// gpu_gl_renderer_interp.cpp
bool gl_interp_active();
// The clock that paces blended presents, and its ticks per second.
unsigned long long gl_clock_ticks();
unsigned long long gl_clock_rate();
// One blended present of two pictures (factor alpha; change-adaptive with
// `adaptive`) in the capture's box; its cost feeds the pass planner.
void gl_interp_present_textures(GLuint prev, GLuint curr, bool adaptive, float alpha);
// Offers the picture of the surface rectangle (VRAM pixels) to blending;
// true when it took over the present (captured or a duplicate) and
// presented the guest frame's blended pictures.
// `v` is the surface showing it (the scaled surface or a tile, path 0, or a
// native-wide one, path 1).
bool gl_interp_present(const GlSurfaceView &v, int path, int x, int y, int w, int h, bool linear, bool force_4_3, bool drawn);
void gl_interp_reset_history();
void gl_interp_release();
// gpu_gl_renderer_shaders.cpp
bool gl_build_programs();
// A linked program of one output; 0 when it does not compile or link.
GLuint gl_build_program(const char *vs, const char *fs);
// A fragment stage over the present's vertex stage (its v_uv from u_uv_rect).
GLuint gl_build_present_program(const char *fs);
// gpu_gl_renderer_overlay.cpp
// A composition is set for the next present (it is never skipped then).
bool gl_overlay_pending();
// Draws the composition's images over the window and reads the window back.
void gl_overlay_compose();
void gl_overlay_release();
// The stored swap interval to the current context.
void gl_apply_swap_interval();
// gpu_gl_renderer_depth24.cpp
// After a CPU write: follows the display into and out of 24-bit mode.
void gl_d24_upload_policy();
// True when a transfer is a movie frame whose upload is skipped.
bool gl_d24_skip_transfer(int x, int y, int w, int h);
// Before a read-back: queues the skipped pixels when the read-back would
// otherwise bring the GPU's stale copy of them into the CPU copy.
void gl_d24_before_readback();
// gpu_gl_renderer_wide.cpp
void gl_wide_free_all();
// Binds the current native-wide surface for drawing `p`'s vertices once
// more, shifted, clipped only by the view's insets and the drawing area's
// rows; blending and stencil are left off. False when there is none, or
// when the batch's n vertices (x every `stride` floats from v) lie inside
// the 4:3 frame in centre-copy mode.
// A stretched batch (xscale non-zero, about xcenter; negative: its edges
// only) is always drawn.
bool gl_wide_target_begin(const GlProgram &p, const float *v, int stride, int n, float xscale, float xcenter);
void gl_wide_target_end(const GlProgram &p);
// gpu_gl_renderer_hiw.cpp
// The tile covering VRAM columns [x0, x1), made or merged when needed; null
// when the mode is off or none can be had.
const GlHiwTile *gl_hiw_ensure(int x0, int x1);
// A new tile of [x0, x1) taking over the tiles of the bits of `replace`.
const GlHiwTile *gl_hiw_alloc_tile(int x0, int x1, unsigned replace);
// Queues a flushed batch (kind 1 textured, 2 untextured, its key from the
// batch) for the tiles and the current wide surface; 1 when the wide
// surface's draw goes with it, stretched by a non-zero xscale about
// xcenter.
int gl_hiw_enqueue(int kind, const float *v, int count, int floats, float xscale, float xcenter);
void gl_hiw_flush_queue();
// Binds a tile for a blit from `tex` with the tile blit program.
void gl_hiw_blit_begin(const GlHiwTile &t, GLuint tex, int src_div, int off_x, int off_y, int mask_set);
// Clears rows y .. y + h - 1 of columns [x, x + w) in every tile to a fill colour.
void gl_hiw_clear_rect(int x, int y, int w, int h, u16 colour);
// Uploaded rectangles (already in the staging texture) into the tiles.
void gl_hiw_upload(const GlRect *rects, int n);
// The pieces of a copy into the tiles; the scratch holds the 1x source of
// piece p at (p.j, p.i).
void gl_hiw_copy(int sx, int sy, int dx, int dy, const HwCopyPiece *pieces, int n);
// Every tile's stencil from its alpha.
void gl_hiw_rebuild_stencil();
// Stencil bit 0 of the bound target (viewport and scissor set) from the
// alpha in the copy scratch, which holds the target from (off_x, off_y) on.
void gl_stencil_from_scratch(int off_x, int off_y);
void gl_hiw_release();
// What shows VRAM columns [x, x + w): the covering tile (made when needed),
// else the scaled surface.
GlSurfaceView gl_hiw_view(int x, int w);
// The surface of frame buffer fx with the 4:3 centre copied in: its
// frame buffer and texture; false when it has none.
bool gl_wide_surface(int fx, GLuint *fbo, GLuint *tex);
// gpu_gl_renderer_draw.cpp
// Draws n vertices of the bound textured batch with its passes; `track`
// clears the stencil-valid flag where the passes leave it inexact.
void gl_tex_draw_passes(int n, int key, int mask_set, int mask_check, bool track);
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

/* The OpenGL 3.3 core backend: draws the GPU's primitives on the graphics
   card at an internal scale, while the GPU's VRAM array stays the CPU copy
   that guest reads, transfers out, save states and presenters use. The host
   lends it a context through GlHostContext; until one is set up every
   operation draws with the software rasteriser alone. Main thread only. */
#ifndef MORV_GPU_RENDERERS_GPU_GL_RENDERER_H
#define MORV_GPU_RENDERERS_GPU_GL_RENDERER_H

#include "gpu/gpu_overlay.h"
#include "gpu/gpu_render.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The host's OpenGL 3.3 core context. `make_current` (may be NULL when the
   context never changes) makes it current and returns 0; `get_proc_address`
   looks up an entry point. A context on a window also gives its size in
   pixels and swaps its buffers (both NULL when nothing is presented). */
typedef struct GlHostContext {
  void *user;
  void *(*get_proc_address)(void *user, const char *name);
  int (*make_current)(void *user);
  void (*drawable_size)(void *user, int *width, int *height);
  void (*swap)(void *user);
  /* The clock that paces blended presents: ticks, their rate and a sleep
     (all NULL/0: the system's monotonic clock). */
  unsigned long long (*ticks)(void *user);
  unsigned long long ticks_per_second;
  void (*sleep_ms)(void *user, unsigned ms);
  /* Sets the window's swap interval (negative: adaptive): 0 when the driver
     took it (NULL: the window keeps its own). */
  int (*swap_interval)(void *user, int interval);
} GlHostContext;

/* The swap interval presents use (0 no vsync, 1 vsync, negative adaptive),
   kept for later contexts and applied to the current one; an adaptive
   interval the driver refuses becomes 1. */
void gl_renderer_set_swap_interval(int interval);

/* The OpenGL instance of the backend table ("opengl"). */
const GpuRenderBackend *gl_backend_get(void);

/* Loads the entry points, builds the programs and sizes the surfaces at the
   requested scale (lower when the GPU refuses); the whole CPU copy is then
   queued for upload. 1 when the GPU draws from now on, 0 when the software
   rasteriser keeps drawing. The context must stay alive until shutdown. */
int gl_renderer_init_context(const GlHostContext *host);
/* Reads back what the GPU drew and releases every GL object. */
void gl_renderer_shutdown(void);
/* 1 while the GPU draws (a context is set up). */
int gl_renderer_active(void);

/* Makes the CPU copy current: pending draws, uploads and packs are done and
   whatever the GPU drew since the last read-back is read back. */
void gl_renderer_sync_cpu(void);
/* Dual raster (netplay): the software rasteriser also draws every
   primitive, fill and copy into the CPU copy, which stays authoritative;
   the GPU draws the same only for presentation and is never read back.
   Texture banks and render passes are unavailable meanwhile. Switching on
   first reads back what the GPU drew; switching off uploads the CPU copy. */
void gl_renderer_set_cpu_auth_dual(int on);
int gl_renderer_cpu_auth_dual(void);
/* Draws the pending batches and uploads the pending CPU writes. */
void gl_renderer_flush_cpu_uploads(void);
/* After the CPU copy was replaced whole (a state load): uploads all of it;
   in a 24-bit display movie frames stay out from the next write on. */
void gl_renderer_restage_vram_after_savestate(void);

/* Replacement texture banks of mods. A bank is a VRAM-shaped image of raw
   16-bit words (at most 1024 x 512, texture pages and CLUTs at their VRAM
   places) that the textured primitives drawn while it is selected read
   instead of VRAM; with the live CLUT its texels are palette indices whose
   colours come from the CLUT in VRAM. The source hands out a bank's words,
   width and height (1), or 0 when the bank has none; they are uploaded on
   the bank's first selection. */
typedef int (*GlBankPixels)(u16 bank, const u16 **pixels, int *width, int *height);
void gl_renderer_set_bank_source(GlBankPixels source);
/* 1 while the GPU draws. */
int gl_renderer_texture_banks_supported(void);
/* Bank 0 deselects (1, also without the GPU). Another bank: 1 when it is
   selected, 0 without the GPU or pixels (the selection stays as it was). */
int gl_renderer_select_texture_bank(u16 bank);
int gl_renderer_select_texture_bank_live_clut(u16 bank);
/* Forgets the textures made of the banks (their words changed or are gone)
   and deselects; they are made again on their next selection. */
void gl_renderer_drop_texture_banks(void);

/* Presents the display area (x, y, w, h of VRAM) straight from the scaled
   surface into the window, fitted to the display aspect (4:3 with
   force_4_3), nearest or (smooth) linear, scaled down by area averaging
   when the surface is much larger than the window; then swaps. A present
   of the same area with nothing drawn into it since is skipped. */
void gl_renderer_present_vram(int x, int y, int w, int h, int smooth, int force_4_3);
/* The flash guard on the card, its verdict the caller's: the sample
   averages (blue, green, red, 0..255 over every fourth pixel of every
   second row) of the display area as the surface holds it now into `avg`;
   0 without the GPU raster. */
int gl_renderer_guard_measure(int x, int y, int w, int h, int avg[3]);
/* The next present_vram (not blended by the frame interpolation) shows the
   area eased: each colour byte a k/256 step from the picture the guard
   showed last towards the surface's (k 1..255), or as it is (0), and keeps
   what it shows as the next step's start; -1 (the default after each
   present) takes no step. */
void gl_renderer_guard_step(int k);
/* The sample averages of the picture the last step showed; 0 when it was
   not eased. */
int gl_renderer_guard_shown(int avg[3]);
/* The next step starts from the surface again. */
void gl_renderer_guard_reset(void);
/* A frame built on the CPU (0xAARRGGBB words, w x h, rows top first)
   into the box (4:3 with force_4_3), nearest, or with `smooth` through the
   movie filter below; then swaps. Frames of 1 to 191 lines keep the line size of 240-line ones;
   with 1 <= visible_w < w only the left visible_w columns are shown, at
   their share of the box width. */
void gl_renderer_present(const u32 *pixels, int w, int h, int smooth, int force_4_3, int visible_w);
/* The filter of smoothed CPU frames: 0 nearest, 1 bilinear, 2 sharp
   bilinear, 3 bicubic (anything else is ignored). */
void gl_renderer_set_fmv_filter(int filter);
/* The bezel: RGBA8 artwork (rows top first) stretched over the window
   behind VRAM and blended presents whose box does not fill it. Replaces
   the one held; without pixels or size it only clears (1). 0 without the
   GPU raster or when the card refuses it. */
int gl_renderer_set_bezel(const u8 *rgba, int w, int h);
/* A presentation shader: GLSL 330 defining vec4 shade(sampler2D source,
   vec2 uv, vec2 source_size, vec2 output_size) (the texture coordinate,
   the console's picture in its own pixels, the window box in pixels),
   sampled `linear`ly or not; it replaces the present's own filtering, scanlines and gamma. Null
   or empty removes it (1). 0 without the GPU raster or when it does not
   build (the compiler's log is printed; no shader then). */
int gl_renderer_set_user_shader(const char *fragment, int linear);
int gl_renderer_has_bezel(void);
/* The native-wide surface of the frame buffer at VRAM x `fx`, rows y to
   y + h - 1 over its whole width, fitted to the display aspect (never
   4:3), with the 4:3 centre copied in; skipped as present_vram skips. 1
   when presented or skipped, 0 when the frame buffer has no surface. */
int gl_renderer_present_wide_fbo(int fx, int y, int h, int smooth);
/* The native-wide fast path (on by default): batches inside the 4:3 frame
   are drawn into the scaled surface alone and a surface's centre is copied
   from it whenever it is presented or read. Kept across contexts. */
void gl_renderer_set_wide_fast(int on);
int gl_renderer_get_wide_fast(void);
/* Debugging ablation of the native-wide drawing (kept across contexts):
   0 none; 1 nothing is routed into wide surfaces and wide clears are
   skipped; 2 wide draws are prepared but not drawn; 3 the wide frame buffer
   is left unbound, so wide draws land on the scaled surface. Other values
   store 0. */
void gl_renderer_set_ws_ablate(int mode);
int gl_renderer_get_ws_ablate(void);
/* A black window. */
void gl_renderer_present_blank(void);
/* Shows the last presented picture again (a paused game): 1, or 0 when
   nothing is held or there is no window. */
int gl_renderer_present_hold_last(void);
/* The composition every present draws over its picture before the swap
   (NULL: none); the caller keeps it alive until it sets another. */
void gl_renderer_set_compose(GpuCompose *compose);
/* The next presents are drawn even when nothing changed. */
void gl_renderer_invalidate_present(void);
/* Probe counters since the last reset or take: presents skipped as
   unchanged, buffer swaps and dirty marks of drawing; the take hands them
   out (any may be NULL) and zeroes them, with the presents still forced
   (not reset). */
void gl_renderer_present_probe_reset(void);
void gl_renderer_present_probe_take(unsigned long long *skips, unsigned long long *swaps,
                                    unsigned long long *dirty_marks, int *force_remaining);
/* 1 when something was drawn into the rectangle since it was last presented. */
int gl_renderer_present_rect_dirty(int x, int y, int w, int h);
/* Display aspect of the picture box (either below 1: 4:3). */
void gl_renderer_set_display_aspect(int num, int den);
/* VRAM presents widen 5-bit channels as c << 3 (31 gives 248), as a host
   presenting the display read-out that way shows them, instead of
   stretching them to 255 (0, the default). */
void gl_renderer_set_channel_shift(int on);
/* For a native-wide display `width` pixels wide: when num:den widens it
   past what a surface of the card's limit holds at the displayed scale,
   num:den becomes the widest aspect that fits (4:3 when none) and 1 is
   returned; else 0 and nothing changes. */
int gl_renderer_fit_wide_aspect(int width, int *num, int *den);
/* Scanline overlay, strength 0..1: one dark band per displayed VRAM row,
   fading in between 1x and 2x vertical magnification. */
void gl_renderer_set_scanlines(int enabled, float strength);
int gl_renderer_get_scanlines(float *strength);
/* Post gamma 0.5..3.0 (non-finite: 1; within 0.005 of 1: 1). */
void gl_renderer_set_post_gamma(float gamma);
float gl_renderer_get_post_gamma(void);

/* Temporal frame blending: presents at `target_hz` (<= 0: the host's
   rate) cross-fade the last two guest pictures captured at `source_hz`.
   The VRAM present then captures its picture and presents the blended
   pictures of one guest frame on the clock, sleeping between them. Type 0
   linear, 1 change-adaptive (pixels that changed much switch at the half
   instead of ghosting), 2 hold (the newest picture unblended). Blending
   stays off unless 1 <= source <= 1000 and the target, raised to the
   source when below it, is at most 1000. Returns 1 when on. */
int gl_renderer_set_interpolation(int enabled, int type, double host_hz, double target_hz, double source_hz);
void gl_renderer_set_interpolation_blend(int type);
void gl_renderer_set_interpolation_suspended(int suspended);
/* 1: a picture is new only when the guest drew into the display area or
   moved it (a flip); 0: every VBlank's picture is new. */
void gl_renderer_set_interpolation_source(int flips);
/* 1 while blending paces the presents (the host's pacer stands aside). */
int gl_renderer_interpolation_owns_cadence(void);
typedef struct GlInterpDiag {
  int enabled, suspended, valid; /* valid: pictures held, 0..2 */
  double host_hz, target_hz;
  unsigned long long swaps;
} GlInterpDiag;
void gl_renderer_interpolation_diag(GlInterpDiag *out);
/* Where new pictures come from (1 the flip detector, 0 every VBlank), the
   flip detector's VBlanks per guest frame (1..4), pictures captured and
   VBlanks judged duplicates; each pointer may be null. */
void gl_renderer_interpolation_source_diag(int *flip_source, unsigned *flip_period, unsigned long long *captures,
                                           unsigned long long *duplicates);

/* One present: path 0 VRAM display area, 1 native-wide surface, 2 CPU
   frame, 3 black, 4 blended pair; source rectangle in VRAM pixels (wide:
   surface columns), box in window pixels from the top-left; the time on
   the blending clock in milliseconds. With PSX_GL_PRESENT_PROBE beginning
   with "1" (read when the context is set up) also the GL error after drawing, the window pixel
   at the box's centre and, for path 0, the scaled-surface pixel at the
   source's centre (src_read 1); else those are 0. */
typedef struct GlPresentEvent {
  u32 frame; /* presents made before this one */
  u32 time_ms;
  u8 path;
  s16 src_x, src_y, src_w, src_h;
  s16 dst_x, dst_y, dst_w, dst_h;
  u8 win_r, win_g, win_b;
  u16 gl_error;
  u8 src_r, src_g, src_b, src_read;
} GlPresentEvent;
/* Presents made (swaps) and skipped as unchanged. */
unsigned long long gl_renderer_pres_total(void);
unsigned long long gl_renderer_pres_skipped(void);
/* The present of sequence number seq (the last 4,096 are kept); 0 when it
   is not (or no longer) there. */
int gl_renderer_pres_get(unsigned long long seq, GlPresentEvent *out);

/* Render passes: the game's drawing run once more between two guest frames
   into the real surfaces, clipped to a VRAM rectangle, and undone at the
   end (the scaled surface, the integer copy, the CPU copy and all present
   bookkeeping). Writes outside the rectangle are saved first (16
   rectangles at most) or refused: a refused write is dropped and counted
   as a leak. Passes need the GPU raster and flip-driven frame blending with
   a captured picture; PSX_RENDER_PASS_REFUSE (not "0") refuses them.
   Unavailable: 0 available, 1 no GPU raster or blending, 2 refused, 6 no
   captured picture yet. */
void gl_renderer_pass_force_refuse(int refuse);
int gl_renderer_pass_unavailable(void);
int gl_renderer_pass_ready(void);
/* Opens a pass over (x, y, w, h), inside VRAM. With `open_generation` a new
   generation of pictures begins with the current picture of the rectangle
   (its size times the scale must be the blending capture's); without it
   the generation being built must be of this rectangle. `reuse_backup`
   keeps the saved rectangle of the last pass when nothing was written
   since. 1 when the pass is open. */
int gl_renderer_pass_begin(int x, int y, int w, int h, int open_generation, int period, int reuse_backup);
/* Closes the pass; with `ok` and a display phase (16.16 of the plan period,
   0: none) its picture joins the generation, in phase order. */
void gl_renderer_pass_end(u32 phase, int ok);
unsigned long long gl_renderer_pass_leaks(void);
unsigned long long gl_renderer_pass_journaled(void);
unsigned long long gl_renderer_pass_backups_reused(void);
/* Generation textures held, and their bytes. */
int gl_renderer_pass_image_textures(unsigned long long *bytes);
/* Pictures of the generation being built (0 when none is). */
int gl_renderer_pass_pictures(void);
/* With PSX_RENDER_PASS_VERIFY set (not "0"), each pass's end compares the
   rectangle's scaled and integer copies with what they held at its begin:
   1 when the last comparison matched (or none ran). */
int gl_renderer_pass_verify_vram(void);

/* Plans the passes of the guest interval `offset` intervals (0..8) after
   the current one, over `period` intervals (1..8): the display phases
   (16.16 of the period) of the blended present instants in it, as many as
   the picture memory, `capacity`, the pass cost (measured per capture size)
   and a share of the presenter's idle time (PSX_RENDER_PASS_BUDGET percent,
   5..100, default 80) allow. `candidates` (optional) gets the instants
   found before limiting. 0 unless passes are available and a guest
   interval began since the last plan. */
u32 gl_renderer_pass_plan(int period, int offset, u32 *phases, u32 capacity, u32 *candidates);
/* Between passes: the generation pictures due by now are presented early. */
void gl_renderer_pass_service_presents(void);
/* A pass took `ticks` of the blending clock (a pass that made textures is
   not counted, 8 times in a row at most). */
void gl_renderer_pass_note_cost(double ticks);
/* Generations promoted when the next guest picture matched, presents from
   generation pictures, those blending two of them, generations expired
   (shown past four periods), dropped as unmatched, presents made early
   between passes; the pass cost estimate in microseconds; the presented
   generation's pictures; late presents; cost re-measurements. */
typedef struct GlPassDiag {
  unsigned long long promotions, presents, blends, expired, unmatched, early, cost_us;
  u32 pictures;
  unsigned long long late, rewarms;
} GlPassDiag;
/* Fills the record (may be NULL); returns the cost estimate in microseconds. */
unsigned long long gl_renderer_pass_diag(GlPassDiag *out);
/* The next `count` promoted generations are written as PNG pictures
   "pass_gen_NNNNNN_PP.png" into `dir` (at most 399 characters); no
   directory or count disarms. */
void gl_renderer_pass_dump_arm(const char *dir, int count);
/* The blending clock: its ticks and ticks per second. */
unsigned long long gl_renderer_perf_ticks(void);
unsigned long long gl_renderer_perf_frequency(void);

/* Coherence events: what moved between the copies of VRAM, rectangles
   inclusive; the last 65,536 are kept. */
enum {
  GL_COH_UPLOAD = 1,      /* CPU-written rectangle uploaded */
  GL_COH_FILL = 2,        /* fill drawn */
  GL_COH_COPY_SRC = 3,    /* copy read */
  GL_COH_COPY_DST = 4,    /* copy written */
  GL_COH_PRIM = 5,        /* primitive drawn (its bounds) */
  GL_COH_PACK = 6,        /* scaled drawing packed into the integer copy */
  GL_COH_READBACK = 7,    /* GPU drawing read back into the CPU copy */
  GL_COH_PRESENT = 8,     /* picture presented */
  GL_COH_TRANSFER_IN = 9, /* CPU-to-VRAM transfer received */
  GL_COH_PEEK = 10,       /* integer copy read by gl_renderer_fbo_peek */
  GL_COH_DIFF = 11        /* whole-VRAM comparison */
};
typedef struct GlCoherenceEvent {
  u32 frame; /* the machine's frame counter, low 32 bits */
  u8 kind;
  s16 x0, y0, x1, y1;
} GlCoherenceEvent;
unsigned long long gl_renderer_coh_total(void);
/* 1 when event seq is still kept. */
int gl_renderer_coh_get(unsigned long long seq, GlCoherenceEvent *out);

/* The scaled picture of (x, y, w, h), inside VRAM, as 0xFFRRGGBB rows of w
   times the scale, top first; 0 (nothing written) without the GPU raster,
   outside VRAM or when `capacity` pixels do not hold it all. Returns the
   pixels written and their width and height. */
int gl_renderer_read_display_hires(int x, int y, int w, int h, u32 *dst, int capacity, int *out_w, int *out_h);
/* The integer copy's words of (x, y, w, h), inside VRAM, made current
   with the scaled surface: w x h words. 1, or 0 when refused. */
int gl_renderer_fbo_peek(int x, int y, int w, int h, u16 *dst);
/* Compares the integer copy, made current, with the CPU copy: the count
   of differing words, their box (x0, y0, x1, y1; 1024, 512, -1, -1 when
   none) and of differences 0, 977, 1954, ... the first 8 as positions
   (x, y pairs) and values (CPU word << 16 | GPU word). Every out may be
   NULL. Returns the samples + 1, 0 when refused. */
int gl_renderer_vram_diff(u32 *count, int *box, int *positions, u32 *values);
/* The coherence records: GPU drawing not yet read back (1/0); pending
   uploads: count and box x0, y0, x1, y1 (zeros when none); the rectangle
   to pack: valid and x0, y0, x1, y1. Every out may be NULL. */
void gl_renderer_diag(int *gpu_dirty, int *pending, int *pack);

/* How the internal scale was chosen: the request; the scale drawn at (0
   without the GPU raster); the highest the card and budget allow; the
   card's surface limit (PSX_GL_MAX_DIM may lower it; 0 unknown); why the
   request was cut (bit 0 texture limit, 1 memory budget, 2 the ceiling of
   32); surface allocations retried one scale lower; the budget
   (PSX_GL_VRAM_BUDGET_MB, default 2048; 0 none); the scaled surface's and
   the window's size in pixels (0 without); the surface scale. The rest
   describe tiles of a windowed high-resolution mode, 0 here. 1 with the
   GPU raster, else 0 (the record is filled either way). */
typedef struct GlScaleInfo {
  int requested, effective, highest, surface_limit, clamp_reason, alloc_retries, budget_mib;
  int surface_w, surface_h, window_w, window_h, hr_scale, hires_window;
  int tile_x, tile_w, tile_scaled_w, tile_scaled_h, tile_growths, tiles, tile_mib;
} GlScaleInfo;
int gl_renderer_scale_info(GlScaleInfo *out);

/* Textured batches drawn, and why the next primitive could not join the
   batch: 0 texture bank or palette mode, 1 semi-transparency (or a
   two-pass mode), 2 mask bits, 3 texture filter, 4 (unused here), 5
   texture window, 6 batch full (or a primitive drawn on its own). */
typedef struct GlBatchDiag {
  unsigned long long flushes, reasons[7];
} GlBatchDiag;
void gl_renderer_batch_diag(GlBatchDiag *out);
/* Of the primitives the card drew since the last present, the share that
   is textured (0 without primitives). */
void gl_renderer_perf_prim_split(double *textured);
/* Frame-performance aggregates over a window of frames (-1 all, 1 wide, 0
   4:3): none are kept, so the record is cleared and 0 samples returned. */
typedef struct GlPerfAggregate {
  unsigned samples;
  double mean_ms, p95_ms, max_ms;
} GlPerfAggregate;
int gl_renderer_perf_aggregate(int window, GlPerfAggregate *out);
/* CPU-to-GPU upload flushes, rectangles and pixels; with
   PSX_RUNTIME_PERF_DIAG set (not "0") also nanoseconds converting (none:
   the words go up as they are), in texture uploads and in whole flushes. */
typedef struct GlUploadDiag {
  unsigned long long flushes, rects, pixels, convert_ns, upload_ns, flush_ns;
} GlUploadDiag;
void gl_renderer_runtime_diag(GlUploadDiag *out);

/* Work counters since the last reset: draw calls, texture uploads
   (CPU-to-GPU texture writes), packs and read-backs. */
typedef struct GlRendererCounters {
  unsigned long long draw_calls, texture_uploads, packs, readbacks;
} GlRendererCounters;
void gl_renderer_counters(GlRendererCounters *out);
void gl_renderer_reset_counters(void);

#ifdef __cplusplus
}
#endif

#endif

/* The GPU: GP0/GP1 ports, the 1024 x 512 VRAM, GPUSTAT/GPUREAD, the display
   description, the VBlank tick and the register snapshot. Every pixel goes
   through the renderer backend table (gpu/gpu_render.h). */
#ifndef MORV_GPU_GPU_H
#define MORV_GPU_GPU_H

#include "core/cpu_state.h"
#include "core/psx_error.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GPU_VRAM_WIDTH 1024
#define GPU_VRAM_HEIGHT 512

typedef struct GpuDrawArea {
  s32 left, top, right, bottom;
  s32 offset_x, offset_y;
} GpuDrawArea;

/* What the console is displaying; presenters use only this record. */
typedef struct GpuDisplayInfo {
  u32 display_x;
  u32 display_y;       /* VRAM row of the picture's first line (the display start plus skip_lines) */
  u32 width;           /* 4..640 (368 in the 368-pixel mode without a range) */
  u32 height;          /* visible lines: the picture is width x height */
  u32 frame_height;    /* lines of the presented frame: height */
  u32 dest_line;       /* picture's first line below the standard's first visible line */
  u32 skip_lines;      /* VRAM lines cut at the top (lines above the first visible one) */
  s32 screen_offset_y; /* picture centre against the standard centre */
  u32 depth24;
  u32 disabled;
} GpuDisplayInfo;

typedef void (*GpuVblankCallback)(void);

/* Lifecycle */
void gpu_init(void);
void gpu_set_power_on_video_mode(int pal);
void gpu_reset_state(int clear_vram);

/* VRAM */
u16 *gpu_get_vram(void);
u16 *gpu_get_vram_ptr(void);
u32 gpu_get_vram_bytes(void);
u16 gpu_vram_peek(u32 x, u32 y);

/* GP0 port */
void gpu_write_gp0(u32 word);
void gpu_set_gp0_source(u32 guest_address);
int gp0_command_word_count(u8 opcode);
void gpu_set_gp0_linked_list_node(u32 node_address, u32 word_count);
u16 gpu_get_gp0_ot_rank(void);
void gpu_set_gp0_ot_rank(u16 rank);

void gpu_get_draw_area(GpuDrawArea *out);

/* Texture correction and the shaded-quad capture */
typedef struct GpuShadedQuadRecord {
  s32 x[4], y[4];
  u32 c[4];
} GpuShadedQuadRecord;
void gpu_texture_correction_set(int on);
int gpu_texture_correction_enabled(void);
void gpu_pgxp_rederive_enable(void);
u64 gpu_texture_correction_hits(void);
void gpu_texture_correction_stats(u64 *calls, u64 *applied, u64 *disabled, u64 *no_source, u64 *missing);
void gpu_arm_shaded_quad_capture(void);
u32 gpu_get_shaded_quad_capture(GpuShadedQuadRecord **out);
int psx_mod_texture_banks_supported(void);

/* GPUREAD */
u32 gpu_read_gpuread(void);

/* GP1, GPUSTAT and the display */
void gpu_write_gp1(u32 word);
u32 gpu_read_gpustat(void);
void gpu_get_display_info(GpuDisplayInfo *out);
int gpu_display_is_depth24(void);
void gpu_display_pixel_rgb(const GpuDisplayInfo *info, u32 x, u32 y, u8 *r, u8 *g, u8 *b);
u32 gpu_display_pixel_argb(const GpuDisplayInfo *info, u32 x, u32 y);
/* `count` pixels of display row y as gpu_display_pixel_argb gives them, the
   i-th at x = i * width / count. */
void gpu_display_sample_row_argb(const GpuDisplayInfo *info, u32 y, u32 width, u32 count, u32 *dst);
void gpu_set_screen_kind(u32 kind);
void gpu_depth24_present_row(const GpuDisplayInfo *info, u32 row, u32 *dst, u32 count);
u32 gpu_depth24_rgb_limit(u32 x, u32 count);
void gpu_depth24_upload_span_reset(void);
int gpu_depth24_present_hold_tick(void);
void gpu_depth24_on_savestate_loaded(void);
int gpu_last_frame_vertical_split_screen(void);
void gpu_vertical_split_debug(u32 *active, u32 *left_age, u32 *right_age);
void gpu_get_crtc_debug(u32 *x1, u32 *x2, u32 *y1, u32 *y2, u32 *hres1, u32 *hres2);
extern u64 g_pollhack_vblank_count;

/* VBlank */
void gpu_set_vblank_callback(GpuVblankCallback cb);
void gpu_vblank_tick(void);
void gpu_vblank_flush_present(void);
void gpu_vblank_clear_deferred_present(void);
int gpu_vblank_present_pending(void);
void gpu_vblank_release_present_flush_guard(void);
int gpu_vblank_arm_deferred_present(void);
/* Guest addresses at which a pending present is not delivered in netplay. */
void gpu_vblank_set_netplay_safe_points(u32 first, u32 second);
extern s32 g_doff_min_last, g_doff_max_last;
extern u32 g_doff_cnt_last;

/* Register state (machine-state section 7, version 2: 296 bytes; version 1
   blobs of 292 bytes load with no rectangle flip), the render-pass checkpoint
   and state hash. A refused blob changes nothing. */
#define GPU_SNAPSHOT_BYTES 296u
u32 gpu_snapshot_bytes(void);
void gpu_snapshot_write(u8 *buffer);
int gpu_snapshot_validate(const u8 *buffer, size_t length, PsxError *err);
int gpu_snapshot_read(const u8 *buffer, size_t length);
int gpu_pass_checkpoint_save(void);
void gpu_pass_checkpoint_restore(void);
u64 gpu_pass_state_hash(void);
u32 gpu_cosim_snapshot_bytes(void);
void gpu_cosim_snapshot_write(void *buf);
void gpu_cosim_dump(char *buf, size_t size);

#ifdef __cplusplus
}
#endif

#endif

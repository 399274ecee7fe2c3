// The GPU's register record and helpers shared by the gpu/ source files.
#ifndef MORV_GPU_GPU_INTERNAL_H
#define MORV_GPU_GPU_INTERNAL_H

#include "gpu/gpu.h"
#include "gpu/gpu_diag.h"

enum GpuPortState : u32 {
  GP0_IDLE = 0,
  GP0_PARAMS = 1,
  GP0_CPU_TO_VRAM = 2,
  GP0_POLYLINE_MONO = 3,
  GP0_POLYLINE_SHADED = 4,
};

struct GpuRegs {
  // Drawing state (GP0 0xE1-0xE6)
  u32 texpage_x, texpage_y, semi_transparency, texpage_colors;
  u32 dither_enabled, draw_to_display, texture_disable;
  u32 texrect_flip;  // draw mode bits 12-13: textured rectangles mirrored in x (1) and y (2)
  u32 texture_window_value;
  u32 set_mask_bit, check_mask_bit;
  u32 draw_area_left, draw_area_top, draw_area_right, draw_area_bottom;
  s32 draw_offset_x, draw_offset_y;
  // Display and status (GP1)
  u32 interlace_field, reverse_flag;
  u32 hres1, hres2, vres, video_mode, display_depth, vertical_interlace, display_disabled;
  u32 irq1_flag, dma_direction, lcf;
  u32 display_area_x, display_area_y;
  u32 h_display_x1, h_display_x2, v_display_y1, v_display_y2;
  u32 gpuread_latch;
  u32 gpustat_poll_count;
  // GP0 port
  u32 gp0_state;
  u32 gp0_cmd_buf[16];
  u32 gp0_words_collected, gp0_words_needed;
  u32 gp0_next_source_addr, gp0_cmd_source_addr;
  // Polylines (polyline_has_prev counts the vertex/colour words seen, 0..3)
  u16 polyline_color, polyline_prev_c;
  s32 polyline_prev_x, polyline_prev_y;
  u32 polyline_semi_trans, polyline_has_prev;
  // Transfers
  u16 vram_write_x, vram_write_y, vram_write_w, vram_write_h, vram_write_col, vram_write_row;
  u32 vram_write_remaining;
  u32 vram_read_active;
  u16 vram_read_x, vram_read_y, vram_read_w, vram_read_h, vram_read_col, vram_read_row;
  // 24-bit display bookkeeping
  u32 s_d24_upload_x1, s_d24_present_hold, s_d24_prev_disp_h;
};
extern GpuRegs g_gpu;
extern u16 *g_gpu_vram;

// Per-frame draw-offset statistics (this frame's; the last frame's are public).
extern s32 g_doff_min_this, g_doff_max_this;
extern u32 g_doff_cnt_this;

// Split-screen trace of the frame.
struct SplitTrace {
  u8 left, right;
  u16 width, height;
};
extern SplitTrace g_split_trace_this, g_split_trace_last;
extern u8 g_split_left_age, g_split_right_age;
extern u16 g_split_display_w, g_split_display_h;
void gpu_split_trace_reset(void);
void split_trace_note_draw_area(void);

// Sign extension of an 11-bit field.
inline s32 gpu_sext11(u32 v) {
  return (s32)((v & 0x7FFu) ^ 0x400u) - 0x400;
}
// BGR555 of a 24-bit colour word (red in bits 0-7).
inline u16 gpu_bgr555(u32 c) {
  return (u16)(((c >> 3) & 31) | ((c >> 11) & 31) << 5 | ((c >> 19) & 31) << 10);
}

// Registers the register and VRAM state sections (gpu_snapshot.cpp,
// gpu_vram_state.cpp); called by gpu_init.
void gpu_state_register();
void gpu_vram_state_register();

// Command execution by class (gpu_prims.cpp, gpu_transfer.cpp).
void gpu_exec_draw(const u32 *cmd, u32 opcode);
void gpu_polyline_word(u32 word);
void gpu_exec_fill(const u32 *cmd);
void gpu_exec_copy(const u32 *cmd);
void gpu_exec_upload(const u32 *cmd);
void gpu_exec_download(const u32 *cmd);
void gpu_upload_word(u32 word);
void gpu_transfer_reset(void);
// Display width and height as the primitive preparation needs them.
int gpu_display_width_for_draw(void);
int gpu_display_height_for_draw(void);
void gpu_screen_lut_release(void);
// Takes the run options pollhack_vblank and screen (gpu_init).
void gpu_display_init(void);

#endif

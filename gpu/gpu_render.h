/* The renderer backend table: a name and 40 operations in a fixed slot order
   that every backend fills the same way, and the gr_* forwarders through which
   the GPU and the host reach the active backend. Colours are BGR555 unless
   stated; coordinates are VRAM pixels and already include the draw offset. */
#ifndef MORV_GPU_GPU_RENDER_H
#define MORV_GPU_GPU_RENDER_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A VRAM word in the read-out format 0xFFRRGGBB, each 5-bit channel
   widened to 8 bits by repeating its top bits. */
static inline u32 gr_readout_pixel(u16 p) {
  const u32 r = p & 31u, g = (p >> 5) & 31u, b = (p >> 10) & 31u;
  return 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 3) | (g >> 2)) << 8 | ((b << 3) | (b >> 2));
}

typedef struct GpuRenderBackend {
  const char *name; /* slot 0 */
  void (*init)(u16 *vram);
  void (*set_scale)(int scale);
  int (*scale)(void);
  void (*set_texture_filter)(int filter);
  int (*texture_filter)(void);
  void (*set_semi_transparency)(int enabled, int mode);
  void (*set_mask_bits)(int set, int check);
  void (*set_texture_window)(u32 word);
  void (*set_color_modulation)(int r, int g, int b, int raw);
  /* Dithering of the next primitives' 24-bit colours down to 15 bits. */
  void (*set_dither)(int on);                                                                /* optional */
  void (*set_precise_triangle)(int enabled, int x0, int y0, int x1, int y1, int x2, int y2); /* optional */
  void (*set_perspective_triangle)(int enabled, float w0, float w1, float w2);               /* optional */
  void (*fill_rect)(int x, int y, int w, int h, u16 colour);
  /* Wraps at the VRAM edges in x and y independently, in every backend, as
     the software reference does; overlapping copies go row by row from the top. */
  void (*copy_rect)(int src_x, int src_y, int dst_x, int dst_y, int w, int h);
  void (*draw_flat_triangle)(int x0, int y0, int x1, int y1, int x2, int y2, u16 colour);
  /* Vertex colours 24-bit 0xBBGGRR. */
  void (*draw_gouraud_triangle)(int x0, int y0, u32 c0, int x1, int y1, u32 c1, int x2, int y2, u32 c2);
  void (*draw_textured_triangle)(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1, int x2, int y2, int u2,
                                 int v2, u16 clut_x, u16 clut_y, u16 texpage);
  /* Vertex colours 24-bit 0xBBGGRR. */
  void (*draw_shaded_textured_triangle)(int x0, int y0, int u0, int v0, u32 c0, int x1, int y1, int u1, int v1, u32 c1,
                                        int x2, int y2, int u2, int v2, u32 c2, u16 clut_x, u16 clut_y, u16 texpage,
                                        int raw);
  void (*draw_flat_rect)(int x, int y, int w, int h, u16 colour);
  /* texpage bits 12-13 mirror the texels in x and y: they step back from (u, v). */
  void (*draw_textured_rect)(int x, int y, int w, int h, int u, int v, u16 clut_x, u16 clut_y, u16 texpage);
  void (*draw_textured_rect_scaled)(int x, int y, int w, int h, int u0, int v0, int u1, int v1, u16 clut_x, u16 clut_y,
                                    u16 texpage);
  /* Line colours 24-bit 0xBBGGRR. */
  void (*draw_line)(int x0, int y0, int x1, int y1, u32 colour);
  void (*draw_shaded_line)(int x0, int y0, u32 c0, int x1, int y1, u32 c1);
  /* Read-outs as 0xFFRRGGBB into at most `capacity` pixels of dst: rows
     that would end past it are left out. Return the pixels written. */
  int (*render_display)(u32 *dst, int stride_bytes, int capacity, int x, int y, int w, int h);
  int (*render_display_hires)(u32 *dst, int stride_bytes, int capacity, int x, int y, int w, int h);
  void (*vram_write)(int x, int y, u16 value);
  u16 (*vram_read)(int x, int y);
  void (*vram_transfer_in)(int x, int y, int w, int h, const u16 *src);
  void (*vram_transfer_out)(int x, int y, int w, int h, u16 *dst);
  void (*set_draw_area)(int left, int top, int right, int bottom);
  void (*get_draw_area)(int *left, int *top, int *right, int *bottom);
  void (*set_draw_offset)(int x, int y);
  /* Widened surfaces; every one of these may be empty. */
  void (*wide_configure)(int width, int margin);
  void (*wide_set_view)(int active, int shift, int pad_left, int pad_right);
  void (*wide_set_target)(int vram_x);
  void (*wide_disable_target)(void);
  void (*wide_clear)(int x, int y, int h, u16 colour);
  void (*wide_clear_margins)(int x, int y, int h, u16 colour, int flags);
  int (*render_wide_display)(u32 *dst, int stride_bytes, int vram_x, int y, int rows);
  int (*wide_dump_full)(u32 *dst, int capacity_pixels, int *width, int *height, int vram_x);
} GpuRenderBackend;

/* A renderer offers its table as backend 1 (OpenGL) or 2 (Vulkan); NULL
   withdraws it. Software (0) is always there and cannot be replaced. */
void gr_register_backend(int which, const GpuRenderBackend *table);

/* 0 software, 1 OpenGL, 2 Vulkan; anything not registered falls back to software. */
void gr_set_backend(int which);
int gr_backend(void);
const GpuRenderBackend *gr_active_table(void);

void gr_init(u16 *vram);
void gr_set_scale(int scale);
int gr_scale(void);
void gr_set_texture_filter(int filter);
int gr_texture_filter(void);
void gr_set_semi_transparency(int enabled, int mode);
void gr_set_mask_bits(int set, int check);
void gr_set_texture_window(u32 word);
void gr_set_color_modulation(int r, int g, int b, int raw);
void gr_set_dither(int on);
void gr_set_precise_triangle(int enabled, int x0, int y0, int x1, int y1, int x2, int y2);
void gr_set_perspective_triangle(int enabled, float w0, float w1, float w2);
void gr_fill_rect(int x, int y, int w, int h, u16 colour);
void gr_copy_rect(int src_x, int src_y, int dst_x, int dst_y, int w, int h);
void gr_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, u16 colour);
void gr_draw_gouraud_triangle(int x0, int y0, u32 c0, int x1, int y1, u32 c1, int x2, int y2, u32 c2);
void gr_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1, int x2, int y2, int u2,
                               int v2, u16 clut_x, u16 clut_y, u16 texpage);
void gr_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, u32 c0, int x1, int y1, int u1, int v1, u32 c1,
                                      int x2, int y2, int u2, int v2, u32 c2, u16 clut_x, u16 clut_y, u16 texpage,
                                      int raw);
void gr_draw_flat_rect(int x, int y, int w, int h, u16 colour);
void gr_draw_textured_rect(int x, int y, int w, int h, int u, int v, u16 clut_x, u16 clut_y, u16 texpage);
void gr_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1, u16 clut_x, u16 clut_y,
                                  u16 texpage);
void gr_draw_line(int x0, int y0, int x1, int y1, u32 colour);
void gr_draw_shaded_line(int x0, int y0, u32 c0, int x1, int y1, u32 c1);
int gr_render_display(u32 *dst, int stride_bytes, int capacity, int x, int y, int w, int h);
int gr_render_display_hires(u32 *dst, int stride_bytes, int capacity, int x, int y, int w, int h);
/* Rows of `width` pixels, `stride_bytes` apart, that fit in `capacity`
   pixels (at most `rows`; 0 when a row does not fit its stride). */
int gr_rows_that_fit(int stride_bytes, int capacity, int width, int rows);
void gr_vram_write(int x, int y, u16 value);
u16 gr_vram_read(int x, int y);
void gr_vram_transfer_in(int x, int y, int w, int h, const u16 *src);
void gr_vram_transfer_out(int x, int y, int w, int h, u16 *dst);
void gr_set_draw_area(int left, int top, int right, int bottom);
void gr_get_draw_area(int *left, int *top, int *right, int *bottom);
void gr_set_draw_offset(int x, int y);
void gr_wide_configure(int width, int margin);
void gr_wide_set_view(int active, int shift, int pad_left, int pad_right);
void gr_wide_set_target(int vram_x);
void gr_wide_disable_target(void);
void gr_wide_clear(int x, int y, int h, u16 colour);
void gr_wide_clear_margins(int x, int y, int h, u16 colour, int flags);
int gr_render_wide_display(u32 *dst, int stride_bytes, int vram_x, int y, int rows);
int gr_wide_dump_full(u32 *dst, int capacity_pixels, int *width, int *height, int vram_x);
int gr_wide_supported(void);
/* Makes the GPU's VRAM array current for readers outside the table (save
   states, dumps, presenters): a backend that draws on the graphics card
   reads back what it drew there. */
void gr_sync_cpu(void);

#ifdef __cplusplus
}
#endif

#endif

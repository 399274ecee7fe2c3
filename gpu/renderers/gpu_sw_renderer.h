/* The software rasteriser: the reference for every pixel. It draws into the
   GPU's VRAM, into a scaled copy at internal scales 2 to 4, and into the
   current widened surface of native-wide mode. */
#ifndef MORV_GPU_RENDERERS_GPU_SW_RENDERER_H
#define MORV_GPU_RENDERERS_GPU_SW_RENDERER_H

#include "gpu/gpu_render.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const GpuRenderBackend SW_BACKEND;

/* The VRAM array needs 16 spare pixels past its 1024 x 512 (the GPU's has
   them): the vector spans read and rewrite whole groups of 8 pixels. */
void sw_renderer_init(u16 *vram);
void sw_renderer_set_scale(int scale);
int sw_renderer_scale(void);
void sw_set_texture_filter(int on);
int sw_texture_filter(void);
void sw_set_semi_transparency(int enabled, int mode);
void sw_set_mask_bits(int set_mask, int check_mask);
void sw_set_texture_window(u32 bits);
void sw_set_color_modulation(int r, int g, int b, int raw);
void sw_set_dither(int on);
void sw_set_precise_triangle(int valid, int x0, int y0, int x1, int y1, int x2, int y2);
void sw_set_perspective_triangle(int valid, float q0, float q1, float q2);
int sw_perspective_triangle_count(void);

void sw_fill_rect(int x, int y, int w, int h, u16 value);
void sw_copy_rect(int src_x, int src_y, int dst_x, int dst_y, int w, int h);
void sw_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, u16 colour);
void sw_draw_gouraud_triangle(int x0, int y0, u32 c0, int x1, int y1, u32 c1, int x2, int y2, u32 c2);
void sw_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1, int x2, int y2, int u2,
                               int v2, u16 clut_x, u16 clut_y, u16 texpage);
void sw_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, u32 c0, int x1, int y1, int u1, int v1, u32 c1,
                                      int x2, int y2, int u2, int v2, u32 c2, u16 clut_x, u16 clut_y, u16 texpage,
                                      int raw);
void sw_draw_flat_rect(int x, int y, int w, int h, u16 colour);
void sw_draw_textured_rect(int x, int y, int w, int h, int u, int v, u16 clut_x, u16 clut_y, u16 texpage);
void sw_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1, u16 clut_x, u16 clut_y,
                                  u16 texpage);
void sw_draw_line(int x0, int y0, int x1, int y1, u32 colour);
void sw_draw_shaded_line(int x0, int y0, u32 c0, int x1, int y1, u32 c1);

int sw_render_display(u32 *dst, int pitch, int capacity, int x, int y, int w, int h);
int sw_render_display_hires(u32 *dst, int pitch, int capacity, int x, int y, int w, int h);
void sw_vram_write(int x, int y, u16 value);
u16 sw_vram_read(int x, int y);
void sw_vram_transfer_in(int x, int y, int w, int h, const u16 *src);
void sw_vram_transfer_out(int x, int y, int w, int h, u16 *dst);
void sw_set_draw_area(int x1, int y1, int x2, int y2);
void sw_get_draw_area(int *x1, int *y1, int *x2, int *y2);
void sw_set_draw_offset(int x, int y);

void sw_wide_configure(int width, int margin);
void sw_wide_set_view(int enabled, int shift, int pad_left, int pad_right);
void sw_wide_set_target(int key);
void sw_wide_disable_target(void);
void sw_wide_clear(int key, int y, int h, u16 colour);
void sw_wide_clear_margins(int key, int y, int h, u16 colour, int sides);
int sw_render_wide_display(u32 *dst, int pitch, int key, int y, int h);
int sw_wide_dump_full(u32 *dst, int capacity, int *w, int *h, int key);
int sw_wide_width(void);
void sw_wide_emit_tile(int band_y, int x, int y, int u, int v, u16 clut_x, u16 clut_y, u16 texpage, u32 colour,
                       int semi, int mode, int raw);

/* The scaled surface (null at scale 1) and its size, for presenters and tests. */
const u16 *sw_scaled_surface(int *width, int *height);
/* 1 to use the vector span kernels where the processor has them (default),
   0 to force the scalar ones. */
void sw_renderer_set_vector_spans(int on);
int sw_renderer_vector_spans(void);

/* The console's interpolation of one 8-bit vertex attribute (a colour
   channel or a texture coordinate) over a triangle with vertices at VRAM
   pixels x, y: at pixel (px, py) it is (base + dx * px + dy * py) >> 24 in
   wrapping unsigned arithmetic. The gradients keep 12 fraction bits,
   truncated, and the plane is anchored half a unit up at the leftmost
   vertex. 0 for a triangle without area. */
typedef struct SwPlane {
  u32 base, dx, dy;
} SwPlane;
int sw_console_plane(const int x[3], const int y[3], const int a[3], SwPlane *out);

#ifdef __cplusplus
}
#endif

#endif

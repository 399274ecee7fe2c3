// Backend selection and the gr_* forwarders: one indirect call per operation.
#include "gpu/gpu_render.h"

#include <cstdio>

#include "config/setting_names.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "gpu/renderers/gpu_sw_renderer.h"
#include "gpu/renderers/gpu_vk_renderer.h"

namespace {
// Routes drawing, state and VRAM calls from the GPU and host to one of three renderers through
// this pointer. It starts at the software table and gr_set_backend only ever assigns it a non-null
// table, so the forwarders use it without a check. gr_register_backend fills the slots for the
// other two renderers, and gr_set_backend later picks one and keeps the pointer and g_effective in
// step. Optional operations are tested for null on each call, while the rest must be filled in by
// every table.
const GpuRenderBackend *g_b = &SW_BACKEND;
// Number of the backend really in use, not the one asked for: a request for 2 with no table
// registered leaves 0 here.
int g_effective = 0;
/* Registered tables of backends 1 and 2. */
const GpuRenderBackend *g_registered[3];
}  // namespace

extern "C" {

// Only stores the pointer, so the table must stay alive while registered or active. The active
// backend does not change until the next gr_set_backend.
void gr_register_backend(int which, const GpuRenderBackend *table) {
  // The test keeps the index inside the three-entry array; any other number is ignored without a
  // message, and slot 0 stays unused.
  if (which == 1 || which == 2) g_registered[which] = table;
}

// Switches to software first, so each early return leaves a usable backend. It does not call init
// or pass on the scale, draw area or other state set on the previous table.
void gr_set_backend(int which) {
  g_b = &SW_BACKEND;
  g_effective = 0;
  // A request for 0 or an unknown number ends here silently; messages are printed for 1 and 2
  // only.
  if (which != 1 && which != 2) return;
  const char *kind = setting_name_of(k_renderer_names, which, "vulkan");
  const GpuRenderBackend *t = g_registered[which];
  if (!t) {
    std::printf("morvathen: renderer = %s requested but unavailable \xE2\x80\x94 falling back to software\n", kind);
    // Flushed at once so the line is not held back when stdout is a buffered pipe or file.
    std::fflush(stdout);
    return;
  }
  g_b = t;
  g_effective = which;
  // A table may leave its name null; printing null through %s is undefined, so an empty string
  // stands in.
  std::printf("morvathen: renderer = %s (%s)\n", kind, t->name ? t->name : "");
  std::fflush(stdout);
}

// Callers can compare this with the number they requested to notice a fallback.
int gr_backend(void) {
  return g_effective;
}
const GpuRenderBackend *gr_active_table(void) {
  return g_b;
}

// Called with no null check, like the other operations that the table does not mark optional.
void gr_init(u16 *vram) {
  g_b->init(vram);
}
void gr_set_scale(int scale) {
  g_b->set_scale(scale);
}
int gr_scale(void) {
  return g_b->scale();
}
void gr_set_texture_filter(int filter) {
  g_b->set_texture_filter(filter);
}
int gr_texture_filter(void) {
  return g_b->texture_filter();
}
void gr_set_semi_transparency(int enabled, int mode) {
  g_b->set_semi_transparency(enabled, mode);
}
void gr_set_mask_bits(int set, int check) {
  g_b->set_mask_bits(set, check);
}
void gr_set_texture_window(u32 word) {
  g_b->set_texture_window(word);
}
void gr_set_color_modulation(int r, int g, int b, int raw) {
  g_b->set_color_modulation(r, g, b, raw);
}
void gr_set_dither(int on) {
  // A backend without this slot ignores the setting, and the caller is not told.
  if (g_b->set_dither) g_b->set_dither(on);
}
void gr_set_precise_triangle(int enabled, int x0, int y0, int x1, int y1, int x2, int y2) {
  if (g_b->set_precise_triangle) g_b->set_precise_triangle(enabled, x0, y0, x1, y1, x2, y2);
}
void gr_set_perspective_triangle(int enabled, float w0, float w1, float w2) {
  if (g_b->set_perspective_triangle) g_b->set_perspective_triangle(enabled, w0, w1, w2);
}
void gr_fill_rect(int x, int y, int w, int h, u16 colour) {
  g_b->fill_rect(x, y, w, h, colour);
}
void gr_copy_rect(int src_x, int src_y, int dst_x, int dst_y, int w, int h) {
  g_b->copy_rect(src_x, src_y, dst_x, dst_y, w, h);
}
void gr_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, u16 colour) {
  g_b->draw_flat_triangle(x0, y0, x1, y1, x2, y2, colour);
}
void gr_draw_gouraud_triangle(int x0, int y0, u32 c0, int x1, int y1, u32 c1, int x2, int y2, u32 c2) {
  g_b->draw_gouraud_triangle(x0, y0, c0, x1, y1, c1, x2, y2, c2);
}
void gr_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1, int x2, int y2, int u2,
                               int v2, u16 clut_x, u16 clut_y, u16 texpage) {
  g_b->draw_textured_triangle(x0, y0, u0, v0, x1, y1, u1, v1, x2, y2, u2, v2, clut_x, clut_y, texpage);
}
void gr_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, u32 c0, int x1, int y1, int u1, int v1, u32 c1,
                                      int x2, int y2, int u2, int v2, u32 c2, u16 clut_x, u16 clut_y, u16 texpage,
                                      int raw) {
  g_b->draw_shaded_textured_triangle(x0, y0, u0, v0, c0, x1, y1, u1, v1, c1, x2, y2, u2, v2, c2, clut_x, clut_y,
                                     texpage, raw);
}
void gr_draw_flat_rect(int x, int y, int w, int h, u16 colour) {
  g_b->draw_flat_rect(x, y, w, h, colour);
}
void gr_draw_textured_rect(int x, int y, int w, int h, int u, int v, u16 clut_x, u16 clut_y, u16 texpage) {
  g_b->draw_textured_rect(x, y, w, h, u, v, clut_x, clut_y, texpage);
}
void gr_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1, u16 clut_x, u16 clut_y,
                                  u16 texpage) {
  g_b->draw_textured_rect_scaled(x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, texpage);
}
void gr_draw_line(int x0, int y0, int x1, int y1, u32 colour) {
  g_b->draw_line(x0, y0, x1, y1, colour);
}
void gr_draw_shaded_line(int x0, int y0, u32 c0, int x1, int y1, u32 c1) {
  g_b->draw_shaded_line(x0, y0, c0, x1, y1, c1);
}
int gr_render_display(u32 *dst, int stride_bytes, int capacity, int x, int y, int w, int h) {
  return g_b->render_display(dst, stride_bytes, capacity, x, y, w, h);
}
int gr_render_display_hires(u32 *dst, int stride_bytes, int capacity, int x, int y, int w, int h) {
  return g_b->render_display_hires(dst, stride_bytes, capacity, x, y, w, h);
}
// The last row needs only its own width, not a full stride. With stride_bytes 2560 (640 pixels),
// width 320 and capacity 1000, (1000 - 320) / 640 + 1 gives 2 rows, the second ending at pixel
// 960; dividing 1000 by 640 would give just 1.
int gr_rows_that_fit(int stride_bytes, int capacity, int width, int rows) {
  const int stride = stride_bytes / 4;
  // After these tests the stride is at least 1 and capacity - width is not negative, so the
  // division below cannot be by zero.
  if (width < 1 || rows < 1 || stride < width || capacity < width) return 0;
  const int fit = (capacity - width) / stride + 1;
  return fit < rows ? fit : rows;
}
void gr_vram_write(int x, int y, u16 value) {
  g_b->vram_write(x, y, value);
}
u16 gr_vram_read(int x, int y) {
  return g_b->vram_read(x, y);
}
void gr_vram_transfer_in(int x, int y, int w, int h, const u16 *src) {
  g_b->vram_transfer_in(x, y, w, h, src);
}
void gr_vram_transfer_out(int x, int y, int w, int h, u16 *dst) {
  g_b->vram_transfer_out(x, y, w, h, dst);
}
void gr_set_draw_area(int left, int top, int right, int bottom) {
  g_b->set_draw_area(left, top, right, bottom);
}
void gr_get_draw_area(int *left, int *top, int *right, int *bottom) {
  g_b->get_draw_area(left, top, right, bottom);
}
void gr_set_draw_offset(int x, int y) {
  g_b->set_draw_offset(x, y);
}
void gr_wide_configure(int width, int margin) {
  if (g_b->wide_configure) g_b->wide_configure(width, margin);
}
void gr_wide_set_view(int active, int shift, int pad_left, int pad_right) {
  if (g_b->wide_set_view) g_b->wide_set_view(active, shift, pad_left, pad_right);
}
void gr_wide_set_target(int vram_x) {
  if (g_b->wide_set_target) g_b->wide_set_target(vram_x);
}
void gr_wide_disable_target(void) {
  if (g_b->wide_disable_target) g_b->wide_disable_target();
}
void gr_wide_clear(int x, int y, int h, u16 colour) {
  if (g_b->wide_clear) g_b->wide_clear(x, y, h, colour);
}
void gr_wide_clear_margins(int x, int y, int h, u16 colour, int flags) {
  if (g_b->wide_clear_margins) g_b->wide_clear_margins(x, y, h, colour, flags);
}
// Returns 0 when the backend has no widened surfaces, leaving dst untouched.
int gr_render_wide_display(u32 *dst, int stride_bytes, int vram_x, int y, int rows) {
  return g_b->render_wide_display ? g_b->render_wide_display(dst, stride_bytes, vram_x, y, rows) : 0;
}
// Without the slot, width and height are not written, so test the result before reading them.
int gr_wide_dump_full(u32 *dst, int capacity_pixels, int *width, int *height, int vram_x) {
  return g_b->wide_dump_full ? g_b->wide_dump_full(dst, capacity_pixels, width, height, vram_x) : 0;
}
// Judged by the read-out slot alone; the other wide operations are still tested one by one when
// called.
int gr_wide_supported(void) {
  return g_b->render_wide_display ? 1 : 0;
}
// Chosen by g_effective because the table has no slot for this. With software active neither call
// is made.
void gr_sync_cpu(void) {
  if (g_effective == 1) gl_renderer_sync_cpu();
  if (g_effective == 2) vk_renderer_sync_cpu();
}

}  // extern "C"

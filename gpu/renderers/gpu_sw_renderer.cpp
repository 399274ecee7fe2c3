// Software backend: render state, setters, internal scale, draw targets and
// the backend table.
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gpu/gpu_ws_backdrop.h"
#include "gpu/renderers/gpu_sw_renderer_internal.h"

// The one state that the setters fill and the target builders and draw functions read. Draw calls
// carry no clip, blend or mask arguments, so the setters for a primitive must run before it is
// drawn.
SwState g_sw;

u16 *sw_alloc_surface(size_t pixels) {
  // Rows of the large surfaces are pages apart: huge pages keep a triangle's
  // rows in few TLB entries.
  const size_t huge = (size_t)2 << 20;
  // Adds the spare pixels, then rounds up to whole huge pages, since aligned_alloc wants a
  // multiple of the alignment. At scale 2, 2048 x 1024 pixels plus 16 take 4194336 bytes, just
  // over two huge pages, so three are allocated.
  const size_t bytes = ((pixels + SW_SURFACE_PAD) * sizeof(u16) + huge - 1) & ~(huge - 1);
  void *p = std::aligned_alloc(huge, bytes);
  if (!p) return nullptr;
  // Comes before the memset because pages are mapped at first touch. It is only a hint, so its
  // result is ignored.
  madvise(p, bytes, MADV_HUGEPAGE);
  std::memset(p, 0, bytes);
  return (u16 *)p;
}
void sw_free_surface(u16 *p) {
  std::free(p);
}

RasterTarget sw_target_native() {
  return RasterTarget{g_sw.vram, 1024, 512, 1, g_sw.clip_x1, g_sw.clip_y1, g_sw.clip_x2, g_sw.clip_y2, true};
}

RasterTarget sw_target_scaled() {
  const int s = g_sw.scale;
  // Clip edges are inclusive, so the far edge must reach the last sub-pixel of its column: clip_x2
  // = 319 at scale 2 gives 2 * 319 + 1 = 639.
  return RasterTarget{g_sw.hr,
                      g_sw.hr_w,
                      g_sw.hr_h,
                      s,
                      s * g_sw.clip_x1,
                      s * g_sw.clip_y1,
                      s * g_sw.clip_x2 + s - 1,
                      s * g_sw.clip_y2 + s - 1,
                      false};
}

RasterTarget sw_target_wide() {
  const int s = g_sw.scale;
  // Columns are bounded by the view's padding instead of the draw area's x range; rows still
  // follow the draw area.
  return RasterTarget{g_sw.wide_cur,
                      s * g_sw.wide_w,
                      s * 512,
                      s,
                      s * g_sw.view_pad_left,
                      s * g_sw.clip_y1,
                      s * (g_sw.wide_w - g_sw.view_pad_right) - 1,
                      s * (g_sw.clip_y2 + 1) - 1,
                      false};
}

bool sw_backdrop_stretch(bool textured, int x_lo, int x_hi, float *factor, float *centre) {
  return gpu_ws_backdrop_stretch(g_sw.wide_w, g_sw.wide_off, g_sw.wide_cur_base, textured ? 1 : 0, (float)x_lo,
                                 (float)x_hi, factor, centre);
}

extern "C" {

// Resets the drawing state only. Scale, scaled and wide surfaces, and the precise and perspective
// vertices keep their values.
void sw_renderer_init(u16 *vram) {
  g_sw.vram = vram;
  g_sw.clip_x1 = 0;
  g_sw.clip_y1 = 0;
  g_sw.clip_x2 = 1023;
  g_sw.clip_y2 = 511;
  g_sw.semi_trans_enabled = 0;
  g_sw.semi_trans_mode = 0;
  g_sw.mask_set_bit = 0;
  g_sw.mask_check_bit = 0;
  g_sw.tw_mask_x = g_sw.tw_mask_y = g_sw.tw_off_x = g_sw.tw_off_y = 0;
  g_sw.mod_r = g_sw.mod_g = g_sw.mod_b = 128;
  g_sw.raw_texture = 0;
  g_sw.dither = 0;
  g_sw.texture_filter = 0;
}

void sw_renderer_set_scale(int scale) {
  // Surface sizes depend on the scale, so the old ones go before it changes. Pointers obtained
  // from sw_scaled_surface are invalid from here on, and the new surface starts zeroed.
  sw_free_surface(g_sw.hr);
  g_sw.hr = nullptr;
  sw_wide_free_all();
  g_sw.scale = std::clamp(scale, 1, 4);
  g_sw.hr_w = 1024;
  g_sw.hr_h = 512;
  if (g_sw.scale > 1) {
    const int w = 1024 * g_sw.scale, h = 512 * g_sw.scale;
    g_sw.hr = sw_alloc_surface((size_t)w * h);
    if (g_sw.hr) {
      g_sw.hr_w = w;
      g_sw.hr_h = h;
    } else {
      // Without a surface the scale must drop back too, so that scale, hr and its size agree and
      // sw_renderer_scale reports what is in use.
      g_sw.scale = 1;
    }
  }
}

int sw_renderer_scale(void) {
  return g_sw.scale;
}
void sw_set_texture_filter(int on) {
  g_sw.texture_filter = on ? 1 : 0;
}
int sw_texture_filter(void) {
  return g_sw.texture_filter;
}

void sw_set_semi_transparency(int enabled, int mode) {
  g_sw.semi_trans_enabled = enabled ? 1 : 0;
  // The mask keeps sw_blend_slot within the five entries of the kernel tables.
  g_sw.semi_trans_mode = mode & 3;
}

void sw_set_mask_bits(int set_mask, int check_mask) {
  g_sw.mask_set_bit = set_mask ? 1 : 0;
  g_sw.mask_check_bit = check_mask ? 1 : 0;
}

void sw_set_texture_window(u32 bits) {
  // Four 5-bit fields from the lowest bit up: 0x8C63 gives masks 3 and 3, offsets 3 and 1.
  g_sw.tw_mask_x = (u8)(bits & 31);
  g_sw.tw_mask_y = (u8)((bits >> 5) & 31);
  g_sw.tw_off_x = (u8)((bits >> 10) & 31);
  g_sw.tw_off_y = (u8)((bits >> 15) & 31);
}

void sw_set_color_modulation(int r, int g, int b, int raw) {
  g_sw.mod_r = (u8)(r & 255);
  g_sw.mod_g = (u8)(g & 255);
  g_sw.mod_b = (u8)(b & 255);
  g_sw.raw_texture = raw ? 1 : 0;
}

void sw_set_dither(int on) {
  g_sw.dither = on ? 1 : 0;
}

void sw_set_precise_triangle(int valid, int x0, int y0, int x1, int y1, int x2, int y2) {
  g_sw.precise_x16[0] = x0;
  g_sw.precise_y16[0] = y0;
  g_sw.precise_x16[1] = x1;
  g_sw.precise_y16[1] = y1;
  g_sw.precise_x16[2] = x2;
  g_sw.precise_y16[2] = y2;
  // The coordinates above are stored even when this is 0, so check it before using them.
  g_sw.precise_valid = valid ? 1 : 0;
}

void sw_set_perspective_triangle(int valid, float q0, float q1, float q2) {
  g_sw.perspective_q[0] = q0;
  g_sw.perspective_q[1] = q1;
  g_sw.perspective_q[2] = q2;
  // One q that is zero, negative or NaN turns perspective off for the whole triangle.
  g_sw.perspective_valid = valid && q0 > 0.0f && q1 > 0.0f && q2 > 0.0f ? 1 : 0;
  if (g_sw.perspective_valid) ++g_sw.perspective_triangles;
}

int sw_perspective_triangle_count(void) {
  return g_sw.perspective_triangles;
}

void sw_set_draw_area(int x1, int y1, int x2, int y2) {
  // Corners are inclusive. An inverted area is kept as given and accepts no rectangle pixels,
  // since clip_rect then finds an empty range.
  g_sw.clip_x1 = std::clamp(x1, 0, 1023);
  g_sw.clip_y1 = std::clamp(y1, 0, 511);
  g_sw.clip_x2 = std::clamp(x2, 0, 1023);
  g_sw.clip_y2 = std::clamp(y2, 0, 511);
}

void sw_get_draw_area(int *x1, int *y1, int *x2, int *y2) {
  if (x1) *x1 = g_sw.clip_x1;
  if (y1) *y1 = g_sw.clip_y1;
  if (x2) *x2 = g_sw.clip_x2;
  if (y2) *y2 = g_sw.clip_y2;
}

// The GPU adds the draw offset to every vertex before calling.
void sw_set_draw_offset(int, int) {}

// The surface stays owned by the renderer. At scale 1 the result is null, though the size still
// reads 1024 x 512.
const u16 *sw_scaled_surface(int *width, int *height) {
  if (width) *width = g_sw.hr_w;
  if (height) *height = g_sw.hr_h;
  return g_sw.hr;
}

// Entries are matched by position, so their order must follow GpuRenderBackend. Swapping two with
// the same signature, such as sw_set_texture_filter and sw_set_dither, would still compile.
const GpuRenderBackend SW_BACKEND = {
    "software",
    sw_renderer_init,
    sw_renderer_set_scale,
    sw_renderer_scale,
    sw_set_texture_filter,
    sw_texture_filter,
    sw_set_semi_transparency,
    sw_set_mask_bits,
    sw_set_texture_window,
    sw_set_color_modulation,
    sw_set_dither,
    sw_set_precise_triangle,
    sw_set_perspective_triangle,
    sw_fill_rect,
    sw_copy_rect,
    sw_draw_flat_triangle,
    sw_draw_gouraud_triangle,
    sw_draw_textured_triangle,
    sw_draw_shaded_textured_triangle,
    sw_draw_flat_rect,
    sw_draw_textured_rect,
    sw_draw_textured_rect_scaled,
    sw_draw_line,
    sw_draw_shaded_line,
    sw_render_display,
    sw_render_display_hires,
    sw_vram_write,
    sw_vram_read,
    sw_vram_transfer_in,
    sw_vram_transfer_out,
    sw_set_draw_area,
    sw_get_draw_area,
    sw_set_draw_offset,
    sw_wide_configure,
    sw_wide_set_view,
    sw_wide_set_target,
    sw_wide_disable_target,
    sw_wide_clear,
    sw_wide_clear_margins,
    sw_render_wide_display,
    sw_wide_dump_full,
};

}  // extern "C"

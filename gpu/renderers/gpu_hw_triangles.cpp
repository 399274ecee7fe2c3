/*
 * Routes each triangle either to the software renderer or to the card. Every entry point first
 * asks the sink whether it draws; if not, the untouched arguments go to the matching sw_ function.
 * Otherwise vertices are gathered into arrays, colours become floats, and the sink gets them
 * through geometry or textured. Both paths finish with hw_end_triangle.
 */
#include "gpu/renderers/gpu_hw_triangles.h"

#include "gpu/renderers/gpu_sw_renderer.h"

void hw_flat_triangle(const HwTriangleSink &k, int x0, int y0, int x1, int y1, int x2, int y2, u16 colour) {
  if (!k.draws()) {
    sw_draw_flat_triangle(x0, y0, x1, y1, x2, y2, colour);
    // The software path must drop the sub-pixel positions and weights as well, or the next
    // triangle would inherit them.
    return hw_end_triangle(*k.state);
  }
  const int x[3] = {x0, x1, x2}, y[3] = {y0, y1, y2};
  float rgb[3][3];
  // A flat triangle is sent as a shaded one with the same colour at all three corners.
  for (auto &c : rgb) hw_c15_rgb(colour, c);
  k.geometry(x, y, rgb);
  hw_end_triangle(*k.state);
}

void hw_gouraud_triangle(const HwTriangleSink &k, int x0, int y0, u32 c0, int x1, int y1, u32 c1, int x2, int y2,
                         u32 c2) {
  if (!k.draws()) {
    sw_draw_gouraud_triangle(x0, y0, c0, x1, y1, c1, x2, y2, c2);
    return hw_end_triangle(*k.state);
  }
  const int x[3] = {x0, x1, x2}, y[3] = {y0, y1, y2};
  float rgb[3][3];
  hw_c24_rgb(c0, rgb[0]);
  hw_c24_rgb(c1, rgb[1]);
  hw_c24_rgb(c2, rgb[2]);
  k.geometry(x, y, rgb);
  // Comes after the sink call, since it clears flags in the shared state that belong to this
  // triangle.
  hw_end_triangle(*k.state);
}

void hw_textured_triangle(const HwTriangleSink &k, int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1,
                          int x2, int y2, int u2, int v2, u16 clut_x, u16 clut_y, u16 texpage) {
  if (!k.draws()) {
    sw_draw_textured_triangle(x0, y0, u0, v0, x1, y1, u1, v1, x2, y2, u2, v2, clut_x, clut_y, texpage);
    return hw_end_triangle(*k.state);
  }
  const int x[3] = {x0, x1, x2}, y[3] = {y0, y1, y2}, u[3] = {u0, u1, u2}, v[3] = {v0, v1, v2};
  float rgb[3][3];
  // There are no vertex colours here, so colour and raw flag both come from the modulation state.
  hw_modulation_rgb(*k.state, rgb);
  k.textured(x, y, u, v, rgb, clut_x, clut_y, texpage, k.state->mod_raw);
  hw_end_triangle(*k.state);
}

void hw_shaded_textured_triangle(const HwTriangleSink &k, int x0, int y0, int u0, int v0, u32 c0, int x1, int y1,
                                 int u1, int v1, u32 c1, int x2, int y2, int u2, int v2, u32 c2, u16 clut_x,
                                 u16 clut_y, u16 texpage, int raw) {
  if (!k.draws()) {
    sw_draw_shaded_textured_triangle(x0, y0, u0, v0, c0, x1, y1, u1, v1, c1, x2, y2, u2, v2, c2, clut_x, clut_y,
                                     texpage, raw);
    return hw_end_triangle(*k.state);
  }
  const int x[3] = {x0, x1, x2}, y[3] = {y0, y1, y2}, u[3] = {u0, u1, u2}, v[3] = {v0, v1, v2};
  float rgb[3][3];
  hw_c24_rgb(c0, rgb[0]);
  hw_c24_rgb(c1, rgb[1]);
  hw_c24_rgb(c2, rgb[2]);
  // Colours and raw flag come from the arguments here, and the stored modulation is not read.
  k.textured(x, y, u, v, rgb, clut_x, clut_y, texpage, raw ? 1 : 0);
  hw_end_triangle(*k.state);
}

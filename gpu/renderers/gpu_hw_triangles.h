// The triangle drawing operations of the graphics-card backends: the
// vertices' colours are decoded once here and handed to the backend's
// untextured or textured batch, or, while the card does not draw, to the
// software rasteriser.
#ifndef MORV_GPU_RENDERERS_GPU_HW_TRIANGLES_H
#define MORV_GPU_RENDERERS_GPU_HW_TRIANGLES_H

#include "gpu/renderers/gpu_hw_common.h"

struct HwTriangleSink {
  HwDrawState *state;
  bool (*draws)();  // the card draws now
  void (*geometry)(const int *x, const int *y, const float (*rgb)[3]);
  void (*textured)(const int *x, const int *y, const int *u, const int *v, const float (*rgb)[3], u16 clut_x,
                   u16 clut_y, u16 texpage, int raw);
};

void hw_flat_triangle(const HwTriangleSink &k, int x0, int y0, int x1, int y1, int x2, int y2, u16 colour);
void hw_gouraud_triangle(const HwTriangleSink &k, int x0, int y0, u32 c0, int x1, int y1, u32 c1, int x2, int y2,
                         u32 c2);
void hw_textured_triangle(const HwTriangleSink &k, int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1,
                          int x2, int y2, int u2, int v2, u16 clut_x, u16 clut_y, u16 texpage);
void hw_shaded_textured_triangle(const HwTriangleSink &k, int x0, int y0, int u0, int v0, u32 c0, int x1, int y1,
                                 int u1, int v1, u32 c1, int x2, int y2, int u2, int v2, u32 c2, u16 clut_x,
                                 u16 clut_y, u16 texpage, int raw);

#endif

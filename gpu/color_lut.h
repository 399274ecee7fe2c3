/* CRT colour table: maps every 15-bit VRAM colour to 8-bit RGB as a screen
   with given phosphor primaries, gamma, gain and black lift would show it on
   an sRGB (or Display P3) output. */
#ifndef MORV_GPU_COLOR_LUT_H
#define MORV_GPU_COLOR_LUT_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ScreenKind: 0 raw, 1 crt, 2 composite, 3 trinitron */
typedef struct ColorLutConfig {
  s32 kind;
  double strength; /* negative: the kind's own gamma */
  s32 gamut;       /* 1 Display P3 output, else sRGB */
} ColorLutConfig;

/* x, y of red, green, blue and white, then gamma, gain and black lift. */
typedef struct ScreenProfile {
  double rx, ry, gx, gy, bx, by, wx, wy;
  double gamma, gain, lift;
} ScreenProfile;

typedef struct ColorLut ColorLut;

#define COLOR_LUT_BYTES 98305u

ColorLut *color_lut_create(const ColorLutConfig *config);
void color_lut_destroy(ColorLut *table);
int color_lut_is_passthrough(const ColorLut *table);
void color_lut_map555(const ColorLut *table, u16 colour, u8 *r, u8 *g, u8 *b);

#ifdef __cplusplus
}
#endif

#endif

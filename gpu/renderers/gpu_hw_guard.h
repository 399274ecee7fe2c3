// The flash guard's samples on a graphics card: every fourth pixel of every
// second row of the display area, summed on the card per column of samples
// (red, green, blue and an unused word a column) and averaged here.
#ifndef MORV_GPU_RENDERERS_GPU_HW_GUARD_H
#define MORV_GPU_RENDERERS_GPU_HW_GUARD_H

// A VRAM row holds 1024 pixels: at most 256 columns of samples.
enum { HW_GUARD_MAX_COLUMNS = 256, HW_GUARD_COLUMN_STEP = 4, HW_GUARD_ROW_STEP = 2 };

// The columns of samples of an area `width` pixels wide.
int hw_guard_columns(int width);
// The sample averages (blue, green, red) of a width x height area from
// its columns' sums.
void hw_guard_averages(const unsigned *sums, int width, int height, int avg[3]);

#endif

/*
 * Turns per-column colour sums into whole-area averages.
 */
#include "gpu/renderers/gpu_hw_guard.h"

int hw_guard_columns(int width) {
  return (width + HW_GUARD_COLUMN_STEP - 1) / HW_GUARD_COLUMN_STEP;
}

void hw_guard_averages(const unsigned *sums, int width, int height, int avg[3]) {
  // Both counts round up, so width 322 has 81 columns. Width and height must be at least 1, or n
  // below is 0 and the division fails.
  const int columns = hw_guard_columns(width), rows = (height + HW_GUARD_ROW_STEP - 1) / HW_GUARD_ROW_STEP;
  unsigned long long r = 0, g = 0, b = 0;
  for (int i = 0; i < columns; i++) r += sums[4 * i], g += sums[4 * i + 1], b += sums[4 * i + 2];
  const unsigned long long n = (unsigned long long)columns * (unsigned long long)rows;
  avg[0] = (int)(b / n), avg[1] = (int)(g / n), avg[2] = (int)(r / n);
}

// The geometry of the aspect cone and of widened half-angles: a view cone
// whose horizontal tangent grows by (160 + M) / 160.
#include <cmath>

#include "gpu/gpu_ws.h"

extern "C" {

int psx_ws_aspect_cone_contains(int x, int y, int z, int fx, int fy, int fz, int cosine, int margin) {
  if (cosine < 1 || cosine > 1023 || margin < 0) return 0;
  const double h = std::hypot(double(fx), double(fy));
  if (h < 1.0) return 0;
  const double ahead = (double(fx) * x + double(fy) * y + double(fz) * z) / 4096.0;
  if (ahead <= 0.0) return 0;
  const double c = cosine / 1024.0;
  const double tangent = std::sqrt((1.0 - c * c) / (c * c));
  const double vertical = (double(fx) * fz * x - double(z) * h * h + double(fz) * fy * y) / (4096.0 * h);
  if (std::fabs(vertical) > tangent * ahead) return 0;
  const double lateral = std::fabs((double(fy) * x - double(fx) * y) / h);
  return (margin + 160.0) / 160.0 * tangent * ahead >= lateral;
}

int psx_ws_widen_angle_q12(int angle, int margin) {
  const u32 a = u32(angle);
  if (margin < 1 || a == 0) return int(a);
  if (a > 1023) return 1023;
  const double turn = 2.0 * M_PI;
  const double widened = std::atan((margin + 160.0) / 160.0 * std::tan(a * turn / 4096.0)) * 4096.0 / turn;
  const double rounded = std::round(widened);  // half away from zero
  return rounded < 1.0 ? 1 : rounded > 1023.0 ? 1023 : int(rounded);
}

}  // extern "C"

// A backdrop drawn into a native-wide surface: x scaled by `factor` about
// `centre` and rounded half away from zero, as the software rasteriser
// stretches it (a factor of 0 or 1: as it is).
float stretched_x(float x, float factor, float centre) {
  if (factor <= 0.0 || factor == 1.0) return x;
  float t = (x - centre) * factor + centre;
  return sign(t) * floor(abs(t) + 0.5);
}

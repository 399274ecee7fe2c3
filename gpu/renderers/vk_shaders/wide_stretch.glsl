// A backdrop drawn into a native-wide surface: x scaled by `factor` about
// `centre`, or for a negative factor only beyond the band of half-width
// `half_width` / |factor| about it (edge stretch), and rounded half away
// from zero, as the software rasteriser stretches it (a factor of 0 or 1: as
// it is).
float stretched_x(float x, float factor, float centre, float half_width) {
  if (factor == 0.0 || factor == 1.0) return x;
  float t = (x - centre) * factor + centre;
  if (factor < 0.0) {
    float s = -factor, h = half_width / s, l = centre - h, r = centre + h;
    t = x < l ? l + (x - l) * s : (x > r ? r + (x - r) * s : x);
  }
  return sign(t) * floor(abs(t) + 0.5);
}

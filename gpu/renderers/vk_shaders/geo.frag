#version 450
// Colours arrive as 8-bit values / 255 and are cut to 5 bits, stored as
// c << 3; alpha is the mask bit of the batch. Semi-transparency mode 3 adds
// a quarter of the source, divided here as the console divides it.
layout(location = 0) in vec4 v_col;
layout(push_constant) uniform Push {
  vec2 bias;
  float x_shift;
  float half_width;
  int quarter;
} pc;
layout(location = 0) out vec4 o_col;
void main() {
  vec3 c5 = floor((v_col.rgb * 255.0 + 0.5) / 8.0);
  if (pc.quarter != 0) c5 = floor(c5 / 4.0);
  o_col = vec4(c5 * 8.0 / 255.0, v_col.a);
}

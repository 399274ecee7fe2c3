#version 450
#extension GL_GOOGLE_include_directive : require
// Untextured vertices in VRAM pixels to clip space over the scaled image.
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec4 a_col;
layout(push_constant) uniform Push {
  vec2 bias;
  float x_shift;
  float half_width;
  int quarter;
  float x_scale;
  float x_center;
} pc;
layout(location = 0) out vec4 v_col;
#include "wide_stretch.glsl"
void main() {
  gl_Position = vec4((stretched_x(a_pos.x, pc.x_scale, pc.x_center, pc.half_width) + pc.bias.x + pc.x_shift) / pc.half_width - 1.0, (a_pos.y + pc.bias.y) / 256.0 - 1.0,
                     0.0, 1.0);
  v_col = a_col;
}

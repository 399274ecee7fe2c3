#version 450
#extension GL_GOOGLE_include_directive : require
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_col;
layout(location = 3) in vec2 a_tpage;
layout(location = 4) in vec2 a_clut;
layout(location = 5) in float a_depth;
layout(location = 6) in float a_raw;
layout(location = 7) in vec4 a_limits;
layout(location = 8) in float a_q;
layout(location = 9) in float a_semi;
layout(push_constant) uniform Push {
  vec2 bias;
  float x_shift;
  float half_width;
  int pass;
  int mask_set;
  int filter_on;
  float filter_shift;
  ivec4 twin;
  int quarter;
  float x_scale;
  float x_center;
} pc;
layout(location = 0) noperspective out vec2 v_uv;
layout(location = 1) smooth out vec2 v_uv_p;
layout(location = 2) noperspective out vec3 v_col;
layout(location = 3) flat out ivec2 v_tpage;
layout(location = 4) flat out ivec2 v_clut;
layout(location = 5) flat out int v_depth;
layout(location = 6) flat out int v_raw;
layout(location = 7) flat out ivec4 v_limits;
layout(location = 8) flat out int v_persp;
layout(location = 9) flat out int v_semi;
#include "wide_stretch.glsl"
void main() {
  vec4 p = vec4((stretched_x(a_pos.x, pc.x_scale, pc.x_center, pc.half_width) + pc.bias.x + pc.x_shift) / pc.half_width - 1.0,
                (a_pos.y + pc.bias.y) / 256.0 - 1.0, 0.0, 1.0);
  if (a_q > 0.0) p *= 1.0 / a_q;
  gl_Position = p;
  v_uv = a_uv;
  v_uv_p = a_uv;
  v_col = a_col.rgb;
  v_tpage = ivec2(a_tpage + 0.5);
  v_clut = ivec2(a_clut + 0.5);
  v_depth = int(a_depth + 0.5);
  v_raw = int(a_raw + 0.5);
  v_limits = ivec4(floor(a_limits + 0.5));
  v_persp = a_q > 0.0 ? 1 : 0;
  v_semi = int(a_semi + 0.5);
}

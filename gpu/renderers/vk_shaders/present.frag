#version 450
// The source rectangle (u0, v0)-(u1, v1), in normalised coordinates, drawn
// over the viewport with the bound sampler; opaque.
layout(set = 0, binding = 0) uniform sampler2D u_src;
layout(push_constant) uniform Push {
  vec4 uv;
} pc;
layout(location = 0) in vec2 v_corner;
layout(location = 0) out vec4 o_col;
void main() {
  o_col = vec4(texture(u_src, mix(pc.uv.xy, pc.uv.zw, v_corner)).rgb, 1.0);
}

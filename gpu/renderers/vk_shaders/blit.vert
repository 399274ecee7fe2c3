#version 450
// Six vertices from the vertex index over the destination rectangle.
layout(push_constant) uniform Push {
  int pass;
  int mask_set;
  int src_div;
  int reserved;
  ivec2 src_off;
  ivec2 reserved2;
  ivec4 dst;
} pc;
void main() {
  const vec2 corners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(1, 0), vec2(0, 1), vec2(1, 1));
  vec2 c = corners[gl_VertexIndex];
  vec2 p = vec2(pc.dst.xy) + vec2(pc.dst.zw - pc.dst.xy) * c;
  gl_Position = vec4(p.x / 512.0 - 1.0, p.y / 256.0 - 1.0, 0.0, 1.0);
}

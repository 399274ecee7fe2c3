#version 450
// Exact texel fetch from a source at 1/src_div of the target's resolution;
// pass 1 keeps source pixels without the mask bit, pass 2 those with it.
layout(set = 0, binding = 0) uniform sampler2D u_src;
layout(push_constant) uniform Push {
  int pass;
  int mask_set;
  int src_div;
  int reserved;
  ivec2 src_off;
  ivec2 reserved2;
  ivec4 dst;
} pc;
layout(location = 0) out vec4 o_col;
void main() {
  vec4 c = texelFetch(u_src, ivec2(gl_FragCoord.xy) / pc.src_div + pc.src_off, 0);
  bool stp = c.a >= 0.5;
  if (pc.pass == 1 && stp) discard;
  if (pc.pass == 2 && !stp) discard;
  o_col = vec4(c.rgb, stp || pc.mask_set != 0 ? 1.0 : 0.0);
}

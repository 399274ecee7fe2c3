#version 450
// The flash guard's step: the `size` texels of the surface at `origin` into
// the guard's picture, each colour byte a k/256 step from the picture
// shown last towards the surface's, the alpha the surface's; k 0 copies
// the surface.
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 0) uniform sampler2D u_src;
layout(set = 0, binding = 1) uniform sampler2D u_hist;
layout(set = 0, binding = 2, rgba8) uniform writeonly image2D u_out;
layout(push_constant) uniform Push {
  ivec2 origin;
  ivec2 size;
  int k;
} pc;
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (p.x >= pc.size.x || p.y >= pc.size.y) return;
  vec4 c = texelFetch(u_src, pc.origin + p, 0);
  if (pc.k == 0) {
    imageStore(u_out, p, c);
    return;
  }
  ivec3 ci = ivec3(round(c.rgb * 255.0)), hi = ivec3(round(texelFetch(u_hist, p, 0).rgb * 255.0));
  imageStore(u_out, p, vec4(vec3(hi + (((ci - hi) * pc.k) >> 8)) / 255.0, c.a));
}

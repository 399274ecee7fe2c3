#version 450
// The top-left sample of every S x S block of the scaled image back to a
// 16-bit VRAM word in the raw mirror.
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 0) uniform sampler2D u_vram;
layout(set = 0, binding = 1, r16ui) uniform writeonly uimage2D u_raw;
layout(push_constant) uniform Push {
  int scale;
  int x1;
  int y1;
} pc;
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy) + ivec2(pc.x1, pc.y1);
  if (p.x >= 1024 || p.y >= 512) return;
  vec4 c = texelFetch(u_vram, p * pc.scale, 0);
  uvec3 q = uvec3(floor(c.rgb * 255.0 + 0.5)) >> 3u;
  uint v = q.r | (q.g << 5u) | (q.b << 10u) | (c.a >= 0.5 ? 0x8000u : 0u);
  imageStore(u_raw, p, uvec4(v));
}

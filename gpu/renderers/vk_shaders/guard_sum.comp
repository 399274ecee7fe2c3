#version 450
// The flash guard's sums: invocation i adds up red, green and blue of the
// samples of column 4i, every second row, of the `size` native pixels at
// texel `origin`, `scale` texels a pixel.
layout(local_size_x = 64) in;
layout(set = 0, binding = 0) uniform sampler2D u_src;
layout(set = 0, binding = 2, rgba32ui) uniform writeonly uimage2D u_sums;
layout(push_constant) uniform Push {
  ivec2 origin;
  ivec2 size;
  int scale;
} pc;
void main() {
  int i = int(gl_GlobalInvocationID.x);
  if (4 * i >= pc.size.x) return;
  uvec3 sum = uvec3(0u);
  for (int j = 0; j < pc.size.y; j += 2)
    sum += uvec3(round(texelFetch(u_src, pc.origin + ivec2(4 * i, j) * pc.scale, 0).rgb * 255.0));
  imageStore(u_sums, ivec2(i, 0), uvec4(sum, 0u));
}

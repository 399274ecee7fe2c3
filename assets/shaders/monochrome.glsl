// Monochrome: every pixel the luma of its colour (Rec. 601 weights).
vec4 shade(sampler2D source, vec2 uv, vec2 source_size, vec2 output_size) {
  vec3 c = texture(source, uv).rgb;
  return vec4(vec3(dot(c, vec3(0.299, 0.587, 0.114))), 1.0);
}

// Soft CRT: a dark band between the console's lines (at their pitch in the
// window) and a slight lift of the mid tones.
vec4 shade(sampler2D source, vec2 uv, vec2 source_size, vec2 output_size) {
  vec3 c = texture(source, uv).rgb;
  float pitch = max(output_size.y / max(source_size.y, 1.0), 1.0);
  float beam = sin(3.14159265 * fract(gl_FragCoord.y / pitch));
  c *= mix(0.65, 1.0, beam);
  return vec4(pow(max(c, vec3(0.0)), vec3(0.9)), 1.0);
}

#version 450
// Texels and CLUT entries from the raw 16-bit VRAM mirror; pass 1 keeps the
// texels without bit 15, pass 2 those with it, pass 0 all. Output colours
// are 5-bit values stored as c << 3, alpha the mask bit; texels blended in
// semi-transparency mode 3 are divided by 4 here as the console divides them.
// Built with DUAL_SOURCE, pass 3 draws all texels at once: the second output
// holds the source factor (rgb) and the destination factor (alpha) of each
// texel's own blend, from the primitive's mode (v_semi: 0 opaque, else 1 + mode).
layout(location = 0) noperspective in vec2 v_uv;
layout(location = 1) smooth in vec2 v_uv_p;
layout(location = 2) noperspective in vec3 v_col;
layout(location = 3) flat in ivec2 v_tpage;
layout(location = 4) flat in ivec2 v_clut;
layout(location = 5) flat in int v_depth;
layout(location = 6) flat in int v_raw;
layout(location = 7) flat in ivec4 v_limits;
layout(location = 8) flat in int v_persp;
layout(location = 9) flat in int v_semi;
layout(set = 0, binding = 0) uniform usampler2D u_raw;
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
} pc;
#ifdef DUAL_SOURCE
layout(location = 0, index = 0) out vec4 o_col;
layout(location = 0, index = 1) out vec4 o_factor;
#else
layout(location = 0) out vec4 o_col;
#endif

uint raw_at(int x, int y) { return texelFetch(u_raw, ivec2(x & 1023, y & 511), 0).r; }

uint fetch(int u, int v) {
  u &= 255;
  v &= 255;
  if (pc.twin.x != 0 || pc.twin.y != 0) {
    u = (u & ~(pc.twin.x * 8)) | ((pc.twin.z & pc.twin.x) * 8);
    v = (v & ~(pc.twin.y * 8)) | ((pc.twin.w & pc.twin.y) * 8);
  } else {
    u = clamp(u, v_limits.x, v_limits.z);
    v = clamp(v, v_limits.y, v_limits.w);
  }
  if (v_depth == 0) {
    uint w = raw_at(v_tpage.x + (u >> 2), v_tpage.y + v);
    return raw_at(v_clut.x + int((w >> uint((u & 3) * 4)) & 15u), v_clut.y);
  }
  if (v_depth == 1) {
    uint w = raw_at(v_tpage.x + (u >> 1), v_tpage.y + v);
    return raw_at(v_clut.x + int((w >> uint((u & 1) * 8)) & 255u), v_clut.y);
  }
  return raw_at(v_tpage.x + u, v_tpage.y + v);
}

vec3 channels(uint t) { return vec3(float(t & 31u), float((t >> 5) & 31u), float((t >> 10) & 31u)); }

void main() {
  vec2 uv = v_persp != 0 ? v_uv_p : v_uv;
  vec3 c5;
  bool stp;
  if (pc.filter_on == 0) {
    uint t = fetch(int(floor(uv.x)), int(floor(uv.y)));
    if (t == 0u) discard;
    c5 = channels(t);
    stp = (t & 0x8000u) != 0u;
  } else {
    uv += pc.filter_shift;
    ivec2 i = ivec2(floor(uv));
    float fx = uv.x - float(i.x) - 0.5, fy = uv.y - float(i.y) - 0.5;
    int nx = fx >= 0.0 ? i.x + 1 : i.x - 1, ny = fy >= 0.0 ? i.y + 1 : i.y - 1;
    fx = abs(fx);
    fy = abs(fy);
    uint t00 = fetch(i.x, i.y);
    if (t00 == 0u) discard;
    uint t10 = fetch(nx, i.y), t01 = fetch(i.x, ny), t11 = fetch(nx, ny);
    vec4 w = vec4((1.0 - fx) * (1.0 - fy), fx * (1.0 - fy), (1.0 - fx) * fy, fx * fy);
    w *= vec4(1.0, t10 != 0u ? 1.0 : 0.0, t01 != 0u ? 1.0 : 0.0, t11 != 0u ? 1.0 : 0.0);
    float sum = w.x + w.y + w.z + w.w;
    c5 = (channels(t00) * w.x + channels(t10) * w.y + channels(t01) * w.z + channels(t11) * w.w) / sum;
    vec4 s = vec4((t00 & 0x8000u) != 0u ? 1.0 : 0.0, (t10 & 0x8000u) != 0u ? 1.0 : 0.0,
                  (t01 & 0x8000u) != 0u ? 1.0 : 0.0, (t11 & 0x8000u) != 0u ? 1.0 : 0.0);
    stp = dot(s, w) / sum >= 0.5;
    c5 = floor(c5 + 0.5);
  }
  if (pc.pass == 1 && stp) discard;
  if (pc.pass == 2 && !stp) discard;
  if (v_raw == 0) {
    // Modulation by 8-bit factors, 128 = unity, as the console's integer product.
    vec3 m = floor(v_col * 255.0 + 0.5);
    c5 = min(floor(c5 * m / 128.0), vec3(31.0));
  }
  bool blended = pc.pass == 3 && stp && v_semi > 0;
  if (pc.quarter != 0 || (blended && v_semi == 4)) c5 = floor(c5 / 4.0);
  o_col = vec4(c5 * 8.0 / 255.0, stp || pc.mask_set != 0 ? 1.0 : 0.0);
#ifdef DUAL_SOURCE
  // Mode 0 halves both sides; modes 1 and 3 add to the background.
  float f = !blended ? 1.0 : v_semi == 1 ? 0.5 : 1.0;
  o_factor = vec4(f, f, f, !blended ? 0.0 : f);
#endif
}

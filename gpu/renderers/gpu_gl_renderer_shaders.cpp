// The OpenGL backend's GLSL 330 core programs and their building.
//
// The surfaces are RGB5_A1, the console's own pixel format: every write
// stores 5-bit channels and the mask bit, so blended results are quantised
// like the console's after every draw. Sources are exact 5-bit values; the
// blend of mode 0 halves with a factor a little below 0.5 and mode 3 adds a
// source already divided by 4, so rounding to 5 bits lands on the console's
// truncated results. Alpha is the mask bit; stencil bit 0 mirrors it for the
// mask test.
#include <cstdio>

#include "gpu/renderers/gpu_gl_renderer_internal.h"

namespace {

// A backdrop drawn into a native-wide surface: x scaled by u_xscale about
// u_xcenter, or for a negative u_xscale only beyond the band of half-width
// u_xhalf / |u_xscale| about it (edge stretch), and rounded half away from
// zero, as the software rasteriser stretches it (u_xscale 0 or 1: as it is).
#define MORV_GL_STRETCH_GLSL                                             \
  "uniform float u_xscale;\n"                                            \
  "uniform float u_xcenter;\n"                                           \
  "float stretched_x(float x) {\n"                                       \
  "  if (u_xscale == 0.0 || u_xscale == 1.0) return x;\n"                \
  "  float t = (x - u_xcenter) * u_xscale + u_xcenter;\n"                \
  "  if (u_xscale < 0.0) {\n"                                            \
  "    float s = -u_xscale, h = u_xhalf / s;\n"                          \
  "    float l = u_xcenter - h, r = u_xcenter + h;\n"                    \
  "    t = x < l ? l + (x - l) * s : (x > r ? r + (x - r) * s : x);\n"    \
  "  }\n"                                                                \
  "  return sign(t) * floor(abs(t) + 0.5);\n"                            \
  "}\n"

// VRAM pixel coordinates to clip space over the 1024 x 512 surface (over a
// native-wide surface: x moved by u_xoff, 2 * u_xhalf columns wide); the
// shift moves every sample to 1/64 past the pixel's top-left corner.
constexpr const char *kFlatVs = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec4 a_col;
layout(location = 2) in float a_dither;
uniform vec2 u_shift;
uniform float u_xoff;
uniform float u_xhalf;
)" MORV_GL_STRETCH_GLSL R"(
out vec4 v_col;
flat out int v_dither;
void main() {
  gl_Position = vec4((stretched_x(a_pos.x) + u_shift.x + u_xoff) / u_xhalf - 1.0, (a_pos.y + u_shift.y) / 256.0 - 1.0, 0.0, 1.0);
  v_col = a_col;
  v_dither = int(a_dither);
}
)";

// The console's 4 x 4 dither matrix, added to 8-bit channels by the VRAM
// pixel (the surface's pixel over the scale) before they are cut to 5 bits.
#define MORV_GL_DITHER_GLSL                                                                \
  "uniform int u_scale;\n"                                                                 \
  "uniform float u_xoff;\n"                                                                \
  "float dither_offset() {\n"                                                              \
  "  const int m[16] = int[16](-4, 0, -3, 1, 2, -2, 3, -1, -3, 1, -4, 0, 3, -1, 2, -2);\n" \
  "  ivec2 p = ivec2(gl_FragCoord.xy) / u_scale - ivec2(int(u_xoff), 0);\n"                \
  "  return float(m[(p.y & 3) * 4 + (p.x & 3)]);\n"                                        \
  "}\n"

// Colours arrive as 8-bit values / 255, planes anchored half a unit up as
// the console's are, and are dithered or cut to 5 bits.
constexpr const char *kFlatFs = "#version 330 core\n" MORV_GL_DITHER_GLSL R"(
in vec4 v_col;
flat in int v_dither;
uniform int u_quarter;
out vec4 frag;
void main() {
  vec3 c8 = floor(v_col.rgb * 255.0 + 0.5);
  if (v_dither != 0) c8 = clamp(c8 + dither_offset(), 0.0, 255.0);
  vec3 c5 = floor(c8 / 8.0);
  if (u_quarter != 0) c5 = floor(c5 / 4.0);
  frag = vec4(c5 / 31.0, v_col.a);
}
)";

constexpr const char *kTexVs = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_col;
layout(location = 3) in vec2 a_tpage;
layout(location = 4) in vec2 a_clut;
layout(location = 5) in float a_depth;
layout(location = 6) in float a_raw;
layout(location = 7) in vec4 a_limits;
layout(location = 8) in float a_semi;
layout(location = 9) in float a_q;
uniform vec2 u_shift;
uniform float u_xoff;
uniform float u_xhalf;
)" MORV_GL_STRETCH_GLSL R"(
noperspective out vec2 v_uv;
smooth out vec2 v_uv_p;
noperspective out vec3 v_col;
flat out int v_dither;
flat out ivec2 v_tpage;
flat out ivec2 v_clut;
flat out int v_depth;
flat out int v_raw;
flat out ivec4 v_limits;
flat out int v_semi;
flat out int v_persp;
void main() {
  vec4 p = vec4((stretched_x(a_pos.x) + u_shift.x + u_xoff) / u_xhalf - 1.0, (a_pos.y + u_shift.y) / 256.0 - 1.0, 0.0, 1.0);
  if (a_q > 0.0) p *= 1.0 / a_q;
  gl_Position = p;
  v_uv = a_uv;
  v_uv_p = a_uv;
  v_col = a_col.rgb;
  v_dither = int(a_col.a);
  v_tpage = ivec2(a_tpage);
  v_clut = ivec2(a_clut);
  v_depth = int(a_depth);
  v_raw = int(a_raw);
  v_limits = ivec4(floor(a_limits + 0.5));
  v_semi = int(a_semi);
  v_persp = a_q > 0.0 ? 1 : 0;
}
)";

constexpr const char *kTexFs = "#version 330 core\n" MORV_GL_DITHER_GLSL R"(
noperspective in vec2 v_uv;
smooth in vec2 v_uv_p;
noperspective in vec3 v_col;
flat in int v_dither;
flat in ivec2 v_tpage;
flat in ivec2 v_clut;
flat in int v_depth;
flat in int v_raw;
flat in ivec4 v_limits;
flat in int v_semi;
flat in int v_persp;
uniform usampler2D u_vram;
uniform usampler2D u_palette;
uniform int u_semipass;
uniform int u_semimode;
uniform ivec4 u_twin;
uniform int u_maskset;
uniform int u_filter;
uniform float u_filter_shift;
layout(location = 0, index = 0) out vec4 frag;
layout(location = 0, index = 1) out vec4 blend_factor;
const float HALF = 0.49607843;  // 126.5 / 255: halves, rounding to the lower 5-bit value

// VRAM, or a bank smaller than VRAM: 0 outside the bound texture.
uint texel_at(usampler2D t, int x, int y) {
  ivec2 p = ivec2(x & 1023, y & 511);
  return all(lessThan(p, textureSize(t, 0))) ? texelFetch(t, p, 0).r : 0u;
}
uint vram_at(int x, int y) { return texel_at(u_vram, x, y); }
uint palette_at(int x, int y) { return texel_at(u_palette, x, y); }

uint fetch(int u, int v) {
  u &= 255;
  v &= 255;
  if (u_twin.x != 0 || u_twin.y != 0) {
    u = (u & ~(u_twin.x * 8)) | ((u_twin.z & u_twin.x) * 8);
    v = (v & ~(u_twin.y * 8)) | ((u_twin.w & u_twin.y) * 8);
  } else {
    u = clamp(u, v_limits.x, v_limits.z);
    v = clamp(v, v_limits.y, v_limits.w);
  }
  if (v_depth == 0) {
    uint w = vram_at(v_tpage.x + (u >> 2), v_tpage.y + v);
    return palette_at(v_clut.x + int((w >> uint((u & 3) * 4)) & 15u), v_clut.y);
  }
  if (v_depth == 1) {
    uint w = vram_at(v_tpage.x + (u >> 1), v_tpage.y + v);
    return palette_at(v_clut.x + int((w >> uint((u & 1) * 8)) & 255u), v_clut.y);
  }
  return vram_at(v_tpage.x + u, v_tpage.y + v);
}

vec3 channels(uint t) { return vec3(float(t & 31u), float((t >> 5) & 31u), float((t >> 10) & 31u)); }

void main() {
  vec2 uv = v_persp != 0 ? v_uv_p : v_uv;
  vec3 c5;
  bool stp;
  if (u_filter == 0) {
    uint t = fetch(int(floor(uv.x)), int(floor(uv.y)));
    if (t == 0u) discard;
    c5 = channels(t);
    stp = (t & 0x8000u) != 0u;
  } else {
    uv += u_filter_shift;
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
  if (u_semipass == 1 && stp) discard;
  if (u_semipass == 2 && !stp) discard;
  if (v_raw == 0) {
    // Modulation by 8-bit factors, 128 = unity, as the console's integer
    // product, to an 8-bit value that is dithered or cut to 5 bits.
    vec3 m = floor(v_col * 255.0 + 0.5);
    vec3 c8 = floor(c5 * m / 16.0);
    if (v_dither != 0) c8 += dither_offset();
    c5 = floor(clamp(c8, 0.0, 255.0) / 8.0);
  }
  // Blended texels of mode 3 add a quarter of themselves.
  bool blended = v_semi > 0 && stp && (u_semimode == 4 || u_semipass == 2);
  if (blended && v_semi == 4) c5 = floor(c5 / 4.0);
  vec3 rgb = c5 / 31.0;
  float factor = 0.0;
  if (u_semimode == 4 && v_semi > 0 && stp) {
    factor = v_semi == 1 ? HALF : 1.0;
    if (v_semi == 1) rgb *= HALF;
  }
  frag = vec4(rgb, stp || u_maskset != 0 ? 1.0 : 0.0);
  blend_factor = vec4(0.0, 0.0, 0.0, factor);
}
)";

constexpr const char *kBlitVs = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
uniform vec2 u_shift;
void main() { gl_Position = vec4((a_pos.x + u_shift.x) / 512.0 - 1.0, (a_pos.y + u_shift.y) / 256.0 - 1.0, 0.0, 1.0); }
)";

// A blit into a tile: its columns start at VRAM x -u_xoff, 2 * u_xhalf wide.
constexpr const char *kBlitHiVs = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
uniform vec2 u_shift;
uniform float u_xoff;
uniform float u_xhalf;
void main() {
  gl_Position = vec4((a_pos.x + u_shift.x + u_xoff) / u_xhalf - 1.0, (a_pos.y + u_shift.y) / 256.0 - 1.0, 0.0, 1.0);
}
)";

// Exact texel fetch from a source at 1/u_src_div of the target's resolution.
constexpr const char *kBlitFs = R"(#version 330 core
uniform sampler2D u_src;
uniform int u_src_div;
uniform ivec2 u_src_off;
uniform int u_stp_pass;
uniform int u_maskset;
out vec4 frag;
void main() {
  vec4 c = texelFetch(u_src, ivec2(gl_FragCoord.xy) / u_src_div + u_src_off, 0);
  bool stp = c.a >= 0.5;
  if (u_stp_pass == 1 && stp) discard;
  if (u_stp_pass == 2 && !stp) discard;
  frag = vec4(c.rgb, stp || u_maskset != 0 ? 1.0 : 0.0);
}
)";

// A full-screen triangle from the vertex index alone.
constexpr const char *kFullVs = R"(#version 330 core
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The top-left sub-pixel of every S x S block back to a 16-bit VRAM word.
constexpr const char *kPackFs = R"(#version 330 core
uniform sampler2D u_hr;
uniform int u_scale;
out uint o_pix;
void main() {
  vec4 c = texelFetch(u_hr, ivec2(gl_FragCoord.xy) * u_scale, 0);
  uvec3 q = uvec3(c.rgb * 31.0 + 0.5);
  o_pix = q.r | (q.g << 5u) | (q.b << 10u) | (c.a >= 0.5 ? 0x8000u : 0u);
}
)";

// Stencil bit 0 from alpha: only fragments of mask-bit pixels survive. The
// source holds the target from u_off on.
constexpr const char *kStencilFs = R"(#version 330 core
uniform sampler2D u_src;
uniform ivec2 u_off;
out vec4 frag;
void main() {
  if (texelFetch(u_src, ivec2(gl_FragCoord.xy) - u_off, 0).a < 0.5) discard;
  frag = vec4(0.0);
}
)";

// The window's picture: a full-screen triangle over the viewport whose
// top edge samples u_uv_rect.y and bottom edge u_uv_rect.w.
constexpr const char *kPresentVs = R"(#version 330 core
uniform vec4 u_uv_rect;
out vec2 v_uv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  v_uv = vec2(mix(u_uv_rect.x, u_uv_rect.z, p.x), mix(u_uv_rect.y, u_uv_rect.w, 1.0 - p.y));
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Scanlines (one dark band per source row, fading in between 1x and 2x
// vertical magnification) and post gamma, after sampling.
#define MORV_GL_POST_GLSL                                                            \
  "uniform float u_gamma;\n"                                                         \
  "uniform int u_scanline;\n"                                                        \
  "uniform float u_scanline_strength;\n"                                             \
  "uniform float u_scanline_lines;\n"                                                \
  "uniform float u_scanline_scale;\n"                                                \
  "vec3 post(vec3 rgb, float v) {\n"                                                 \
  "  float gate = clamp(u_scanline_scale - 1.0, 0.0, 1.0);\n"                        \
  "  if (u_scanline != 0 && gate > 0.0) {\n"                                         \
  "    float beam = sin(3.14159265 * fract(v * u_scanline_lines));\n"                \
  "    rgb *= 1.0 - u_scanline_strength * gate * (1.0 - beam);\n"                    \
  "  }\n"                                                                            \
  "  if (u_gamma > 0.0 && u_gamma != 1.0) rgb = pow(max(rgb, vec3(0.0)), vec3(1.0 / u_gamma));\n" \
  "  return rgb;\n"                                                                  \
  "}\n"

// One sample (mode 0); sharp bilinear (mode 1: texels flat inside, blended
// over about one box pixel at their edges); Catmull-Rom bicubic from nine
// linear taps (mode 2); or the mean of up to 8 x 8 linear samples over the
// pixel's footprint (mode 3, scaling down). The surface's alpha is the
// mask bit: the window stays opaque.
constexpr const char *kPresentFs = "#version 330 core\n" MORV_GL_POST_GLSL R"(
in vec2 v_uv;
uniform sampler2D u_tex;
uniform vec4 u_uv_rect;
uniform vec2 u_tex_size;
uniform vec2 u_sharp_scale;
uniform int u_sharp;
uniform int u_vram5;
out vec4 frag;
void main() {
  vec3 rgb;
  if (u_sharp == 3) {
    vec2 fp = 1.0 / max(u_sharp_scale, vec2(1e-6));
    ivec2 n = clamp(ivec2(ceil(fp * 0.5)), ivec2(1), ivec2(8));
    vec2 st = fp / vec2(n);
    vec2 base = v_uv * u_tex_size - fp * 0.5 + st * 0.5;
    vec2 lo = min(u_uv_rect.xy, u_uv_rect.zw), hi = max(u_uv_rect.xy, u_uv_rect.zw);
    vec3 sum = vec3(0.0);
    for (int j = 0; j < n.y; ++j)
      for (int i = 0; i < n.x; ++i) sum += texture(u_tex, clamp((base + vec2(i, j) * st) / u_tex_size, lo, hi)).rgb;
    rgb = sum / float(n.x * n.y);
  } else if (u_sharp == 1) {
    vec2 scale = max(u_sharp_scale, vec2(1.0));
    vec2 texel = v_uv * u_tex_size, tf = floor(texel), cd = texel - tf - 0.5, band = 0.5 - 0.5 / scale;
    vec2 f = (cd - clamp(cd, -band, band)) * scale + 0.5;
    vec2 lo = min(u_uv_rect.xy, u_uv_rect.zw), hi = max(u_uv_rect.xy, u_uv_rect.zw);
    rgb = texture(u_tex, clamp((tf + f) / u_tex_size, lo, hi)).rgb;
  } else if (u_sharp == 2) {
    vec2 sp = v_uv * u_tex_size, t1 = floor(sp - 0.5) + 0.5, f = sp - t1;
    vec2 w0 = f * (-0.5 + f * (1.0 - 0.5 * f)), w1 = 1.0 + f * f * (-2.5 + 1.5 * f);
    vec2 w2 = f * (0.5 + f * (2.0 - 1.5 * f)), w3 = f * f * (-0.5 + 0.5 * f), w12 = w1 + w2;
    vec2 t0 = (t1 - 1.0) / u_tex_size, t3 = (t1 + 2.0) / u_tex_size, t12 = (t1 + w2 / w12) / u_tex_size;
    vec2 tx[3] = vec2[3](vec2(t0.x, w0.x), vec2(t12.x, w12.x), vec2(t3.x, w3.x));
    vec2 ty[3] = vec2[3](vec2(t0.y, w0.y), vec2(t12.y, w12.y), vec2(t3.y, w3.y));
    rgb = vec3(0.0);
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) rgb += texture(u_tex, vec2(tx[i].x, ty[j].x)).rgb * tx[i].y * ty[j].y;
  } else {
    rgb = texture(u_tex, v_uv).rgb;
  }
  // 5-bit surface channels widened as c << 3 when asked:
  // each texel's own channels when sampled nearest (1), the blend of
  // filtered samples scaled alike (2).
  if (u_vram5 == 1) rgb = floor(rgb * 31.0 + 0.5) * (8.0 / 255.0);
  if (u_vram5 == 2) rgb *= 248.0 / 255.0;
  frag = vec4(post(rgb, v_uv.y), 1.0);
}
)";

// Two captured pictures cross-faded; in change-adaptive mode (1) pixels
// that changed much switch from the older to the newer at the half.
constexpr const char *kInterpFs = "#version 330 core\n" MORV_GL_POST_GLSL R"(
in vec2 v_uv;
uniform sampler2D u_prev;
uniform sampler2D u_curr;
uniform float u_alpha;
uniform int u_blend_mode;
out vec4 frag;
void main() {
  vec3 p = texture(u_prev, v_uv).rgb, c = texture(u_curr, v_uv).rgb;
  float a = u_alpha;
  if (u_blend_mode == 1) {
    vec3 d = abs(c - p);
    float safe = 1.0 - smoothstep(0.08, 0.20, max(d.r, max(d.g, d.b)));
    a = mix(step(0.5, a), a, safe);
  }
  frag = vec4(post(mix(p, c, a), v_uv.y), 1.0);
}
)";

GLuint compile_shader(GLenum stage, const char *source) {
  const GLuint s = gl.CreateShader(stage);
  gl.ShaderSource(s, 1, &source, nullptr);
  gl.CompileShader(s);
  GLint ok = 0;
  gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return s;
  char log[1024] = {};
  gl.GetShaderInfoLog(s, sizeof log, nullptr, log);
  std::printf("morvathen: GL shader compile failed: %s\n", log);
  gl.DeleteShader(s);
  return 0;
}

GLuint build_program_ex(const char *vs, const char *fs, bool dual) {
  const GLuint v = compile_shader(GL_VERTEX_SHADER, vs);
  const GLuint f = v ? compile_shader(GL_FRAGMENT_SHADER, fs) : 0;
  if (!f) {
    if (v) gl.DeleteShader(v);
    return 0;
  }
  const GLuint p = gl.CreateProgram();
  gl.AttachShader(p, v);
  gl.AttachShader(p, f);
  if (dual) {
    gl.BindFragDataLocationIndexed(p, 0, 0, "frag");
    gl.BindFragDataLocationIndexed(p, 0, 1, "blend_factor");
  }
  gl.LinkProgram(p);
  gl.DeleteShader(v);
  gl.DeleteShader(f);
  GLint ok = 0;
  gl.GetProgramiv(p, GL_LINK_STATUS, &ok);
  if (ok) return p;
  char log[1024] = {};
  gl.GetProgramInfoLog(p, sizeof log, nullptr, log);
  std::printf("morvathen: GL program link failed: %s\n", log);
  gl.DeleteProgram(p);
  return 0;
}

bool build(GlProgram &out, const char *vs, const char *fs, bool dual) {
  out.id = build_program_ex(vs, fs, dual);
  if (!out.id) return false;
  out.u_shift = gl.GetUniformLocation(out.id, "u_shift");
  out.u_xoff = gl.GetUniformLocation(out.id, "u_xoff");
  out.u_xhalf = gl.GetUniformLocation(out.id, "u_xhalf");
  out.u_xscale = gl.GetUniformLocation(out.id, "u_xscale");
  out.u_xcenter = gl.GetUniformLocation(out.id, "u_xcenter");
  return true;
}

}  // namespace

GLuint gl_build_program(const char *vs, const char *fs) {
  return build_program_ex(vs, fs, false);
}

GLuint gl_build_present_program(const char *fs) {
  return build_program_ex(kPresentVs, fs, false);
}

bool gl_build_programs() {
  GlState &s = g_gl;
  if (!build(s.geo, kFlatVs, kFlatFs, false) || !build(s.tex, kTexVs, kTexFs, true) ||
      !build(s.blit, kBlitVs, kBlitFs, false) || !build(s.blit_hi, kBlitHiVs, kBlitFs, false) || !build(s.pack, kFullVs, kPackFs, false) ||
      !build(s.stencil, kFullVs, kStencilFs, false) || !build(s.present, kPresentVs, kPresentFs, false) ||
      !build(s.interp, kPresentVs, kInterpFs, false))
    return false;
  const auto interp_u = [&s](const char *name) { return gl.GetUniformLocation(s.interp.id, name); };
  s.in_u_uv_rect = interp_u("u_uv_rect");
  s.in_u_prev = interp_u("u_prev");
  s.in_u_curr = interp_u("u_curr");
  s.in_u_alpha = interp_u("u_alpha");
  s.in_u_blend_mode = interp_u("u_blend_mode");
  s.in_u_gamma = interp_u("u_gamma");
  s.in_u_scanline = interp_u("u_scanline");
  s.in_u_scanline_strength = interp_u("u_scanline_strength");
  s.in_u_scanline_lines = interp_u("u_scanline_lines");
  s.in_u_scanline_scale = interp_u("u_scanline_scale");
  const auto present_u = [&s](const char *name) { return gl.GetUniformLocation(s.present.id, name); };
  s.pr_u_tex = present_u("u_tex");
  s.pr_u_uv_rect = present_u("u_uv_rect");
  s.pr_u_tex_size = present_u("u_tex_size");
  s.pr_u_sharp_scale = present_u("u_sharp_scale");
  s.pr_u_sharp = present_u("u_sharp");
  s.pr_u_gamma = present_u("u_gamma");
  s.pr_u_scanline = present_u("u_scanline");
  s.pr_u_scanline_strength = present_u("u_scanline_strength");
  s.pr_u_scanline_lines = present_u("u_scanline_lines");
  s.pr_u_scanline_scale = present_u("u_scanline_scale");
  s.tex_u_vram = gl.GetUniformLocation(s.tex.id, "u_vram");
  s.tex_u_palette = gl.GetUniformLocation(s.tex.id, "u_palette");
  s.tex_u_twin = gl.GetUniformLocation(s.tex.id, "u_twin");
  s.tex_u_semipass = gl.GetUniformLocation(s.tex.id, "u_semipass");
  s.tex_u_semimode = gl.GetUniformLocation(s.tex.id, "u_semimode");
  s.tex_u_maskset = gl.GetUniformLocation(s.tex.id, "u_maskset");
  s.tex_u_filter = gl.GetUniformLocation(s.tex.id, "u_filter");
  s.tex_u_filter_shift = gl.GetUniformLocation(s.tex.id, "u_filter_shift");
  s.geo_u_quarter = gl.GetUniformLocation(s.geo.id, "u_quarter");
  s.geo_u_scale = gl.GetUniformLocation(s.geo.id, "u_scale");
  s.tex_u_scale = gl.GetUniformLocation(s.tex.id, "u_scale");
  s.blit_u_src = gl.GetUniformLocation(s.blit.id, "u_src");
  s.blit_u_div = gl.GetUniformLocation(s.blit.id, "u_src_div");
  s.blit_u_off = gl.GetUniformLocation(s.blit.id, "u_src_off");
  s.blit_u_stp = gl.GetUniformLocation(s.blit.id, "u_stp_pass");
  s.blit_u_maskset = gl.GetUniformLocation(s.blit.id, "u_maskset");
  s.bh_u_src = gl.GetUniformLocation(s.blit_hi.id, "u_src");
  s.bh_u_div = gl.GetUniformLocation(s.blit_hi.id, "u_src_div");
  s.bh_u_off = gl.GetUniformLocation(s.blit_hi.id, "u_src_off");
  s.bh_u_stp = gl.GetUniformLocation(s.blit_hi.id, "u_stp_pass");
  s.bh_u_maskset = gl.GetUniformLocation(s.blit_hi.id, "u_maskset");
  s.stencil_u_off = gl.GetUniformLocation(s.stencil.id, "u_off");
  s.pack_u_hr = gl.GetUniformLocation(s.pack.id, "u_hr");
  s.pack_u_scale = gl.GetUniformLocation(s.pack.id, "u_scale");
  s.stencil_u_src = gl.GetUniformLocation(s.stencil.id, "u_src");
  return true;
}

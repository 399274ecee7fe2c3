// OpenGL backend: the user's presentation shader. Its fragment source
// defines vec4 shade(sampler2D source, vec2 uv, vec2 source_size,
// vec2 output_size); the presenter wraps it with its own vertex stage and
// runs it in place of its present program (no scanlines or gamma then).
#include <string>

#include "gpu/renderers/gpu_gl_renderer_internal.h"

namespace {

constexpr const char *kHead = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_tex;
uniform vec2 u_source_size;
uniform vec2 u_output_size;
out vec4 frag;
#line 1
)";
constexpr const char *kTail = R"(
void main() { frag = vec4(shade(u_tex, v_uv, u_source_size, u_output_size).rgb, 1.0); }
)";

struct UserShader {
  GLuint id = 0;
  GLint u_tex = -1, u_uv_rect = -1, u_source = -1, u_output = -1;
  bool linear = false;
};
UserShader s_user;

}  // namespace

void gl_user_shader_release() {
  if (s_user.id) gl.DeleteProgram(s_user.id);
  s_user = UserShader{};
}

bool gl_user_shader_bind(const GlQuadSource &q, const GlBox &b, GLint *uv_rect_loc) {
  if (!s_user.id) return false;
  gl.UseProgram(s_user.id);
  gl.Uniform1i(s_user.u_tex, 0);
  gl.Uniform2f(s_user.u_source, (float)q.w, (float)q.h);
  gl.Uniform2f(s_user.u_output, (float)b.w, (float)b.h);
  *uv_rect_loc = s_user.u_uv_rect;
  return true;
}

bool gl_user_shader_linear() {
  return s_user.linear;
}

extern "C" int gl_renderer_set_user_shader(const char *fragment, int linear) {
  if (!g_gl.raster_ok || !gl_make_current()) return 0;
  gl_user_shader_release();
  if (!fragment || !*fragment) return 1;
  const std::string fs = std::string(kHead) + fragment + kTail;
  const GLuint id = gl_build_present_program(fs.c_str());
  if (!id) return 0;
  s_user.id = id;
  s_user.u_tex = gl.GetUniformLocation(id, "u_tex");
  s_user.u_uv_rect = gl.GetUniformLocation(id, "u_uv_rect");
  s_user.u_source = gl.GetUniformLocation(id, "u_source_size");
  s_user.u_output = gl.GetUniformLocation(id, "u_output_size");
  s_user.linear = linear != 0;
  gl_present_reset();
  return 1;
}

#version 450
// The image's texel; its alpha blends it over the window.
layout(binding = 0) uniform sampler2D u_tex;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 frag;
void main() {
  frag = texture(u_tex, v_uv);
}

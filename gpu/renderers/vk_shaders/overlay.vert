#version 450
// One triangle over the viewport; v = 0 at its top edge.
layout(location = 0) out vec2 v_uv;
void main() {
  vec2 c = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
  v_uv = c;
  gl_Position = vec4(c * 2.0 - 1.0, 0.0, 1.0);
}

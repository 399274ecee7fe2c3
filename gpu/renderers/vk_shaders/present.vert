#version 450
// One triangle covering the viewport, from the vertex index; the corner
// (0,0)-(1,1) of the viewport is passed on for the source rectangle.
layout(location = 0) out vec2 v_corner;
void main() {
  vec2 c = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
  v_corner = c;
  gl_Position = vec4(2.0 * c - 1.0, 0.0, 1.0);
}

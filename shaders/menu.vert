#version 450
// Dear ImGui's vertices: window-space position, texture coordinate and colour. The push
// constants map the display rectangle onto clip space.
layout(location = 0) in vec2 in_pos;
layout(location = 1) in vec2 in_uv;
layout(location = 2) in vec4 in_col;

layout(push_constant) uniform Transform {
  vec2 scale;
  vec2 translate;
} u;

layout(location = 0) out vec2 v_uv;
layout(location = 1) out vec4 v_col;

void main() {
  v_uv = in_uv;
  v_col = in_col;
  gl_Position = vec4(in_pos * u.scale + u.translate, 0.0, 1.0);
}

#version 450
// The vertex colour times the bound texture (the font atlas or an uploaded image).
layout(set = 0, binding = 0) uniform sampler2D u_tex;

layout(location = 0) in vec2 v_uv;
layout(location = 1) in vec4 v_col;
layout(location = 0) out vec4 o_col;

void main() { o_col = v_col * texture(u_tex, v_uv); }

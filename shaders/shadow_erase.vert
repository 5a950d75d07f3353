#version 450
// Puts the shadow map back to depth 0 over the boxes of map texels the last draw reached
// (skin_shadow.vert), widened by the slack the shadow pass allows them (two texels below,
// three above): the next draw begins with it instead of clearing the whole map. An
// instance per box, two triangles each; a box no vertex widened is empty and draws nothing.
layout(std430, set = 0, binding = 4) readonly buffer Bounds {
  uvec4 box_count;
  uvec4 boxes[];
};
layout(push_constant) uniform Map {
  float size;
} m;
const int kBoundsBias = 2097152;

void main() {
  uvec4 box = boxes[gl_InstanceIndex];
  uvec2 lo = box.xy, hi = ~box.zw;
  int corner = gl_VertexIndex % 6;
  vec2 pick = vec2(corner == 1 || corner == 2 || corner == 4, corner == 2 || corner == 4 || corner == 5);
  vec2 first = clamp(vec2(ivec2(lo) - kBoundsBias - 2), 0.0, m.size);
  vec2 end = clamp(vec2(ivec2(hi) - kBoundsBias + 4), 0.0, m.size);  // one past the last texel
  if (any(greaterThan(lo, hi))) end = first;
  gl_Position = vec4(mix(first, end, pick) / m.size * 2.0 - 1.0, 0.0, 1.0);
}

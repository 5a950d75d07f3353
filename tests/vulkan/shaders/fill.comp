#version 450
// texel (x, y) = row[y] * kRowScale + x + add, inside size.
layout(local_size_x = 8, local_size_y = 8) in;
layout(constant_id = 0) const uint kRowScale = 1000u;
layout(set = 0, binding = 0, r32ui) uniform writeonly uimage2D img;
layout(set = 0, binding = 1) readonly buffer Rows {
  uint row[];
};
layout(push_constant) uniform Push {
  uint add;
  uint pad;
  uvec2 size;
} pc;
void main() {
  uvec2 g = gl_GlobalInvocationID.xy;
  if (any(greaterThanEqual(g, pc.size))) return;
  imageStore(img, ivec2(g), uvec4(row[g.y] * kRowScale + g.x + pc.add));
}

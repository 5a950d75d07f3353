#version 450
// Outlines over the live composite: around the silhouettes of the two ids the game asks
// for, and of the hoverable object under the pointer, drawn where a pixel outside the
// silhouette finds it within the radius in one of 24 directions.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 0) uniform sampler2D t_ids;  // object id / 65535 per pixel
layout(set = 0, binding = 1, rgba8) uniform image2D io_colour;

layout(push_constant) uniform OutlinePush {
  ivec4 ids;         // first id, second id, radius in pixels, 0
  vec4 colour_a;     // colour and opacity of the first id's outline
  vec4 colour_b;     // ... of the second's, and of the hovered object's
  ivec4 pointer;     // pointer in composite pixels, (-1, -1) off the game picture
  uvec4 hoverable[2];  // bit n: id n may be hovered
} p;

uint IdAt(ivec2 c) {
  ivec2 size = textureSize(t_ids, 0);
  return uint(texelFetch(t_ids, clamp(c, ivec2(0), size - 1), 0).r * 65535.0 + 0.5);
}

bool Hoverable(uint id) {
  return id != 0u && id < 256u && ((p.hoverable[id >> 7][(id >> 5) & 3u] >> (id & 31u)) & 1u) != 0u;
}

void main() {
  ivec2 xy = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(xy, imageSize(io_colour)))) return;
  uint first = uint(p.ids.x), second = uint(p.ids.y);
  uint hovered = 0u;
  if (p.pointer.x >= 0) {
    uint h = IdAt(p.pointer.xy);
    if (Hoverable(h)) hovered = h;
  }
  uint here = IdAt(xy);
  bool near_first = false, near_second = false;
  for (int k = 0; k < 24; ++k) {
    float a = float(k) * (6.28318531 / 24.0);
    uint id = IdAt(xy + ivec2(round(vec2(cos(a), sin(a)) * float(p.ids.z))));
    if (id == 0u || id == here) continue;
    near_first = near_first || (first != 0u && id == first);
    near_second = near_second || (id == second && second != 0u) || id == hovered;
  }
  if (!near_first && !near_second) return;
  vec4 line = near_first ? p.colour_a : p.colour_b;
  vec4 c = imageLoad(io_colour, xy);
  imageStore(io_colour, xy, vec4(mix(c.rgb, line.rgb, line.a), c.a));
}

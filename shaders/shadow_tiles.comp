#version 450
#extension GL_GOOGLE_include_directive : require
// The tiles of the composite that the shadow pass must visit. An invocation takes a whole
// tile: the skip test's map point is linear in the pixel over the composite depth, so the
// tile's corners and its least and greatest depth bound the map points of all its pixels,
// and shadow.comp's test is made once on those bounds (a little wider, so that no rounding
// loses a pixel the pass's own test would keep).
layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 4, r32ui) uniform readonly uimage2D u_composite_depth;
#include "shadow_skip.glsl"

const float kWider = 0.25;

bool Reached(uvec2 tile) {
  ivec2 size = ivec2(b.width, b.height) * b.scale;
  ivec2 first = ivec2(tile) * kTile, last = min(first + kTile, size) - 1;
  uint z_min = 0xFFFFFFFFu, z_max = 0u;
  for (int y = first.y; y <= last.y; ++y) {
    for (int x = first.x; x <= last.x; ++x) {
      uint z = imageLoad(u_composite_depth, ivec2(x, y)).r;
      if (z != 0u) z_min = min(z_min, z);
      z_max = max(z_max, z);
    }
  }
  if (z_max == 0u) return false;  // the sky throughout
  // The linear part at the corners, then over the reciprocal depths.
  vec3 a0 = float(first.x) * p.ex.xyz + float(first.y) * p.ey.xyz + p.e0.xyz;
  vec3 a1 = float(last.x) * p.ex.xyz + float(first.y) * p.ey.xyz + p.e0.xyz;
  vec3 a2 = float(first.x) * p.ex.xyz + float(last.y) * p.ey.xyz + p.e0.xyz;
  vec3 a3 = float(last.x) * p.ex.xyz + float(last.y) * p.ey.xyz + p.e0.xyz;
  vec3 lo = min(min(a0, a1), min(a2, a3)), hi = max(max(a0, a1), max(a2, a3));
  float near = 1.0 / float(z_min), far = 1.0 / float(z_max);
  vec3 m_lo = min(lo * near, lo * far) + p.k.xyz, m_hi = max(hi * near, hi * far) + p.k.xyz;
  // Rounding grows with the terms summed, which may cancel.
  vec3 rounding = 1e-5 * ((float(last.x) * abs(p.ex.xyz) + float(last.y) * abs(p.ey.xyz) + abs(p.e0.xyz)) * near +
                          abs(p.k.xyz));
  vec2 slack = 1.5 + kWider + rounding.xy;
  vec2 t_lo = m_lo.xy - slack, t_hi = m_hi.xy + slack;
  if (any(lessThan(t_hi, vec2(0.0))) || any(greaterThanEqual(t_lo, vec2(b.map_size)))) return false;
  bool reached = m_lo.z + b.bias < (1.0 + kWider) * 1e-3 + rounding.z;
  for (uint k = 0u; k < box_count.x; ++k) {
    vec2 box_lo = vec2(boxes[k].xy) - kBoundsBias - 2.0, box_hi = vec2(~boxes[k].zw) - kBoundsBias + 3.0;
    reached = reached || (all(greaterThanEqual(t_hi, box_lo)) && all(lessThanEqual(t_lo, box_hi)));
  }
  return reached;
}

void main() {
  uvec2 tile = gl_GlobalInvocationID.xy;
  if (any(greaterThanEqual(tile, uvec2(p.grid.xy)))) return;
  if (p.grid.z != 0 || Reached(tile)) tile_words[atomicAdd(dispatch_groups.x, 1u)] = tile.x | tile.y << 16;
}

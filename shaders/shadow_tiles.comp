#version 450
#extension GL_GOOGLE_include_directive : require
// The tiles of the composite that the shadow pass must visit. An invocation takes a whole
// tile: the skip test's map point and the world point are linear in the pixel over the
// composite depth, so the tile's corners and its least and greatest depth bound those of
// all its pixels, and shadow.comp's tests are made once on those bounds (a little wider,
// so that no rounding loses a pixel the pass's own tests would keep): a tile is left out
// when no pixel can be shaded, or when all lie on one character's own body. The depths are
// bounded by those of the GS pixels whose samples the tile holds, from the ranges the
// composite left (a pair of words per GS pixel, not a sample each).
layout(local_size_x = 8, local_size_y = 8) in;

layout(std430, set = 0, binding = 8) readonly buffer DepthRanges { uvec2 depth_ranges[]; };
#include "shadow_skip.glsl"
// The world point of a pixel in the same linear form as the map point.
layout(std140, set = 0, binding = 7) uniform WorldPlanes {
  vec4 ex, ey, e0, k;
} w;

const float kWider = 0.25;
const float kBodyHeight = 0.05;  // as shadow.comp

struct Bounds3 {
  vec3 lo, hi, rounding;
};

// The bounds of (x ex + y ey + e0) * r + k over the tile's pixels (first to last) and the
// reciprocal depths r in [far, near], with the rounding to allow for: it grows with the
// terms summed, which may cancel.
Bounds3 Bound(vec3 ex, vec3 ey, vec3 e0, vec3 k, ivec2 first, ivec2 last, float near, float far) {
  vec3 a0 = float(first.x) * ex + float(first.y) * ey + e0;
  vec3 a1 = float(last.x) * ex + float(first.y) * ey + e0;
  vec3 a2 = float(first.x) * ex + float(last.y) * ey + e0;
  vec3 a3 = float(last.x) * ex + float(last.y) * ey + e0;
  vec3 lo = min(min(a0, a1), min(a2, a3)), hi = max(max(a0, a1), max(a2, a3));
  Bounds3 r;
  r.lo = min(lo * near, lo * far) + k;
  r.hi = max(hi * near, hi * far) + k;
  r.rounding = 1e-5 * ((float(last.x) * abs(ex) + float(last.y) * abs(ey) + abs(e0)) * near + abs(k));
  return r;
}

// Every point of the box lies on character k's body (see OnCharacter in shadow.comp).
bool OnBody(Bounds3 world, int k) {
  vec3 c = b.chars[k].xyz;
  float slack = 1e-3 + max(world.rounding.x, max(world.rounding.y, world.rounding.z));
  float lowest = b.up.y > 0.0 ? world.lo.y - c.y : c.y - world.hi.y;
  vec2 across = max(abs(world.lo.xz - c.xz), abs(world.hi.xz - c.xz));
  return lowest > kBodyHeight + slack && length(across) < b.chars[k].w - slack;
}

// The GS pixel of a sample coordinate: (v + 0.5) / scale in floats, which lies at least
// 0.5 / scale (1 / 16 at scale 8) from an integer, far more than the division's rounding;
// a software driver divides integers lane by lane.
ivec2 GsPixelOf(ivec2 v) { return ivec2(floor((vec2(v) + 0.5) / float(b.scale))); }

bool Reached(uvec2 tile) {
  ivec2 size = ivec2(b.width, b.height) * b.scale;
  ivec2 first = ivec2(tile) * kTile, last = min(first + kTile, size) - 1;
  ivec2 g0 = GsPixelOf(first), g1 = GsPixelOf(last);
  uint z_min = 0xFFFFFFFFu, z_max = 0u;
  for (int y = g0.y; y <= g1.y; ++y) {
    for (int x = g0.x; x <= g1.x; ++x) {
      uvec2 range = depth_ranges[y * b.width + x];
      z_min = min(z_min, range.x);
      z_max = max(z_max, range.y);
    }
  }
  if (z_max == 0u) return false;  // the sky throughout
  float near = 1.0 / float(z_min), far = 1.0 / float(z_max);
  Bounds3 m = Bound(p.ex.xyz, p.ey.xyz, p.e0.xyz, p.k.xyz, first, last, near, far);
  vec2 slack = 1.5 + kWider + m.rounding.xy;
  vec2 t_lo = m.lo.xy - slack, t_hi = m.hi.xy + slack;
  if (any(lessThan(t_hi, vec2(0.0))) || any(greaterThanEqual(t_lo, vec2(b.map_size)))) return false;
  bool reached = m.lo.z + b.bias < (1.0 + kWider) * 1e-3 + m.rounding.z;
  for (uint k = 0u; k < box_count.x; ++k) {
    vec2 box_lo = vec2(boxes[k].xy) - kBoundsBias - 2.0, box_hi = vec2(~boxes[k].zw) - kBoundsBias + 3.0;
    reached = reached || (all(greaterThanEqual(t_hi, box_lo)) && all(lessThanEqual(t_lo, box_hi)));
  }
  Bounds3 world = Bound(w.ex.xyz, w.ey.xyz, w.e0.xyz, w.k.xyz, first, last, near, far);
  for (int k = 0; k < b.characters; ++k) reached = reached && !OnBody(world, k);
  return reached;
}

void main() {
  uvec2 tile = gl_GlobalInvocationID.xy;
  if (any(greaterThanEqual(tile, uvec2(p.grid.xy)))) return;
  if (p.grid.z != 0 || Reached(tile)) tile_words[atomicAdd(dispatch_groups.x, 1u)] = tile.x | tile.y << 16;
}

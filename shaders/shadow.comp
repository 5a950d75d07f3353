#version 450
#extension GL_GOOGLE_include_directive : require
// Shadows of the characters over the composite: each pixel's surface (its composite depth)
// back to the world through the game's camera, into the light's view, tested against the
// characters' depth from the light (3 x 3 samples for a soft edge) and darkened by the
// strength; a group for each tile shadow_tiles.comp listed. A character's own body (above
// its origin, within its radius of the vertical through it) receives none, as the map is
// too coarse for it.
layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 0) uniform sampler2D u_native_depth;
layout(set = 0, binding = 1) uniform sampler2D u_shadow;
layout(set = 0, binding = 2, rgba8) uniform image2D u_composite;
layout(set = 0, binding = 4, r32ui) uniform readonly uimage2D u_composite_depth;
#include "shadow_skip.glsl"

const float kDarkest = 0.6;    // what full strength takes off a shadowed pixel
const float kBodyHeight = 0.05;  // above its origin, a character's own body

// The game's projection: primitive coordinate 2048 at the optical centre, y down, and a Z
// that is the largest depth value times near / depth.
vec3 ViewOf(vec2 screen, float z_gs) {
  float depth = b.cam0.z * (b.zinv - 1.0) / z_gs;
  return vec3((screen.x - 2048.0) * depth / b.cam0.x, -(screen.y - 2048.0) * depth / b.cam0.y, depth);
}

bool OnCharacter(vec3 world) {
  for (int k = 0; k < b.characters; ++k) {
    vec3 d = world - b.chars[k].xyz;
    float height = dot(d, b.up.xyz);
    if (height > kBodyHeight && length(d - height * b.up.xyz) < b.chars[k].w) return true;
  }
  return false;
}

// Where the shadow pass drew a world point: its map texel and its depth there.
void MapPoint(vec3 world, out vec2 texel, out float receiver) {
  vec3 l = (b.light * vec4(world, 1.0)).xyz;
  float half_size = float(b.map_size) * 0.5;
  texel = l.xy * half_size + half_size + 0.5;
  receiver = l.z * 0.49 + 0.5;
}

// No texel the test reads can hide the surface at xy: all lie outside the map, or none
// holds a character and the cleared depth 0 they keep hides only a receiver below the
// bias. The slack covers rounding between this form, the vertex stage's transform and
// the exact one.
bool Unshadowed(ivec2 xy, float z_gs) {
  vec3 m = (float(xy.x) * p.ex.xyz + float(xy.y) * p.ey.xyz + p.e0.xyz) / z_gs + p.k.xyz;
  vec2 texel = m.xy;
  if (any(lessThan(texel + 1.5, vec2(0.0))) || any(greaterThanEqual(texel - 1.5, vec2(b.map_size)))) return true;
  if (m.z + b.bias < 1e-3) return false;
  for (uint k = 0u; k < box_count.x; ++k) {
    vec2 lo = vec2(boxes[k].xy) - kBoundsBias - 2.0, hi = vec2(~boxes[k].zw) - kBoundsBias + 3.0;
    if (all(greaterThanEqual(texel + 1.0, lo)) && all(lessThanEqual(texel - 1.0, hi))) return false;
  }
  return true;
}

// The 3 x 3 texels around the one under the point, read as four 2 x 2 gathers (a software
// driver pays for a gather little more than for a single fetch); texels outside the map hide
// nothing. A gather at the corner shared by its four texels lies half a texel inside each,
// so no rounding of the coordinate picks another.
float Shadowed(vec2 texel, float receiver) {
  ivec2 base = ivec2(floor(texel));
  float occluded = 0.0;
  for (int gy = -1; gy <= 1; gy += 2) {
    for (int gx = -1; gx <= 1; gx += 2) {
      ivec2 t0 = base + ivec2(gx, gy);  // the gather's lower texel in x and y
      // Texels (t0.x, t0.y + 1), (t0.x + 1, t0.y + 1), (t0.x + 1, t0.y), (t0.x, t0.y).
      vec4 occluder = textureGather(u_shadow, (vec2(t0) + 1.0) / float(b.map_size), 0);
      ivec4 x = t0.x + ivec4(0, 1, 1, 0), y = t0.y + ivec4(1, 1, 0, 0);
      // Of the 4 x 4 gathered, the 3 x 3 around base that lie in the map.
      uvec4 size = uvec4(b.map_size);
      vec4 inside = vec4(lessThan(uvec4(x), size)) * vec4(lessThan(uvec4(y), size)) *
                    vec4(lessThanEqual(x, ivec4(base.x + 1))) * vec4(lessThanEqual(y, ivec4(base.y + 1)));
      occluded += dot(inside, vec4(greaterThan(occluder, vec4(receiver + b.bias))));
    }
  }
  return occluded / 9.0;
}

void main() {
  uint tile = tile_words[gl_WorkGroupID.x];
  ivec2 xy = ivec2(tile & 0xFFFFu, tile >> 16) * kTile + ivec2(gl_LocalInvocationID.xy);
  if (xy.x >= b.width * b.scale || xy.y >= b.height * b.scale) return;
  float z_gs = float(imageLoad(u_composite_depth, xy).r);
  if (z_gs <= 0.0 || Unshadowed(xy, z_gs)) return;  // the sky, or out of every shadow
  vec2 screen = (vec2(xy) + 0.5) / float(b.scale) - 0.5 + b.offset;
  vec3 world = (b.camera_inverse * vec4(ViewOf(screen, z_gs), 1.0)).xyz;
  vec2 texel;
  float receiver;
  MapPoint(world, texel, receiver);
  if (OnCharacter(world)) return;
  float shade = Shadowed(texel, receiver);
  if (shade <= 0.0) return;
  vec4 c = imageLoad(u_composite, xy);
  imageStore(u_composite, xy, vec4(c.rgb * (1.0 - kDarkest * b.strength * shade), c.a));
}

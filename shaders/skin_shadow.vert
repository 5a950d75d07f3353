#version 450
#extension GL_GOOGLE_include_directive : require
// A character's vertex in the shadow map: the skinned draw's position with the light
// transform, and what the alpha test needs. Every vertex widens its draw's box of map
// texels (texels outside all boxes keep the cleared depth), which the shadow pass skips.
#include "native_ubo.glsl"
#include "skin_ubo.glsl"

// The draw's layout family and whether the light's viewport is orthographic are constants
// of the pipeline: lavapipe compiles a stage again for every new block whose values alone
// decide its branches, and the map's stage is small enough for it to do so on each draw.
layout(constant_id = 0) const int kFamily = 0;
layout(constant_id = 1) const bool kOrthographic = true;
#define SKIN_FAMILY kFamily
#define SKIN_ORTHOGRAPHIC kOrthographic
#include "skin_position.glsl"

#define NATIVE_VERTEX_STAGE
#include "native_varyings.glsl"

// The boxes of map texels each draw reaches (u.object.y names its box): texel indices
// offset by kBoundsBias, the least x and y and the complements of the greatest (all four
// shrink with atomicMin from a fill of ones). Word 0 holds the number of boxes.
layout(std430, set = 0, binding = 4) buffer Bounds {
  uvec4 box_count;
  uvec4 boxes[];
};
const float kBoundsReach = 1048576.0;
const uint kBoundsBias = 2097152u;

void Widen(vec2 texel) {
  vec2 lo = floor(clamp(texel, -kBoundsReach, kBoundsReach)), hi = lo;
  if (any(isnan(texel))) {  // a vertex nowhere: its triangles may reach anywhere
    lo = vec2(-kBoundsReach);
    hi = vec2(kBoundsReach);
  }
  uvec2 l = uvec2(ivec2(lo) + int(kBoundsBias)), h = uvec2(ivec2(hi) + int(kBoundsBias));
  int k = int(u.object.y);
  atomicMin(boxes[k].x, l.x);
  atomicMin(boxes[k].y, l.y);
  atomicMin(boxes[k].z, ~h.x);
  atomicMin(boxes[k].w, ~h.y);
}

void main() {
  vec4 pos;
  vec3 n;
  Skin(s.counts.w, a_pos.xyz, a_normal.xyz, pos, n);
  vec3 c = (s.transform * pos).xyz;
  vec4 screen = Screen(c);
  float w = screen.w;
  gl_Position = TargetPosition(screen);
  Widen(screen.xy / w + 0.5 - u.region.xy);

  v_colour = vec4(0.0, 0.0, 0.0, a_attr.w * w);
  v_uv = a_attr.xy;
  v_fog = w;
  v_cur = MotionPoint(c);
  v_prev = v_cur;
}

#version 450
#extension GL_GOOGLE_include_directive : require
// The motion of every composite pixel: the native surface's motion where the composite shows
// it (in front of the GS's depth, and owned by the native renderer when an ownership plane
// decides), zero where it shows the GS frame, which has none. With the view on, the motion
// is drawn over the composite: hue from its direction, brightness from its length.
layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 0) uniform sampler2D u_colour;
layout(set = 0, binding = 1) uniform sampler2D u_depth;
layout(set = 0, binding = 2) uniform sampler2D u_motion;
layout(set = 0, binding = 3, rgba8) uniform image2D u_composite;
layout(set = 0, binding = 4, rg16f) uniform writeonly image2D u_mv;
// The GS frame of the region at 1x: colour, depth and ownership planes.
layout(std430, set = 0, binding = 5) readonly buffer Planes { uint planes[]; };

layout(push_constant) uniform MvPush {
  int width;          // the composite
  int height;
  int view;
  float full;         // motion in composite pixels shown at full brightness
  int scale;
  float zinv;         // 1 / zscale: native depth to GS depth units
  int owner;          // an ownership plane follows the depth plane
  int region_width;   // 1x, without margins
  int margin;
} p;

float GsDepthAt(int x, int y) { return float(planes[p.region_width * (p.height / p.scale) + y * p.region_width + x]); }
uint GsOwnerAt(int x, int y) { return planes[2 * p.region_width * (p.height / p.scale) + y * p.region_width + x]; }

#include "gs_surface.glsl"

// The composite's own rule: whether the native sample is what the live image shows.
bool NativeShown(ivec2 xy, float d) {
  if (d <= 0.0) return false;
  int x1 = xy.x / p.scale - p.margin, y1 = xy.y / p.scale;
  if (x1 < 0 || x1 >= p.region_width) return true;  // the margins are all native
  int rows = p.height / p.scale;
  float z = GsDepthAt(x1, y1);
  vec2 offset = SampleOffset(xy - ivec2((x1 + p.margin) * p.scale, y1 * p.scale), p.scale);
  int ownership = p.owner != 0 ? Ownership(x1, y1, p.region_width, rows) : kNativeOwned;
  vec2 slope = GsSlope(x1, y1, p.region_width, rows, z);
  if (TakesNative(ownership, z, slope, offset, d, p.zinv)) return true;
  // Behind the GS surface of a pixel the native renderer owns: the redraw's sample still
  // shows where that surface is the redraw's own. Only such samples' lanes look.
  bool owned = p.owner != 0 && ownership == kNativeOwned;
  return owned && RedrawHasSurface(u_depth, (xy / p.scale) * p.scale, p.scale, z, slope, p.zinv);
}

vec3 MotionColour(vec2 m) {
  float len = length(m);
  if (len < 0.05) return vec3(0.25);
  float h = atan(m.y, m.x) / 6.2831853 + 0.5;
  float v = min(1.0, len / p.full) * 0.75 + 0.25;
  vec3 c = clamp(abs(fract(h + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
  return c * v;
}

void main() {
  ivec2 xy = ivec2(gl_GlobalInvocationID.xy);
  if (xy.x >= p.width || xy.y >= p.height) return;
  float d = texelFetch(u_depth, xy, 0).r;
  vec2 m = NativeShown(xy, d) ? texelFetch(u_motion, xy, 0).xy : vec2(0.0);
  imageStore(u_mv, xy, vec4(m, 0.0, 0.0));
  if (p.view != 0) imageStore(u_composite, xy, vec4(MotionColour(m), imageLoad(u_composite, xy).a));
}

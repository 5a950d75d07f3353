#version 450
// The live composite, one pixel of the target each: the scaled native pixel where the
// native surface is what the GS frame shows, else the GS pixel; and the depth of what it
// shows, in GS depth units.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 0) uniform sampler2D t_colour;   // native colour at the scale
layout(set = 0, binding = 1) uniform sampler2D t_depth;    // native depth at the scale
layout(set = 0, binding = 2) uniform sampler2D t_colour1;  // the same at 1x
layout(set = 0, binding = 3) uniform sampler2D t_depth1;
// The GS frame of the region: colour plane (RGBA8), depth plane (raw), ownership plane.
layout(std430, set = 0, binding = 4) readonly buffer GsPlanes { uint gs[]; };
layout(set = 0, binding = 5, rgba8) uniform writeonly image2D o_colour;
layout(set = 0, binding = 6, r32ui) uniform writeonly uimage2D o_depth;

layout(push_constant) uniform CompositePush {
  int width;    // region width at 1x, without margins
  int height;
  int scale;
  int thr;      // largest difference per channel of a 1x native pixel still taken as the GS's
  float inv_zscale;
  int owner;    // the ownership plane decides coverage
  int margin;   // side margin in 1x pixels
} p;

const float kMaxDepth = 4294967040.0;

vec3 Rgb(uint c) { return vec3(float(c & 0xFFu), float((c >> 8) & 0xFFu), float((c >> 16) & 0xFFu)); }

bool Owned(int i, int x, int y) {
  int o = 2 * p.width * p.height;
  return gs[o + i] != 0u || (x > 0 && gs[o + i - 1] != 0u) || (x + 1 < p.width && gs[o + i + 1] != 0u) ||
         (y > 0 && gs[o + i - p.width] != 0u) || (y + 1 < p.height && gs[o + i + p.width] != 0u);
}

void main() {
  ivec2 xy = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(xy, imageSize(o_colour)))) return;
  int x1 = xy.x / p.scale - p.margin;
  int y1 = xy.y / p.scale;
  float d = texelFetch(t_depth, xy, 0).r;
  vec3 native = texelFetch(t_colour, xy, 0).rgb;
  uint native_depth = d > 0.0 ? uint(clamp(d * p.inv_zscale, 0.0, kMaxDepth)) : 0u;

  if (x1 < 0 || x1 >= p.width) {  // a widescreen margin: only the native picture
    uint edge = gs[y1 * p.width + clamp(x1, 0, p.width - 1)];
    imageStore(o_colour, xy, vec4(d > 0.0 ? native : vec3(0.0), float(edge >> 24) / 255.0));
    imageStore(o_depth, xy, uvec4(native_depth));
    return;
  }
  int i = y1 * p.width + x1;
  uint c = gs[i];
  uint z = gs[p.width * p.height + i];
  bool take = false;
  if (d > 0.0 && float(z) <= d * p.inv_zscale + max(64.0, 0.0002 * float(z))) {
    if (p.owner != 0) {
      take = Owned(i, x1, y1);
    } else {
      ivec2 at1 = ivec2(x1 + p.margin, y1);
      if (texelFetch(t_depth1, at1, 0).r == 0.0) {
        take = true;
      } else {
        vec3 diff = abs(floor(texelFetch(t_colour1, at1, 0).rgb * 255.0 + 0.5) - Rgb(c));
        take = all(lessThanEqual(diff, vec3(float(p.thr))));
      }
    }
  }
  if (take) {
    // The GS pixel's alpha stays: the merge circuits read it.
    imageStore(o_colour, xy, vec4(native, float(c >> 24) / 255.0));
    imageStore(o_depth, xy, uvec4(native_depth));
  } else {
    imageStore(o_colour, xy, unpackUnorm4x8(c));
    imageStore(o_depth, xy, uvec4(z));
  }
}

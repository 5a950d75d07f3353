#version 450
#extension GL_GOOGLE_include_directive : require
// After the deferred effect draws are replayed onto the composite: in the listed 8 x 8
// blocks of GS pixels, a pixel whose colour already holds those draws gets its GS colours
// back on every sample that showed one (the replay drew the draws over them a second time):
// the pixel's own, or, on a sample the redraw left uncovered, that of the pixel around
// whose colour the composite gave it (the nearest the GS drew alone), when that holds the
// draws as well. Which samples took the redraw instead, and which that pixel around, the
// composite left in `taken`.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

// The GS frame of the region: colour, depth and ownership planes, as the composite reads them.
layout(std430, set = 0, binding = 4) readonly buffer GsPlanes { uint gs[]; };
layout(set = 0, binding = 5, rgba8) uniform writeonly image2D o_colour;
// The blocks (x | y << 16, margins included): those that hold such a pixel.
layout(std430, set = 0, binding = 7) readonly buffer Blocks { uint blocks[]; };
layout(std430, set = 0, binding = 8) readonly buffer Taken { uvec4 taken[]; };

layout(push_constant) uniform RestorePush {
  int width;   // region width at 1x, without margins
  int height;
  int scale;
  int margin;  // side margin in 1x pixels
  int blocks;  // how many are listed; a workgroup each
} p;

const uint kHoldsEffects = 2u;

float GsDepthAt(int x, int y) { return float(gs[p.width * p.height + y * p.width + x]); }
uint GsOwnerAt(int x, int y) { return gs[2 * p.width * p.height + y * p.width + x]; }

#include "gs_surface.glsl"

void main() {
  uint b = gl_WorkGroupID.x + gl_WorkGroupID.y * 65535u;
  if (b >= uint(p.blocks)) return;
  ivec2 at = ivec2(blocks[b] & 0xFFFFu, blocks[b] >> 16) + ivec2(gl_LocalInvocationID.xy);
  int x1 = at.x - p.margin, y1 = at.y;
  if (x1 < 0 || x1 >= p.width || y1 >= p.height) return;
  int i = y1 * p.width + x1;
  if ((GsOwnerAt(x1, y1) & kHoldsEffects) == 0u) return;
  vec4 gs_colour = unpackUnorm4x8(gs[i]);
  uvec4 took = taken[i];
  uint around = took.zw != uvec2(0u) ? GsDrawnAround(x1, y1, p.width, p.height) : 0u;
  int s = p.scale;
  for (int sy = 0; sy < s; ++sy) {
    for (int sx = 0; sx < s; ++sx) {
      int k = sy * s + sx;
      uvec2 word = k < 32 ? took.xz : took.yw;
      uint bit = 1u << (k & 31);
      if ((word.x & bit) != 0u) continue;
      vec4 colour = gs_colour;
      if ((word.y & bit) != 0u) {
        ivec2 j = ivec2(x1, y1) + kAround[max(NearestAround(around, ivec2(sx, sy), s), 0)];
        colour = unpackUnorm4x8(gs[j.y * p.width + j.x]);
      }
      imageStore(o_colour, at * s + ivec2(sx, sy), colour);
    }
  }
}

#version 450
// After the deferred effect draws are replayed onto the composite: in the listed 8 x 8
// blocks of GS pixels, a pixel whose colour already holds those draws gets the GS colour
// back on every sample that showed it (the replay drew the draws over it a second time).
// Which samples took the redraw instead the composite left in `taken`.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

// The GS frame of the region: colour, depth and ownership planes, as the composite reads them.
layout(std430, set = 0, binding = 4) readonly buffer GsPlanes { uint gs[]; };
layout(set = 0, binding = 5, rgba8) uniform writeonly image2D o_colour;
// The blocks (x | y << 16, margins included): those that hold such a pixel.
layout(std430, set = 0, binding = 7) readonly buffer Blocks { uint blocks[]; };
layout(std430, set = 0, binding = 8) readonly buffer Taken { uvec2 taken[]; };

layout(push_constant) uniform RestorePush {
  int width;   // region width at 1x, without margins
  int height;
  int scale;
  int margin;  // side margin in 1x pixels
  int blocks;  // how many are listed; a workgroup each
} p;

const uint kHoldsEffects = 2u;

void main() {
  uint b = gl_WorkGroupID.x + gl_WorkGroupID.y * 65535u;
  if (b >= uint(p.blocks)) return;
  ivec2 at = ivec2(blocks[b] & 0xFFFFu, blocks[b] >> 16) + ivec2(gl_LocalInvocationID.xy);
  int x1 = at.x - p.margin, y1 = at.y;
  if (x1 < 0 || x1 >= p.width || y1 >= p.height) return;
  int i = y1 * p.width + x1;
  if ((gs[2 * p.width * p.height + i] & kHoldsEffects) == 0u) return;
  vec4 gs_colour = unpackUnorm4x8(gs[i]);
  uvec2 took = taken[i];
  int s = p.scale;
  for (int sy = 0; sy < s; ++sy) {
    for (int sx = 0; sx < s; ++sx) {
      int k = sy * s + sx;
      uint word = k < 32 ? took.x : took.y;
      if (((word >> (k & 31)) & 1u) == 0u) imageStore(o_colour, at * s + ivec2(sx, sy), gs_colour);
    }
  }
}

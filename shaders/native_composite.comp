#version 450
#extension GL_GOOGLE_include_directive : require
// The live composite, one GS pixel and its scale x scale samples per invocation: a native
// sample where the native surface is what the GS frame shows, else the GS pixel (or, past
// the redraw's outline inside a pixel it owns, the GS pixel beside it); and the depth of
// what it shows, in GS depth units. What is known per GS pixel (its colour, depth,
// slope and ownership) is read once for all of its samples.
//
// For a pixel whose colour already holds the deferred effect draws, it also leaves which
// samples took the redraw and which the GS colour of a pixel around that holds them too:
// native_restore.comp gives those GS colours back once the replay has drawn those draws
// over them a second time. With the shadows on, it leaves the range of each GS pixel's
// sample depths for the shadows' tile search.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 0) uniform sampler2D t_colour;   // native colour at the scale
layout(set = 0, binding = 1) uniform sampler2D t_depth;    // native depth at the scale
layout(set = 0, binding = 2) uniform sampler2D t_colour1;  // the same at 1x
layout(set = 0, binding = 3) uniform sampler2D t_depth1;
// The GS frame of the region: colour plane (RGBA8), depth plane (raw), ownership plane
// (bit 0: native-owned; bit 1: the colour holds the deferred effect draws).
layout(std430, set = 0, binding = 4) readonly buffer GsPlanes { uint gs[]; };
layout(set = 0, binding = 5, rgba8) uniform writeonly image2D o_colour;
layout(set = 0, binding = 6, r32ui) uniform writeonly uimage2D o_depth;
// Per GS pixel whose colour holds the deferred draws, bit sy * scale + sx of each pair: in
// xy where that sample took the redraw, in zw where it took the GS colour of a pixel around
// whose colour holds them as well.
layout(std430, set = 0, binding = 8) writeonly buffer Taken { uvec4 taken[]; };
// Per GS pixel of the region with its margins, with kDepthRanges: the least depth other than
// 0 of its samples (all ones when every one is 0) and the greatest; the shadows' tile search
// reads these instead of every sample.
layout(std430, set = 0, binding = 9) writeonly buffer DepthRanges { uvec2 depth_ranges[]; };

layout(push_constant) uniform CompositePush {
  int width;    // region width at 1x, without margins
  int height;
  int scale;
  int thr;      // largest difference per channel of a 1x native pixel still taken as the GS's
  float inv_zscale;
  int owner;    // the ownership plane decides coverage: kOwnerPlane, of the program made for it
  int margin;   // side margin in 1x pixels
} p;

// Constants of the program, as a software driver runs both ways of a branch on a push
// constant: whether the ownership plane decides coverage (push constant owner; else the 1x
// comparison, two fetches a pixel), and whether to leave the depth ranges.
layout(constant_id = 0) const bool kOwnerPlane = true;
layout(constant_id = 1) const bool kDepthRanges = false;
// The threads a software driver shares the groups among, one run of whole rows of groups
// each (1 on a GPU): the rows are dealt across the picture, so that each run holds as many
// of the costly native pixels as the others rather than a band of the picture.
layout(constant_id = 2) const uint kDriverThreads = 1u;

const float kMaxDepth = 4294967040.0;
const uint kHoldsEffects = 2u;

float GsDepthAt(int x, int y) { return float(gs[p.width * p.height + y * p.width + x]); }
uint GsOwnerAt(int x, int y) { return gs[2 * p.width * p.height + y * p.width + x]; }

#include "gs_surface.glsl"

vec3 Rgb(uint c) { return vec3(float(c & 0xFFu), float((c >> 8) & 0xFFu), float((c >> 16) & 0xFFu)); }

// Without an ownership plane: the 1x redraw has nothing here, or matches the GS's colour.
bool OneXAgrees(ivec2 at1, uint c) {
  if (texelFetch(t_depth1, at1, 0).r == 0.0) return true;
  vec3 diff = abs(floor(texelFetch(t_colour1, at1, 0).rgb * 255.0 + 0.5) - Rgb(c));
  return all(lessThanEqual(diff, vec3(float(p.thr))));
}

uint NativeDepth(float d) { return d > 0.0 ? uint(clamp(d * p.inv_zscale, 0.0, kMaxDepth)) : 0u; }

// The row of groups that group row `row` stands for: row a x kDriverThreads + b takes row
// b x per + a (per = the rows of a run), so that each run takes a few rows from every one
// of kDriverThreads bands of the picture; the rows past per x kDriverThreads stay put.
uint DealtRow(uint row) {
  uint per = gl_NumWorkGroups.y / kDriverThreads;
  return row < per * kDriverThreads ? row % kDriverThreads * per + row / kDriverThreads : row;
}

void main() {
  ivec2 at = ivec2(gl_WorkGroupID.x, DealtRow(gl_WorkGroupID.y)) * 8 + ivec2(gl_LocalInvocationID.xy);
  if (at.x >= p.width + 2 * p.margin || at.y >= p.height) return;
  int s = p.scale;
  ivec2 base = at * s;
  int x1 = at.x - p.margin, y1 = at.y;

  // A widescreen margin shows only the native picture: it goes through the samples' loop as
  // a native-owned pixel whose GS surface is black at depth 0 (with the alpha of the nearest
  // GS pixel), so that a sample takes the redraw wherever the redraw drew. A loop of its own
  // would cost every pixel a pass: a software driver runs all of a shader's paths, only
  // leaving loops that no lane is in.
  bool margin = x1 < 0 || x1 >= p.width;
  int xr = clamp(x1, 0, p.width - 1);
  int i = y1 * p.width + xr;
  bool holds = !margin && kOwnerPlane && (GsOwnerAt(xr, y1) & kHoldsEffects) != 0u;
  uint c = margin ? gs[i] & 0xFF000000u : gs[i];
  uint z = margin ? 0u : gs[p.width * p.height + i];
  float zf = float(z);
  vec2 slope = margin ? vec2(0.0) : GsSlope(xr, y1, p.width, p.height, zf);
  int ownership = margin        ? kNativeOwned
                  : kOwnerPlane ? Ownership(xr, y1, p.width, p.height)
                                : (OneXAgrees(at, c) ? kNativeOwned : kGsOnly);
  vec4 gs_colour = unpackUnorm4x8(c);
  int range_at = at.y * (p.width + 2 * p.margin) + at.x;
  if (ownership == kGsOnly) {
    // No sample can take the redraw. Most of a frame is such pixels in runs, and a run's
    // lanes skip the per-sample tests and fetches together.
    for (int sy = 0; sy < s; ++sy) {
      for (int sx = 0; sx < s; ++sx) {
        imageStore(o_colour, base + ivec2(sx, sy), gs_colour);
        imageStore(o_depth, base + ivec2(sx, sy), uvec4(z));
      }
    }
    if (holds) taken[i] = uvec4(0u);
    if (kDepthRanges) depth_ranges[range_at] = uvec2(z != 0u ? z : 0xFFFFFFFFu, z);
    return;
  }

  uvec2 took = uvec2(0u);
  uvec2 open = uvec2(0u);    // samples the redraw left uncovered in a pixel it owns
  uvec2 behind = uvec2(0u);  // samples it covers there behind the GS surface
  bool redrawn = false;      // some sample of the redraw lies on the GS surface
  uvec2 range = uvec2(0xFFFFFFFFu, 0u);
  bool owned = kOwnerPlane && !margin && ownership == kNativeOwned;
  for (int sy = 0; sy < s; ++sy) {
    for (int sx = 0; sx < s; ++sx) {
      ivec2 xy = base + ivec2(sx, sy);
      float d = texelFetch(t_depth, xy, 0).r;
      vec2 offset = SampleOffset(ivec2(sx, sy), s);
      bool take = TakesNative(ownership, zf, slope, offset, d, p.inv_zscale);
      redrawn = redrawn || (owned && OnGsSurface(zf, slope, offset, d, p.inv_zscale));
      // One store of each, whichever is taken: the pass runs many samples in lockstep.
      // The GS pixel's alpha stays: the merge circuits read it.
      vec4 native = vec4(texelFetch(t_colour, xy, 0).rgb, gs_colour.a);
      uint sample_z = take ? NativeDepth(d) : z;
      imageStore(o_colour, xy, take ? native : gs_colour);
      imageStore(o_depth, xy, uvec4(sample_z));
      bool uncovered = owned && d == 0.0;
      bool back = owned && d > 0.0 && !take;  // its depth joins the range once decided, below
      range = uncovered || back ? range : uvec2(sample_z != 0u ? min(range.x, sample_z) : range.x, max(range.y, sample_z));
      int k = sy * s + sx;
      uint bit = take ? 1u << (k & 31) : 0u;
      took |= k < 32 ? uvec2(bit, 0u) : uvec2(0u, bit);
      uint open_bit = uncovered ? 1u << (k & 31) : 0u;
      open |= k < 32 ? uvec2(open_bit, 0u) : uvec2(0u, open_bit);
      uint back_bit = back ? 1u << (k & 31) : 0u;
      behind |= k < 32 ? uvec2(back_bit, 0u) : uvec2(0u, back_bit);
    }
  }
  // Where the GS surface is the redraw's own (some sample of the redraw lies on it), the
  // redraw's samples decide: the samples behind it show what the redraw has there. The GS
  // keeps one surface per pixel, so where redrawn geometry meets redrawn geometry in front
  // of it, the GS's surface steps in whole pixels and the redraw's does not. Only where the
  // GS surface is something the redraw does not have does it stay in front. Only the lanes
  // of pixels where redrawn geometry meets geometry behind it loop here.
  if (behind != uvec2(0u) && !redrawn) range = uvec2(z != 0u ? min(range.x, z) : range.x, max(range.y, z));
  for (uvec2 left = redrawn ? behind : uvec2(0u); left != uvec2(0u);) {
    int k = left.x != 0u ? findLSB(left.x) : 32 + findLSB(left.y);
    left &= k < 32 ? uvec2(left.x - 1u, 0xFFFFFFFFu) : uvec2(0xFFFFFFFFu, left.y - 1u);
    ivec2 xy = base + ivec2(k % s, k / s);
    uint sample_z = NativeDepth(texelFetch(t_depth, xy, 0).r);
    imageStore(o_colour, xy, vec4(texelFetch(t_colour, xy, 0).rgb, gs_colour.a));
    imageStore(o_depth, xy, uvec4(sample_z));
    range = uvec2(sample_z != 0u ? min(range.x, sample_z) : range.x, max(range.y, sample_z));
    uint bit = 1u << (k & 31);
    took |= k < 32 ? uvec2(bit, 0u) : uvec2(0u, bit);
  }
  // A sample the redraw leaves uncovered in a pixel it owns lies past the outline of its
  // geometry: it shows what lies behind that, which the GS drew in the pixels around it
  // that it owns alone. The nearest of those gives the sample its colour and depth; with
  // none, the pixel's own GS colour stays. Only the lanes of an outline's pixels loop here.
  uint around = open != uvec2(0u) ? GsDrawnAround(xr, y1, p.width, p.height) : 0u;
  uvec2 borrowed = uvec2(0u);
  for (uvec2 left = open; left != uvec2(0u);) {
    int k = left.x != 0u ? findLSB(left.x) : 32 + findLSB(left.y);
    left &= k < 32 ? uvec2(left.x - 1u, 0xFFFFFFFFu) : uvec2(0xFFFFFFFFu, left.y - 1u);
    ivec2 sub = ivec2(k % s, k / s);
    int nearest = NearestAround(around, sub, s);
    uint sample_z = z;
    if (nearest >= 0) {
      ivec2 at1 = ivec2(xr, y1) + kAround[nearest];
      int j = at1.y * p.width + at1.x;
      sample_z = gs[p.width * p.height + j];
      imageStore(o_colour, base + sub, unpackUnorm4x8(gs[j]));
      imageStore(o_depth, base + sub, uvec4(sample_z));
      // That pixel's colour is without the deferred draws unless it holds them: the replay
      // draws them over the sample, and the restore after it leaves the sample be, or gives
      // it that pixel's colour back.
      bool without = (GsOwnerAt(at1.x, at1.y) & kHoldsEffects) == 0u;
      uint bit = 1u << (k & 31);
      took |= without ? (k < 32 ? uvec2(bit, 0u) : uvec2(0u, bit)) : uvec2(0u);
      borrowed |= without ? uvec2(0u) : (k < 32 ? uvec2(bit, 0u) : uvec2(0u, bit));
    }
    range = uvec2(sample_z != 0u ? min(range.x, sample_z) : range.x, max(range.y, sample_z));
  }
  if (holds) taken[i] = uvec4(took, borrowed);
  if (kDepthRanges) depth_ranges[range_at] = range;
}

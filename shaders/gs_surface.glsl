// Whether the GS frame's surface at a pixel lies in front of a native sample inside that
// pixel. The GS keeps one depth per pixel, taken at the pixel's sampling point; a sample of
// the native target at a higher scale lies up to half a pixel away from it, and across a
// sloped surface (a floor seen at a grazing angle) half a pixel of depth is far more than any
// fixed tolerance. So the GS depth is carried along the surface's own slope to the sample.
//
// The includer defines `float GsDepthAt(int x, int y)` and `uint GsOwnerAt(int x, int y)`:
// the GS depth plane and the ownership plane at 1x.

// Per axis, of the differences to the two neighbours, the one that continues the surface:
// the smaller, so that an edge beside another surface does not pass for a slope. A plane's
// edge has one neighbour only. Selects, not branches: the pass runs many pixels in lockstep.
float ContinuingStep(float before, bool has_before, float after, bool has_after) {
  float nearer = abs(before) <= abs(after) ? before : after;
  return has_before ? (has_after ? nearer : before) : (has_after ? after : 0.0);
}

// The GS surface's depth gradient at pixel (x, y) of a w x h plane, per 1x pixel. The
// neighbours' reads are clamped to the plane, and a clamped one is left out.
vec2 GsSlope(int x, int y, int w, int h, float z) {
  float before_x = z - GsDepthAt(max(x - 1, 0), y), after_x = GsDepthAt(min(x + 1, w - 1), y) - z;
  float before_y = z - GsDepthAt(x, max(y - 1, 0)), after_y = GsDepthAt(x, min(y + 1, h - 1)) - z;
  return vec2(ContinuingStep(before_x, x > 0, after_x, x + 1 < w), ContinuingStep(before_y, y > 0, after_y, y + 1 < h));
}

// Sample (sx, sy) of a pixel at the scale, as an offset from the pixel's sampling point in
// 1x pixels: the target's pixel centres divide each GS pixel evenly around that point.
vec2 SampleOffset(ivec2 sub, int scale) { return (vec2(sub) + 0.5) / float(scale) - 0.5; }

// How the ownership plane places a pixel (bit 0 of a word: the native redraw drew it last).
const int kGsOnly = 0;
const int kNativeOwned = 1;
// Beside a native-owned pixel: the redraw's silhouette may fall a pixel beyond the GS's.
const int kBesideNative = 2;

int Ownership(int x, int y, int w, int h) {
  if ((GsOwnerAt(x, y) & 1u) != 0u) return kNativeOwned;
  // Reads clamped to the plane fall back on this pixel, which is not native-owned.
  uint around = GsOwnerAt(max(x - 1, 0), y) | GsOwnerAt(min(x + 1, w - 1), y) | GsOwnerAt(x, max(y - 1, 0)) |
                GsOwnerAt(x, min(y + 1, h - 1));
  return (around & 1u) != 0u ? kBesideNative : kGsOnly;
}

// The eight pixels around one: the four beside it, then the four at its corners.
const ivec2 kAround[8] = ivec2[8](ivec2(-1, 0), ivec2(1, 0), ivec2(0, -1), ivec2(0, 1), ivec2(-1, -1),
                                  ivec2(1, -1), ivec2(-1, 1), ivec2(1, 1));

// Bit k set where pixel (x, y) + kAround[k] of a w x h plane lies inside it and the GS drew
// it alone (not native-owned).
uint GsDrawnAround(int x, int y, int w, int h) {
  uint around = 0u;
  for (int k = 0; k < 8; ++k) {
    ivec2 at = ivec2(x, y) + kAround[k];
    bool inside = all(greaterThanEqual(at, ivec2(0))) && all(lessThan(at, ivec2(w, h)));
    if (inside && (GsOwnerAt(at.x, at.y) & 1u) == 0u) around |= 1u << k;
  }
  return around;
}

// Of the pixels `around` marks, the one whose sampling point lies nearest to sample `sub`
// of the pixel at the scale (the first in kAround order of those as near), or -1 for none.
// In whole 1 / (2 scale) pixels, so that every caller picks the same one.
int NearestAround(uint around, ivec2 sub, int scale) {
  ivec2 at = 2 * sub + 1 - scale;
  int best = -1, nearest = 0x7FFFFFFF;
  for (int k = 0; k < 8; ++k) {
    ivec2 d = 2 * scale * kAround[k] - at;
    int distance = d.x * d.x + d.y * d.y;
    bool better = (around & (1u << k)) != 0u && distance < nearest;
    best = better ? k : best;
    nearest = better ? distance : nearest;
  }
  return best;
}

// How far the GS depth z of a surface with this slope may lie from the redraw's depth of the
// same surface. The GS takes the game's vertices in 12.4 fixed point, so each lies up to 1/16
// pixel from where the redraw puts it, which shifts the GS's depth by up to 1/16 pixel of the
// slope on each axis; on a floor seen at a grazing angle that is far more than the fixed part.
float SurfaceTolerance(float z, vec2 slope) { return max(64.0, 0.0002 * z) + (abs(slope.x) + abs(slope.y)) / 16.0; }

// Whether a native sample of depth d (native units; inv_zscale turns them into GS units) at
// `offset` shows instead of the GS surface (depth z at the sampling point, slope as above).
// On a native-owned pixel it does unless the GS surface is in front of it (but see
// native_composite.comp: not where that surface is the redraw's own). Beside one it does
// only where it is nearer than the GS surface by more than the tolerance: a line the GS drew
// over the redrawn floor keeps the floor's depth there, and must stay.
bool TakesNative(int ownership, float z, vec2 slope, vec2 offset, float d, float inv_zscale) {
  float gs = z + dot(slope, offset), native = d * inv_zscale, tolerance = SurfaceTolerance(z, slope);
  bool takes = ownership == kNativeOwned ? gs <= native + tolerance : native > gs + tolerance;
  return ownership != kGsOnly && d > 0.0 && takes;  // comparisons only: no branch per sample
}

// Whether a native sample of depth d at `offset` lies on the GS surface: within the
// tolerance of the GS depth, widened by what the slope makes of the offset either way. The
// slope of a feature a pixel thin is the jump to what lies beside it, not its own: carried
// along it, the feature's own samples would lie off it.
bool OnGsSurface(float z, vec2 slope, vec2 offset, float d, float inv_zscale) {
  float reach = abs(slope.x * offset.x) + abs(slope.y * offset.y);
  return d > 0.0 && abs(d * inv_zscale - z) <= SurfaceTolerance(z, slope) + reach;
}

// Whether the redraw has the GS surface of a pixel: some sample of the redraw's depth target
// in the pixel's scale x scale block at `base` lies on it.
bool RedrawHasSurface(sampler2D depth, ivec2 base, int scale, float z, vec2 slope, float inv_zscale) {
  bool has = false;
  for (int sy = 0; sy < scale; ++sy) {
    for (int sx = 0; sx < scale; ++sx) {
      float d = texelFetch(depth, base + ivec2(sx, sy), 0).r;
      has = has || OnGsSurface(z, slope, SampleOffset(ivec2(sx, sy), scale), d, inv_zscale);
    }
  }
  return has;
}

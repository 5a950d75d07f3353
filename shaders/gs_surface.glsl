// Whether the GS frame's surface at a pixel lies in front of a native sample inside that
// pixel. The GS keeps one depth per pixel, taken at the pixel's sampling point; a sample of
// the native target at a higher scale lies up to half a pixel away from it, and across a
// sloped surface (a floor seen at a grazing angle) half a pixel of depth is far more than any
// fixed tolerance. So the GS depth is carried along the surface's own slope to the sample.
//
// The includer defines `float GsDepthAt(int x, int y)` and `uint GsOwnerAt(int x, int y)`:
// the GS depth plane and the ownership plane at 1x.

// Per axis, of the differences to the two neighbours, the one that continues the surface:
// the smaller, so that an edge beside another surface does not pass for a slope.
float ContinuingStep(float before, bool has_before, float after, bool has_after) {
  if (!has_before) return has_after ? after : 0.0;
  if (!has_after) return before;
  return abs(before) <= abs(after) ? before : after;
}

// The GS surface's depth gradient at pixel (x, y) of a w x h plane, per 1x pixel.
vec2 GsSlope(int x, int y, int w, int h, float z) {
  bool left = x > 0, right = x + 1 < w, up = y > 0, down = y + 1 < h;
  float gx = ContinuingStep(left ? z - GsDepthAt(x - 1, y) : 0.0, left,
                            right ? GsDepthAt(x + 1, y) - z : 0.0, right);
  float gy = ContinuingStep(up ? z - GsDepthAt(x, y - 1) : 0.0, up,
                            down ? GsDepthAt(x, y + 1) - z : 0.0, down);
  return vec2(gx, gy);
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
  bool beside = (x > 0 && (GsOwnerAt(x - 1, y) & 1u) != 0u) || (x + 1 < w && (GsOwnerAt(x + 1, y) & 1u) != 0u) ||
                (y > 0 && (GsOwnerAt(x, y - 1) & 1u) != 0u) || (y + 1 < h && (GsOwnerAt(x, y + 1) & 1u) != 0u);
  return beside ? kBesideNative : kGsOnly;
}

// Whether a native sample of depth d (native units; inv_zscale turns them into GS units) at
// `offset` shows instead of the GS surface (depth z at the sampling point, slope as above).
// On a native-owned pixel it does unless the GS surface is in front of it. Beside one it
// does only where it is nearer than the GS surface by more than the tolerance: a line the GS
// drew over the redrawn floor keeps the floor's depth there, and must stay.
bool TakesNative(int ownership, float z, vec2 slope, vec2 offset, float d, float inv_zscale) {
  if (ownership == kGsOnly || d <= 0.0) return false;
  float gs = z + dot(slope, offset), native = d * inv_zscale, tolerance = max(64.0, 0.0002 * z);
  return ownership == kNativeOwned ? gs <= native + tolerance : native > gs + tolerance;
}

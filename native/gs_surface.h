// Whether the GS frame's surface at a pixel lies in front of a native sample inside that
// pixel: the GS keeps one depth per pixel, at its sampling point, and across a sloped
// surface half a pixel of depth is far more than any fixed tolerance, so the GS depth is
// carried along the surface's own slope to the sample. The live composite's shaders apply
// the same rule (shaders/gs_surface.glsl).
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mrvnative {

struct DepthSlope {
  float gx = 0, gy = 0;  // GS depth units per 1x pixel
};

// Of the differences to the two neighbours on an axis, the one that continues the surface:
// the smaller, so that an edge beside another surface does not pass for a slope.
inline float ContinuingStep(float before, bool has_before, float after, bool has_after) {
  if (!has_before) return has_after ? after : 0.0f;
  if (!has_after) return before;
  return std::fabs(before) <= std::fabs(after) ? before : after;
}

// The slope of the depth plane (w x h raw GS depths) at pixel (x, y).
inline DepthSlope GsSlope(const uint32_t* depth, uint32_t w, uint32_t h, uint32_t x, uint32_t y) {
  auto at = [&](uint32_t px, uint32_t py) { return static_cast<float>(depth[size_t{py} * w + px]); };
  const float z = at(x, y);
  const bool left = x > 0, right = x + 1 < w, up = y > 0, down = y + 1 < h;
  return {ContinuingStep(left ? z - at(x - 1, y) : 0.0f, left, right ? at(x + 1, y) - z : 0.0f, right),
          ContinuingStep(up ? z - at(x, y - 1) : 0.0f, up, down ? at(x, y + 1) - z : 0.0f, down)};
}

// Sample sub of a pixel at the scale, as an offset from the pixel's sampling point in 1x
// pixels: the target's pixel centres divide each GS pixel evenly around that point.
inline float SampleOffset(uint32_t sub, int scale) {
  return (static_cast<float>(sub) + 0.5f) / static_cast<float>(scale) - 0.5f;
}

// How the ownership plane places a pixel (bit 0 of a word: the native redraw drew it last).
enum class Ownership {
  kGsOnly,
  kNativeOwned,
  kBesideNative,  // the redraw's silhouette may fall a pixel beyond the GS's
};

// The ownership of pixel (x, y) of a w x h plane.
inline Ownership OwnershipAt(const uint32_t* owner, uint32_t w, uint32_t h, uint32_t x, uint32_t y) {
  auto native = [&](uint32_t px, uint32_t py) { return (owner[size_t{py} * w + px] & 1u) != 0; };
  if (native(x, y)) return Ownership::kNativeOwned;
  const bool beside = (x > 0 && native(x - 1, y)) || (x + 1 < w && native(x + 1, y)) || (y > 0 && native(x, y - 1)) ||
                      (y + 1 < h && native(x, y + 1));
  return beside ? Ownership::kBesideNative : Ownership::kGsOnly;
}

// The eight pixels around one: the four beside it, then the four at its corners.
constexpr int kAround[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

// Bit k set where pixel (x, y) + kAround[k] of the w x h ownership plane lies inside it and
// the GS drew it alone (not native-owned).
inline uint32_t GsDrawnAround(const uint32_t* owner, uint32_t w, uint32_t h, uint32_t x, uint32_t y) {
  uint32_t around = 0;
  for (int k = 0; k < 8; ++k) {
    const int64_t ax = int64_t{x} + kAround[k][0], ay = int64_t{y} + kAround[k][1];
    if (ax < 0 || ay < 0 || ax >= w || ay >= h) continue;
    if ((owner[static_cast<size_t>(ay) * w + static_cast<size_t>(ax)] & 1u) == 0) around |= 1u << k;
  }
  return around;
}

// Of the pixels `around` marks, the one whose sampling point lies nearest to sample (sx, sy)
// of the pixel at the scale (the first in kAround order of those as near), or -1 for none.
// In whole 1 / (2 scale) pixels, so that every caller picks the same one.
inline int NearestAround(uint32_t around, int sx, int sy, int scale) {
  const int ax = 2 * sx + 1 - scale, ay = 2 * sy + 1 - scale;
  int best = -1, nearest = INT32_MAX;
  for (int k = 0; k < 8; ++k) {
    const int dx = 2 * scale * kAround[k][0] - ax, dy = 2 * scale * kAround[k][1] - ay;
    const int distance = dx * dx + dy * dy;
    if ((around & (1u << k)) != 0 && distance < nearest) {
      best = k;
      nearest = distance;
    }
  }
  return best;
}

// How far the GS depth z of a surface with this slope may lie from the redraw's depth of the
// same surface. The GS takes the game's vertices in 12.4 fixed point, so each lies up to 1/16
// pixel from where the redraw puts it, which shifts the GS's depth by up to 1/16 pixel of the
// slope on each axis; on a floor seen at a grazing angle that is far more than the fixed part.
inline float SurfaceTolerance(float z, DepthSlope slope) {
  return std::max(64.0f, 0.0002f * z) + (std::fabs(slope.gx) + std::fabs(slope.gy)) * (1.0f / 16.0f);
}

// Whether a native sample of depth d (native units; inv_zscale turns them into GS units) at
// offset (dx, dy) shows instead of the GS surface (depth z at the sampling point). On a
// native-owned pixel it does unless the GS surface is in front of it; but when that surface
// is the redraw's own (`redrawn`: some sample of the pixel lies on it, see OnGsSurface), the
// redraw's samples decide: the GS keeps one surface per pixel, so where redrawn geometry
// meets redrawn geometry in front of it, the GS's surface steps in whole pixels and the
// redraw's does not. Beside an owned pixel it does only where it is nearer than the GS
// surface by more than the tolerance: a line the GS drew over the redrawn floor keeps the
// floor's depth there, and must stay.
inline bool TakesNative(Ownership ownership, float z, DepthSlope slope, float dx, float dy, float d, float inv_zscale,
                        bool redrawn = false) {
  if (ownership == Ownership::kGsOnly || d <= 0.0f) return false;
  const float gs = z + (slope.gx * dx + slope.gy * dy), native = d * inv_zscale;
  const float tolerance = SurfaceTolerance(z, slope);
  if (ownership == Ownership::kNativeOwned) return redrawn || gs <= native + tolerance;
  return native > gs + tolerance;
}

// Whether a native sample of depth d at offset (dx, dy) lies on the GS surface: within the
// tolerance of the GS depth, widened by what the slope makes of the offset either way. The
// slope of a feature a pixel thin is the jump to what lies beside it, not its own: carried
// along it, the feature's own samples would lie off it.
inline bool OnGsSurface(float z, DepthSlope slope, float dx, float dy, float d, float inv_zscale) {
  const float reach = std::fabs(slope.gx * dx) + std::fabs(slope.gy * dy);
  return d > 0.0f && std::fabs(d * inv_zscale - z) <= SurfaceTolerance(z, slope) + reach;
}

}  // namespace mrvnative

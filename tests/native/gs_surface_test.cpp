// The rule by which the composite decides whether a native sample shows instead of the GS
// frame's surface at its pixel: the GS depth carried along the surface's slope, and the
// ownership plane's say.
#include <gtest/gtest.h>

#include <vector>

#include "native/gs_surface.h"

namespace {

using mrvnative::Ownership;
using mrvnative::OwnershipAt;
using mrvnative::GsSlope;
using mrvnative::SampleOffset;
using mrvnative::TakesNative;

constexpr Ownership kOwned = Ownership::kNativeOwned;
constexpr Ownership kBeside = Ownership::kBesideNative;

TEST(GsSurface, SamplesSitEvenlyAroundThePixelsSamplingPoint) {
  EXPECT_EQ(SampleOffset(0, 1), 0.0f);
  EXPECT_EQ(SampleOffset(0, 2), -0.25f);
  EXPECT_EQ(SampleOffset(1, 2), 0.25f);
  EXPECT_EQ(SampleOffset(0, 4), -0.375f);
  EXPECT_EQ(SampleOffset(3, 4), 0.375f);
}

// A 5 x 3 depth plane: rows are y, the middle row is the one asked about.
struct Case {
  const char* what;
  std::vector<uint32_t> row;  // depths of the middle row, x = 0..4
  uint32_t x;                 // the pixel
  float gx;                   // its slope along x
};

TEST(GsSurface, TheSlopeFollowsTheSurfaceNotAnEdgeBesideIt) {
  const Case cases[] = {
      {"a plane", {1000, 2000, 3000, 4000, 5000}, 2, 1000},
      {"the plane's last pixel before a far background", {1000, 2000, 3000, 10, 10}, 2, 1000},
      {"the plane's first pixel after a near wall", {900000, 900000, 3000, 4000, 5000}, 2, 1000},
      {"a thin feature in front of a plane: the smaller jump", {1000, 2000, 60000, 4000, 5000}, 2, -56000},
      {"the frame's edge", {1000, 2000, 3000, 4000, 5000}, 0, 1000},
      {"a one-pixel-wide frame", {7}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t w = static_cast<uint32_t>(c.row.size());
    std::vector<uint32_t> plane;
    for (int y = 0; y < 3; ++y) plane.insert(plane.end(), c.row.begin(), c.row.end());
    const mrvnative::DepthSlope s = GsSlope(plane.data(), w, 3, c.x, 1);
    EXPECT_EQ(s.gx, c.gx);
    EXPECT_EQ(s.gy, 0.0f);  // every row alike
  }
}

TEST(GsSurface, TheNativeSurfaceIsTakenAcrossItsSlopeAndASurfaceInFrontStillWins) {
  // A floor whose GS depth grows by 40,000 per pixel downwards (greater is nearer), at a
  // depth where the fixed tolerance is max(64, 0.0002 z) = 200; the GS's vertex rounding
  // adds 1/16 pixel of the slope, 2,500.
  const float z = 1000000.0f;
  const mrvnative::DepthSlope floor{0.0f, 40000.0f};
  const float upper = SampleOffset(0, 2), lower = SampleOffset(1, 2);
  // The native floor at the upper sample is a quarter pixel farther than the sampling point.
  const float native_upper = z - 10000.0f, native_lower = z + 10000.0f;
  EXPECT_TRUE(TakesNative(kOwned, z, floor, 0, upper, native_upper, 1.0f));
  EXPECT_TRUE(TakesNative(kOwned, z, floor, 0, lower, native_lower, 1.0f));
  // Without the slope the upper sample would read as behind the GS surface.
  EXPECT_FALSE(TakesNative(kOwned, z, {}, 0, upper, native_upper, 1.0f));
  // A GS surface 4,000 nearer than the native floor at every sample stays in front.
  EXPECT_FALSE(TakesNative(kOwned, z + 4000.0f, floor, 0, upper, native_upper, 1.0f));
  EXPECT_FALSE(TakesNative(kOwned, z + 4000.0f, floor, 0, lower, native_lower, 1.0f));
  // Depths in the native target's units, turned into the GS's by 1 / zscale.
  EXPECT_TRUE(TakesNative(kOwned, z, floor, 0, lower, native_lower / 256.0f, 256.0f));
}

TEST(GsSurface, TheGsVertexRoundingIsAllowedForAndNoMore) {
  // The GS takes the game's vertices in 12.4 fixed point: on a floor sloping by 9,750 per
  // row, a row whose vertices reach the GS at y 254.5625 instead of 254.581 has its GS depth
  // about 180 above the redraw's, where the fixed tolerance is max(64, 0.0002 z) = 140. The
  // rounding (at most 1/16 pixel on each axis) is worth up to 9,750 / 16 + 600 / 16 here.
  const float z = 700000.0f;
  const mrvnative::DepthSlope floor{600.0f, 9750.0f};
  const float rounding = (600.0f + 9750.0f) / 16.0f, tolerance = 140.0f + rounding;
  for (int scale : {2, 3, 4, 8}) {
    for (uint32_t sy = 0; sy < static_cast<uint32_t>(scale); ++sy) {
      for (uint32_t sx = 0; sx < static_cast<uint32_t>(scale); ++sx) {
        SCOPED_TRACE(testing::Message() << scale << "x, sample " << sx << "," << sy);
        const float dx = SampleOffset(sx, scale), dy = SampleOffset(sy, scale);
        const float exact = z + floor.gx * dx + floor.gy * dy;  // the redraw's floor at the sample
        // The GS's floor 177 above the redraw's, and as far as the rounding can take it.
        EXPECT_TRUE(TakesNative(kOwned, z, floor, dx, dy, exact - 177.0f, 1.0f));
        EXPECT_TRUE(TakesNative(kOwned, z, floor, dx, dy, exact - tolerance + 1.0f, 1.0f));
        // A GS surface in front by more than that still wins.
        EXPECT_FALSE(TakesNative(kOwned, z, floor, dx, dy, exact - tolerance - 1.0f, 1.0f));
        // Beside a native-owned pixel, a GS line that keeps the floor's rounded depth stays.
        EXPECT_FALSE(TakesNative(kBeside, z, floor, dx, dy, exact + 177.0f, 1.0f));
      }
    }
  }
  // The allowance follows the slope's size whichever way the surface falls.
  EXPECT_TRUE(TakesNative(kOwned, z, {-600.0f, -9750.0f}, 0, 0, z - tolerance + 1.0f, 1.0f));
  EXPECT_FALSE(TakesNative(kOwned, z, {-600.0f, -9750.0f}, 0, 0, z - tolerance - 1.0f, 1.0f));
}

TEST(GsSurface, BesideNativeGeometryOnlyANearerSurfaceIsTaken) {
  const float z = 1000000.0f;  // tolerance 200
  const mrvnative::DepthSlope flat{};
  // A frame line the GS drew over the redrawn floor keeps the floor's depth: the line stays,
  // where on the floor's own pixels the native floor is taken.
  EXPECT_FALSE(TakesNative(kBeside, z, flat, 0, 0, z, 1.0f));
  EXPECT_FALSE(TakesNative(kBeside, z, flat, 0, 0, z + 150.0f, 1.0f));
  EXPECT_TRUE(TakesNative(kOwned, z, flat, 0, 0, z, 1.0f));
  // A figure's silhouette that falls a pixel beyond the GS's, over a far background.
  EXPECT_TRUE(TakesNative(kBeside, 2000.0f, flat, 0, 0, z, 1.0f));
  EXPECT_TRUE(TakesNative(kBeside, 0.0f, flat, 0, 0, z, 1.0f));
  // Nothing native, or a pixel neither owned nor beside one.
  EXPECT_FALSE(TakesNative(kOwned, z, flat, 0, 0, 0.0f, 1.0f));
  EXPECT_FALSE(TakesNative(Ownership::kGsOnly, 0.0f, flat, 0, 0, z, 1.0f));
}

// The ring's front edge over the planet: the GS pixel holds the ring (its depth at the
// pixel's sampling point), some of the pixel's samples are the planet behind it in the
// redraw. Where some sample of the redraw lies on the GS surface, that surface is redrawn
// geometry, and each sample shows what the redraw has there; where none does, the GS drew
// something the redraw does not have, and it stays in front. Beside a native-owned pixel
// the redraw's surface changes nothing.
TEST(GsSurface, BehindARedrawnGsSurfaceTheRedrawDecides) {
  const float ring = 2000000.0f, planet = 1500000.0f;  // greater is nearer; tolerance 400
  const mrvnative::DepthSlope flat{}, ring_slope{300.0f, -800.0f};
  const float dx = SampleOffset(0, 4), dy = SampleOffset(3, 4);
  struct Case {
    const char* what;
    Ownership ownership;
    float z;
    mrvnative::DepthSlope slope;
    float d;
    bool redrawn;
    bool takes;
  };
  const Case cases[] = {
      {"a planet sample behind the redrawn ring", kOwned, ring, flat, planet, true, true},
      {"the same, the ring not redrawn", kOwned, ring, flat, planet, false, false},
      {"a ring sample on it", kOwned, ring, flat, ring, false, true},
      {"an uncovered sample", kOwned, ring, flat, 0.0f, true, false},
      {"beside an owned pixel", kBeside, ring, flat, planet, true, false},
      {"a GS-drawn pixel", Ownership::kGsOnly, ring, flat, planet, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TakesNative(c.ownership, c.z, c.slope, dx, dy, c.d, 1.0f, c.redrawn), c.takes);
  }
  // On the GS surface: within the tolerance of its depth, and as far again as its slope
  // carries it over the sample's offset either way.
  const float reach = 300.0f * 0.375f + 800.0f * 0.375f, tolerance = mrvnative::SurfaceTolerance(ring, ring_slope);
  EXPECT_TRUE(mrvnative::OnGsSurface(ring, ring_slope, dx, dy, ring + tolerance + reach - 1.0f, 1.0f));
  EXPECT_TRUE(mrvnative::OnGsSurface(ring, ring_slope, dx, dy, (ring - tolerance - reach + 1.0f) / 256.0f, 256.0f));
  EXPECT_FALSE(mrvnative::OnGsSurface(ring, ring_slope, dx, dy, ring + tolerance + reach + 1.0f, 1.0f));
  EXPECT_FALSE(mrvnative::OnGsSurface(ring, ring_slope, dx, dy, ring - tolerance - reach - 1.0f, 1.0f));
  EXPECT_FALSE(mrvnative::OnGsSurface(ring, ring_slope, dx, dy, planet, 1.0f));
  EXPECT_FALSE(mrvnative::OnGsSurface(0.0f, flat, 0, 0, 0.0f, 1.0f));  // nothing redrawn there
  // The ring's end a pixel tall over the floor (the floor above and below it): the slope
  // across it is the jump to the floor, yet the ring's own samples lie on its surface and
  // the floor's do not.
  const std::vector<uint32_t> depths = {298857, 298857, 1020154, 308615, 1023103, 1026443, 318374, 318374, 1032735};
  const mrvnative::DepthSlope thin = GsSlope(depths.data(), 3, 3, 1, 1);
  EXPECT_LT(thin.gy, -700000.0f);
  const float upper_right[2] = {SampleOffset(1, 2), SampleOffset(0, 2)};
  EXPECT_TRUE(mrvnative::OnGsSurface(1023103.0f, thin, upper_right[0], upper_right[1], 1022445.0f, 1.0f));
  EXPECT_FALSE(mrvnative::OnGsSurface(1023103.0f, thin, upper_right[0], upper_right[1], 306184.0f, 1.0f));
}

TEST(GsSurface, OwnershipOfAPixelAndItsNeighbours) {
  // 4 x 3, one native-owned pixel at (1, 1); bit 1 (effects) alone does not own.
  const std::vector<uint32_t> owner = {0, 0, 0, 0,  //
                                       0, 1, 2, 0,  //
                                       0, 0, 0, 0};
  struct At {
    uint32_t x, y;
    Ownership want;
  };
  const At cases[] = {{1, 1, kOwned},  {0, 1, kBeside}, {2, 1, kBeside},           {1, 0, kBeside},
                      {1, 2, kBeside}, {0, 0, Ownership::kGsOnly}, {3, 1, Ownership::kGsOnly}, {2, 2, Ownership::kGsOnly}};
  for (const At& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(OwnershipAt(owner.data(), 4, 3, c.x, c.y), c.want);
  }
}

// A sample the redraw leaves uncovered in a pixel it owns takes the GS-drawn pixel around
// whose sampling point lies nearest: one on its side, the pixel beside before the one at the
// corner, and one across its pixel only where its side has none. Pixels outside the plane
// and native-owned ones (bit 0; bit 1 alone is not) are not GS-drawn.
TEST(GsSurface, AnUncoveredSampleTakesTheNearestGsDrawnPixelAround) {
  // kAround: 0 left, 1 right, 2 up, 3 down, 4 up-left, 5 up-right, 6 down-left, 7 down-right.
  struct Case {
    const char* what;
    std::vector<uint32_t> owner;  // 3 x 3 around the middle pixel, which the redraw owns
    int scale, sx, sy;
    int want;
  };
  const std::vector<uint32_t> all_gs = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  const Case cases[] = {
      {"right of the middle, a little up", all_gs, 4, 3, 1, 1},
      {"the upper left corner: beside before the corner, left before up", all_gs, 4, 0, 0, 0},
      {"the lower right corner", all_gs, 4, 3, 3, 1},
      {"the middle sample at 3x: left before right", all_gs, 3, 1, 1, 0},
      {"the pixel below, at 2x", all_gs, 2, 1, 1, 1},
      {"only the corner on its side", {1, 1, 1, 1, 1, 0, 0, 1, 1}, 4, 0, 3, 6},
      {"its side owned: across the pixel", {1, 1, 1, 0, 1, 1, 1, 1, 1}, 8, 7, 6, 0},
      {"bit 1 alone is GS-drawn", {3, 3, 3, 3, 1, 2, 3, 3, 3}, 4, 3, 3, 1},
      {"nothing GS-drawn around", {1, 1, 3, 1, 1, 1, 1, 1, 1}, 4, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t around = mrvnative::GsDrawnAround(c.owner.data(), 3, 3, 1, 1);
    EXPECT_EQ(mrvnative::NearestAround(around, c.sx, c.sy, c.scale), c.want);
  }
  // At the plane's corner only the three pixels inside it count.
  const std::vector<uint32_t> corner = {1, 0, 0, 0};
  EXPECT_EQ(mrvnative::GsDrawnAround(corner.data(), 2, 2, 0, 0), 1u << 1 | 1u << 3 | 1u << 7);
}

}  // namespace

// RenderGpu on lavapipe: where batches land, the GS tests, masks, blends and texture
// functions as pipeline state, the auxiliary targets, and the scaled targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "native/native_gpu.h"
#include "tests/native/native_gpu_fixture.h"
#include "tests/native/record_build.h"

namespace {

using namespace nativetest;
using mrvnative::Stored;

class RenderGpu : public NativeGpuTest {
 protected:
  static void SetUpTestSuite() { InitWith({{"debug.native_owner", "0"}}); }  // no second GS needed
};

std::vector<const Stored*> Ptrs(const std::vector<Stored>& records) {
  std::vector<const Stored*> out;
  for (const Stored& r : records) out.push_back(&r);
  return out;
}

float Half(uint16_t h) {
  const int e = (h >> 10) & 0x1F, m = h & 0x3FF;
  const float v = e == 0 ? std::ldexp(static_cast<float>(m), -24) : std::ldexp(1.0f + m / 1024.0f, e - 15);
  return h & 0x8000 ? -v : v;
}

struct Targets {
  uint32_t width = 0;
  std::vector<uint32_t> colour;
  std::vector<float> depth;
  std::vector<uint16_t> ids;
  std::vector<float> motion;  // x, y per pixel
  uint32_t At(int x, int y) const { return colour[y * width + x]; }
};

Targets ReadAll(const mrvnative::GpuTarget& t) {
  Targets out;
  out.width = t.width;
  out.colour = NativeGpuTest::ReadWords(*t.colour);
  const std::vector<uint32_t> d = NativeGpuTest::ReadWords(*t.depth);
  for (uint32_t v : d) {
    float f;
    std::memcpy(&f, &v, 4);
    out.depth.push_back(f);
  }
  const std::vector<uint8_t> ids = NativeGpuTest::ReadBytes(*t.ids, 2);
  out.ids.resize(ids.size() / 2);
  std::memcpy(out.ids.data(), ids.data(), ids.size());
  const std::vector<uint8_t> motion = NativeGpuTest::ReadBytes(*t.motion, 4);
  for (size_t i = 0; i < motion.size(); i += 2) {
    uint16_t h;
    std::memcpy(&h, motion.data() + i, 2);
    out.motion.push_back(Half(h));
  }
  return out;
}

TEST_F(RenderGpu, BatchMatrixIsRowMajorForRowVectors) {
  // Row 3 holds the translation (10, 4): read transposed it would become a projection.
  std::vector<Stored> records{Quad(0, 0, 8, 8, 100, Rgba(200, 10, 20, 0x80))};
  records[0].header.matrix[12] = 10;
  records[0].header.matrix[13] = 4;
  const Targets t = ReadAll(Render(Ptrs(records), TestRegion(), 1));
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      const bool inside = x >= 10 && x < 18 && y >= 4 && y < 12;
      ASSERT_EQ(t.At(x, y), inside ? Rgba(200, 10, 20, 255) : 0u) << x << "," << y;
    }
  }
}

TEST_F(RenderGpu, EmptyListGivesClearedTargets) {
  uint32_t unsupported = 7;
  const mrvnative::GpuTarget target = Render({}, TestRegion(), 2, &unsupported);
  EXPECT_EQ(unsupported, 0u);
  EXPECT_EQ(target.width, 128u);
  EXPECT_EQ(target.height, 64u);
  const Targets t = ReadAll(target);
  for (size_t i = 0; i < t.colour.size(); ++i) {
    ASSERT_EQ(t.colour[i], 0u);
    ASSERT_EQ(t.depth[i], 0.0f);
    ASSERT_EQ(t.ids[i], 0u);
    ASSERT_EQ(t.motion[2 * i], 0.0f);
  }
}

TEST_F(RenderGpu, DepthTestsAndTheDepthMask) {
  const uint32_t first_colour = Rgba(255, 0, 0, 0x80), second_colour = Rgba(0, 0, 255, 0x80);
  struct Case {
    float first_z;
    bool first_zmsk;
    float second_z;
    uint64_t second_test;
    bool second_wins;
    float depth;
  } cases[] = {
      {100, false, 200, ZTest(kZGequal), true, 200},   // nearer passes
      {200, false, 100, ZTest(kZGequal), false, 200},  // farther fails
      {200, false, 200, ZTest(kZGequal), true, 200},   // equal passes GEQUAL
      {200, false, 200, ZTest(kZGreater), false, 200}, // ... not GREATER
      {200, false, 100, 0, true, 100},                 // ZTE clear: always, and written
      {200, false, 100, ZTest(kZAlways), true, 100},
      {100, false, 200, ZTest(kZNever), false, 100},
      {200, true, 100, ZTest(kZGequal), true, 100},    // ZMSK: the first left no depth
  };
  for (const Case& c : cases) {
    std::vector<Stored> records{Quad(0, 0, 16, 16, c.first_z, first_colour),
                                Quad(8, 8, 24, 24, c.second_z, second_colour)};
    if (c.first_zmsk) records[0].zbuf |= uint64_t{1} << 32;
    records[1].test = c.second_test;
    const Targets t = ReadAll(Render(Ptrs(records), TestRegion(), 1));
    const uint32_t expected = c.second_wins ? Rgba(0, 0, 255, 255) : Rgba(255, 0, 0, 255);
    EXPECT_EQ(t.At(12, 12), expected) << c.first_z << " then " << c.second_z;
    EXPECT_NEAR(t.depth[12 * 64 + 12] * 16777216.0f, c.depth, 0.01f) << c.first_z << " then " << c.second_z;
  }
}

TEST_F(RenderGpu, FrameMaskOfAllColourWritesAlphaOnlyAndNoIdOrMotion) {
  std::vector<Stored> records{Quad(0, 0, 8, 8, 100, Rgba(50, 60, 70, 0x80))};
  records[0].frame |= uint64_t{0x00FFFFFF} << 32;
  records[0].object = 5;
  const Targets t = ReadAll(Render(Ptrs(records), TestRegion(), 1));
  EXPECT_EQ(t.At(3, 3), Rgba(0, 0, 0, 255));
  EXPECT_EQ(t.ids[3 * 64 + 3], 0u);
  EXPECT_GT(t.depth[3 * 64 + 3], 0.0f);
}

TEST_F(RenderGpu, BlendWithoutEquivalentIsCountedDrawnOpaqueAndWritesIdAndMotion) {
  // ALPHA C = Ad has no factor. The record moved by (2, 1) pixels since the previous frame.
  std::vector<Stored> records{Quad(0, 0, 8, 8, 100, Rgba(50, 60, 70, 0x40)), Quad(8, 0, 16, 8, 100, Rgba(1, 2, 3, 0x40))};
  for (Stored& r : records) {
    r.prim |= kAbe;
    r.object = 9;
    r.prev_valid = true;
    for (int i = 0; i < 4; ++i) r.prev_mvp[i * 5] = 1.0f;
    r.prev_mvp[12] = -2;
    r.prev_mvp[13] = -1;
  }
  records[0].alpha = Alpha(kCs, kCd, kAd, kCd);
  records[1].alpha = Alpha(kCs, kCd, kAs, kCd);  // supported: blended, no id, no motion
  uint32_t unsupported = 0;
  const Targets t = ReadAll(Render(Ptrs(records), TestRegion(), 2, &unsupported));
  EXPECT_EQ(unsupported, 1u);
  const uint32_t w = t.width;
  EXPECT_EQ(t.colour[6 * w + 6] & 0xFFFFFF, Rgba(50, 60, 70, 0));
  EXPECT_EQ(t.ids[6 * w + 6], 9u);
  EXPECT_FLOAT_EQ(t.motion[2 * (6 * w + 6)], 4.0f);  // 2 pixels at scale 2
  EXPECT_FLOAT_EQ(t.motion[2 * (6 * w + 6) + 1], 2.0f);
  EXPECT_EQ(t.ids[6 * w + 22], 0u);
  EXPECT_EQ(t.motion[2 * (6 * w + 22)], 0.0f);
}

// ((A - B) C >> 7) + D, clamped, per channel: the GS's blend.
uint32_t GsBlend(uint32_t cs, uint32_t cd, uint64_t alpha) {
  const uint32_t as = cs >> 24;
  uint32_t out = 0;
  for (int k = 0; k < 3; ++k) {
    const int s = static_cast<int>(Channel(cs, k)), d = static_cast<int>(Channel(cd, k));
    auto pick = [&](uint64_t sel) { return sel == kCs ? s : sel == kCd ? d : 0; };
    const int c = ((alpha >> 4) & 3) == kFix ? static_cast<int>((alpha >> 32) & 0xFF) : static_cast<int>(as);
    const int v = ((pick(alpha & 3) - pick((alpha >> 2) & 3)) * c >> 7) + pick((alpha >> 6) & 3);
    out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << (8 * k);
  }
  return out;
}

TEST_F(RenderGpu, BlendsAsTheGsDoes) {
  const uint32_t below = Rgba(200, 100, 50, 0x80), above = Rgba(20, 160, 250, 0x40);
  const uint64_t modes[] = {
      Alpha(kCs, kCd, kAs, kCd),        Alpha(kCs, kCd, kFix, kCd, 0x60), Alpha(kCs, kZero, kAs, kCd),
      Alpha(kCs, kZero, kAs, kZero),    Alpha(kCd, kCs, kAs, kCs),        Alpha(kCd, kCs, kAs, kZero),
      Alpha(kCd, kZero, kAs, kCs),      Alpha(kCd, kZero, kFix, kZero, 0x50), Alpha(kZero, kCs, kAs, kCd),
      Alpha(kZero, kCd, kAs, kCs),      Alpha(kZero, kCd, kAs, kCd),      Alpha(kCs, kCd, kAs, kZero),
      Alpha(kCs, kCs, kAs, kCd),        Alpha(kCd, kCd, kAs, kCs),        Alpha(kZero, kZero, kAs, kZero),
  };
  for (uint64_t mode : modes) {
    std::vector<Stored> records{Quad(0, 0, 8, 8, 100, below), Quad(0, 0, 8, 8, 100, above)};
    records[1].prim |= kAbe;
    records[1].alpha = mode;
    uint32_t unsupported = 1;
    const Targets t = ReadAll(Render(Ptrs(records), TestRegion(), 1, &unsupported));
    EXPECT_EQ(unsupported, 0u);
    const uint32_t expected = GsBlend(above, below, mode);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(static_cast<int>(Channel(t.At(4, 4), k)), static_cast<int>(Channel(expected, k)), 1)
          << "ALPHA 0x" << std::hex << mode << " channel " << k;
    }
  }
}

// A 1 x 1 texture of one texel: the texture function and fog on one pixel.
TEST_F(RenderGpu, TextureFunctionsFogAndAlphaTest) {
  const uint32_t texel = Rgba(200, 100, 50, 0x60);
  const uint32_t vertex = Rgba(0x40, 0x80, 0xFF, 0x50);
  auto tex = std::make_shared<const mrvnative::Tex>(mrvnative::Tex{1, 1, {texel}});
  struct Case {
    uint32_t tfx;
    bool tcc, fog;
    uint64_t test;
    uint32_t expected;  // colour and the alpha the blend coefficient writes (opaque draw)
  } cases[] = {
      {0, true, false, 0, Rgba(100, 100, 99, 0x3C * 255 / 128)},  // modulate: (t v) >> 7
      {0, false, false, 0, Rgba(100, 100, 99, 0x50 * 255 / 128)},
      {1, true, false, 0, Rgba(200, 100, 50, 0x60 * 255 / 128)},  // decal
      {2, true, false, 0, Rgba(180, 180, 179, 255)},               // highlight: + av; alpha at + av
      {3, true, false, 0, Rgba(180, 180, 179, 0x60 * 255 / 128)},  // highlight 2: alpha at
      // fog 0.5 (f 128) toward FOGCOL (10, 20, 30): (f c + (255 - f) fog) >> 8
      {1, true, true, 0, Rgba((128 * 200 + 127 * 10) >> 8, (128 * 100 + 127 * 20) >> 8, (128 * 50 + 127 * 30) >> 8,
                              0x60 * 255 / 128)},
      // alpha test GEQUAL 0x61 fails: KEEP writes nothing, FB_ONLY writes the pixel
      {1, true, false, 1 | 5u << 1 | 0x61u << 4, 0},
      {1, true, false, 1 | 5u << 1 | 0x61u << 4 | 1u << 12, Rgba(200, 100, 50, 0x60 * 255 / 128)},
      {1, true, false, 1 | 5u << 1 | 0x60u << 4, Rgba(200, 100, 50, 0x60 * 255 / 128)},  // passes
  };
  for (const Case& c : cases) {
    std::vector<Stored> records{Quad(0, 0, 4, 4, 100, vertex)};
    Stored& r = records[0];
    r.tex = tex;
    r.prim |= kTme | (c.fog ? kFge : 0);
    r.tex0 = uint64_t{c.tcc} << 34 | uint64_t{c.tfx} << 35;
    r.test |= c.test;
    r.fogcol = Rgba(10, 20, 30, 0);
    for (GpuNativeVertex& v : r.vertices) v.value = 0.5f;
    const Targets t = ReadAll(Render(Ptrs(records), TestRegion(), 1));
    const uint32_t got = t.At(1, 1);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(static_cast<int>(Channel(got, k)), static_cast<int>(Channel(c.expected, k)), 1)
          << "TFX " << c.tfx << " TCC " << c.tcc << " fog " << c.fog << " test 0x" << std::hex << c.test << " channel "
          << k;
    }
  }
}

TEST_F(RenderGpu, TexelsAndWrapModes) {
  // A 4 x 4 texture of distinct texels over 8 pixels in u, sampled at the pixels' positions.
  std::vector<uint32_t> px(16);
  for (uint32_t i = 0; i < 16; ++i) px[i] = Rgba(16 * i, 255 - 16 * i, i, 0x80);
  auto tex = std::make_shared<const mrvnative::Tex>(mrvnative::Tex{4, 4, px});
  struct Case {
    uint64_t clamp;
    float u0, u1;        // u at pixel x = 0 and x = 8; pixel x samples u0 + (u1 - u0) x / 8
    int texel[8];        // the texel column each pixel shows
  } cases[] = {
      {0, 0.0625f, 2.0625f, {0, 1, 2, 3, 0, 1, 2, 3}},                     // repeat
      {1, -0.4375f, 1.5625f, {0, 0, 0, 1, 2, 3, 3, 3}},                    // clamp
      {2 | 1u << 4 | 2u << 14, 0.03125f, 1.03125f, {1, 1, 1, 1, 2, 2, 2, 2}},  // region clamp 1 .. 2
      {3 | 1u << 4 | 2u << 14, 0.0625f, 2.0625f, {2, 3, 2, 3, 2, 3, 2, 3}},    // region repeat: (u & 1) | 2
  };
  for (const Case& c : cases) {
    std::vector<Stored> records{Quad(0, 0, 8, 8, 100, Rgba(0x80, 0x80, 0x80, 0x80), c.u0, 0.0625f, c.u1, 0.0625f)};
    Stored& r = records[0];
    r.tex = tex;
    r.prim |= kTme;
    r.tex0 = uint64_t{1} << 34;  // modulate, RGBA: 0x80 gives the texel
    r.clamp = c.clamp;
    const Targets t = ReadAll(Render(Ptrs(records), TestRegion(), 1));
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(t.At(x, 0) & 0xFFFFFF, px[c.texel[x]] & 0xFFFFFF) << "CLAMP 0x" << std::hex << c.clamp << " x " << x;
    }
  }
}

// A floor that reaches behind the camera: the triangle is clipped where w reaches 0 and
// still covers the screen below its far edge, out to the left, right and bottom edges and
// the margins. Colour and fog are the same at every vertex, so every covered pixel is the
// vertex colour fogged at 255: (255 c) >> 8; clipping must not turn them into anything
// else (the fog colour of a NaN fog coefficient).
TEST_F(RenderGpu, TriangleClippedBehindTheCameraKeepsItsColourAndFog) {
  // clip = (x, y, 100, z): w = z. Screen = 16 (x, y) / w + (32, 16) (viewport offset less
  // XYOFFSET). A and B lie at (16, 8) and (48, 8); C is behind the camera, so the edges
  // towards it run off to y = 8 + (16 - x) / 2 and y = 8 + (x - 48) / 2.
  Stored r = Quad(0, 0, 1, 1, 100, Rgba(200, 100, 50, 0x80));
  std::fill(std::begin(r.header.matrix), std::end(r.header.matrix), 0.0f);
  r.header.matrix[0] = r.header.matrix[5] = r.header.matrix[11] = 1.0f;
  r.header.matrix[14] = 100.0f;
  const float vec0[4] = {16, 16, 1, 0}, vec1[4] = {kOffset + 32, kOffset + 16, 0, 0};
  std::copy(vec0, vec0 + 4, r.header.vec[0]);
  std::copy(vec1, vec1 + 4, r.header.vec[1]);
  r.vertices.resize(3);
  const float xyz[3][3] = {{-1, -0.5f, 1}, {1, -0.5f, 1}, {0, 1, -1}};
  for (int i = 0; i < 3; ++i) std::copy(xyz[i], xyz[i] + 3, r.vertices[i].pos);
  r.prim |= kFge;
  r.fogcol = Rgba(10, 20, 30, 0);
  const uint32_t fogged = Rgba(200 * 255 >> 8, 100 * 255 >> 8, 50 * 255 >> 8, 255);
  for (const auto& [scale, margin] : {std::pair{1, 0u}, std::pair{2, 4u}}) {
    const std::vector<Stored> records{r};
    const Targets t = ReadAll(Render(Ptrs(records), TestRegion(64, 32, margin), scale));
    const int w = static_cast<int>(t.width), h = static_cast<int>(t.colour.size()) / w;
    int covered = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // The pixel centre in GS pixels, and its distance inside the three edges.
        const float gx = (x + 0.5f) / scale - margin - 0.5f, gy = (y + 0.5f) / scale - 0.5f;
        const float inside = std::min({gy - 8, gy - 8 - (16 - gx) / 2, gy - 8 - (gx - 48) / 2});
        const uint32_t got = t.At(x, y);
        if (inside > 1) {
          ASSERT_EQ(got, fogged) << "scale " << scale << " at " << x << "," << y;
          ++covered;
        } else if (inside < -1) {
          ASSERT_EQ(got, 0u) << "scale " << scale << " at " << x << "," << y;
        } else {
          ASSERT_TRUE(got == fogged || got == 0u) << "scale " << scale << " at " << x << "," << y << ": " << std::hex << got;
        }
      }
    }
    EXPECT_GT(covered, w * h / 3);
  }
}

TEST_F(RenderGpu, ScaledTargetsWithMarginsDivideEachGsPixel) {
  // Scale 3 with a 4-pixel margin: GS pixel k covers target pixels 3 (k + 4) .. 3 (k + 4) + 2,
  // centred on the GS's sample point k. The quad's edges at 2 and 6 (1 and 3) run through
  // sample points, so they cut GS pixels 2 and 6 (1 and 3) in the middle: target columns
  // 19 .. 30 and rows 4 .. 9.
  std::vector<Stored> records{Quad(2, 1, 6, 3, 100, Rgba(0, 200, 0, 0x80))};
  records[0].object = 3;
  const mrvnative::GpuTarget target = Render(Ptrs(records), TestRegion(64, 32, 4), 3);
  ASSERT_EQ(target.width, 3u * 72);
  ASSERT_EQ(target.height, 3u * 32);
  const Targets t = ReadAll(target);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 36; ++x) {
      const bool inside = x >= 19 && x < 31 && y >= 4 && y < 10;
      ASSERT_EQ(t.At(x, y), inside ? Rgba(0, 200, 0, 255) : 0u) << x << "," << y;
      ASSERT_EQ(t.ids[y * t.width + x], inside ? 3u : 0u);
    }
  }
}

TEST_F(RenderGpu, ScaleIsCappedSoEveryTargetFitsTheDeviceAndTheBudget) {
  // A 2048-pixel-wide region at 8x would ask for 16384 x 3584 images: more than a GiB of
  // targets for one composite.
  const mrvnative::Region wide = TestRegion(2048, 448);
  ::testing::internal::CaptureStderr();
  const int fit = mrvnative::FitScale(Dev(), wide, 8);
  const int again = mrvnative::FitScale(Dev(), wide, 8);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(again, fit);
  EXPECT_GE(fit, 1);
  EXPECT_LT(fit, 8);
  EXPECT_LE(fit * 2048u, Dev().get_gpu_properties().limits.maxImageDimension2D);
  EXPECT_LE(uint64_t{2048} * 448 * fit * fit * 22, uint64_t{768} << 20);  // bytes of the six images
  size_t lines = 0;
  for (size_t at = log.find("does not fit"); at != std::string::npos; at = log.find("does not fit", at + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << log;
  EXPECT_EQ(mrvnative::FitScale(Dev(), TestRegion(512, 448, 86), 4), 4);  // a wide PS2 picture keeps 4x
  const mrvnative::GpuTarget t = Render({}, wide, fit);
  EXPECT_TRUE(t.Complete());
  EXPECT_EQ(t.width, 2048u * fit);
}

}  // namespace

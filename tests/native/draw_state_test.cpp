// The GS state of a record as pipeline state and uniform data: pure functions, tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "native/draw_state.h"
#include "tests/native/record_build.h"

namespace {

using namespace nativetest;
using mrvnative::BlendState;
using mrvnative::DrawRegs;
using mrvnative::MapBlend;
using mrvnative::MapDrawState;

// What the pipeline computes for one channel with source colour s (and coefficient a, both
// 0..1) over destination d.
float Factor(VkBlendFactor f, float a) {
  switch (f) {
    case VK_BLEND_FACTOR_ZERO: return 0;
    case VK_BLEND_FACTOR_ONE: return 1;
    case VK_BLEND_FACTOR_SRC_ALPHA: return a;
    case VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA: return 1 - a;
    default: ADD_FAILURE() << "factor " << f; return 0;
  }
}
float Pipeline(const BlendState& b, float s, float d, float a) {
  const float x = s * Factor(b.src, a), y = d * Factor(b.dst, a);
  switch (b.op) {
    case VK_BLEND_OP_ADD: return std::clamp(x + y, 0.0f, 1.0f);
    case VK_BLEND_OP_SUBTRACT: return std::clamp(x - y, 0.0f, 1.0f);
    case VK_BLEND_OP_REVERSE_SUBTRACT: return std::clamp(y - x, 0.0f, 1.0f);
    default: ADD_FAILURE() << "op " << b.op; return 0;
  }
}
// The GS: (A - B) C + D, clamped.
float Gs(uint32_t a, uint32_t b, uint32_t d, float s, float dst, float c) {
  auto pick = [&](uint32_t sel) { return sel == kCs ? s : sel == kCd ? dst : 0.0f; };
  return std::clamp((pick(a) - pick(b)) * c + pick(d), 0.0f, 1.0f);
}

TEST(MapBlend, EverySupportedCombinationComputesTheGsBlend) {
  const float samples[][3] = {{0.8f, 0.3f, 0.25f}, {0.1f, 0.9f, 0.5f}, {0.5f, 0.5f, 1.0f}, {1.0f, 0.2f, 0.0f}};
  int supported = 0;
  for (uint32_t a = 0; a < 3; ++a) {
    for (uint32_t b = 0; b < 3; ++b) {
      for (uint32_t d = 0; d < 3; ++d) {
        for (uint32_t c : {kAs, kFix}) {
          const BlendState s = MapBlend(Alpha(a, b, c, d));
          // Cs + Cs a, Cd + Cd a and Cs + (Cs - Cd) a: one colour twice, no factors for it.
          const bool twice = (a == d && b == kZero && a != kZero) || (a == kCs && b == kCd && d == kCs);
          if (twice) {
            EXPECT_TRUE(s.unsupported && !s.enable) << a << b << c << d;
            continue;
          }
          ASSERT_TRUE(s.enable && !s.unsupported) << a << b << c << d;
          ++supported;
          // (Cd - Cs) a + Cd is drawn as Cd - Cs a.
          const bool approximated = a == kCd && b == kCs && d == kCd;
          for (const auto& v : samples) {
            const float want = approximated ? std::clamp(v[1] - v[0] * v[2], 0.0f, 1.0f) : Gs(a, b, d, v[0], v[1], v[2]);
            EXPECT_NEAR(Pipeline(s, v[0], v[1], v[2]), want, 1e-6f) << a << b << c << d;
          }
        }
      }
    }
  }
  EXPECT_EQ(supported, 2 * (27 - 3));
}

TEST(MapBlend, CoefficientAdAndReservedSelectorsAreUnsupported) {
  for (uint64_t alpha : {Alpha(kCs, kCd, kAd, kCd), Alpha(kCs, kCs, kAd, kCd), Alpha(3, kCd, kAs, kCd),
                         Alpha(kCs, 3, kAs, kCd), Alpha(kCs, kCd, kAs, 3)}) {
    const BlendState s = MapBlend(alpha);
    EXPECT_TRUE(s.unsupported) << std::hex << alpha;
    EXPECT_FALSE(s.enable);
  }
}

TEST(MapDrawState, DepthFromTestAndZbuf) {
  struct Case {
    uint64_t test, zbuf;
    bool shadow;
    VkCompareOp op;
    bool write;
  } cases[] = {
      {0, 0, false, VK_COMPARE_OP_ALWAYS, true},                     // ZTE clear
      {ZTest(kZNever), 0, false, VK_COMPARE_OP_NEVER, true},
      {ZTest(kZAlways), 0, false, VK_COMPARE_OP_ALWAYS, true},
      {ZTest(kZGequal), 0, false, VK_COMPARE_OP_GREATER_OR_EQUAL, true},
      {ZTest(kZGreater), uint64_t{1} << 32, false, VK_COMPARE_OP_GREATER, false},  // ZMSK
      {0, uint64_t{1} << 32, true, VK_COMPARE_OP_GREATER_OR_EQUAL, true},          // shadow map
  };
  for (const Case& c : cases) {
    DrawRegs g;
    g.test = c.test;
    g.zbuf = c.zbuf;
    const auto s = MapDrawState(g, TestRegion(), 1, c.shadow);
    EXPECT_EQ(s.depth_compare, c.op) << std::hex << c.test;
    EXPECT_EQ(s.depth_write, c.write) << std::hex << c.test;
  }
}

TEST(MapDrawState, FrameMaskAndBlendDecideTheWrittenChannels) {
  constexpr VkColorComponentFlags R = VK_COLOR_COMPONENT_R_BIT, G = VK_COLOR_COMPONENT_G_BIT,
                                  B = VK_COLOR_COMPONENT_B_BIT, A = VK_COLOR_COMPONENT_A_BIT;
  struct Case {
    uint32_t fbmsk;
    uint64_t prim, alpha;
    bool shadow;
    VkColorComponentFlags mask;
    bool blend, aux;
  } cases[] = {
      {0, 0, 0, false, R | G | B | A, false, true},
      {0x00FFFFFF, 0, 0, false, A, false, false},          // alpha only: no id, no motion
      {0xFF00FF00, 0, 0, false, R | B | A, false, true},   // a channel needs all its bits masked
      {0x000000FE, 0, 0, false, R | G | B | A, false, true},
      {0, kAbe, Alpha(kCs, kCd, kAs, kCd), false, R | G | B | A, true, false},
      {0, kAbe, Alpha(kCs, kCd, kAd, kCd), false, R | G | B | A, false, true},  // unsupported: opaque
      {0, kAbe, Alpha(kCs, kCd, kAs, kCd), true, R | G | B | A, false, true},   // never in the shadow map
  };
  for (const Case& c : cases) {
    DrawRegs g;
    g.frame = uint64_t{c.fbmsk} << 32;
    g.prim = c.prim;
    g.alpha = c.alpha;
    const auto s = MapDrawState(g, TestRegion(), 1, c.shadow);
    EXPECT_EQ(s.colour_mask, c.mask) << std::hex << c.fbmsk;
    EXPECT_EQ(s.blend.enable, c.blend) << std::hex << c.fbmsk;
    EXPECT_EQ(s.aux_written, c.aux) << std::hex << c.fbmsk;
  }
}

TEST(MapDrawState, ScissorAtTheScaleAndOverTheMargins) {
  struct Case {
    uint32_t x0, x1, y0, y1, width, margin;
    int scale;
    bool shadow;
    VkRect2D rect;
  } cases[] = {
      {0, 511, 0, 447, 512, 0, 1, false, {{0, 0}, {512, 448}}},
      {0, 511, 0, 447, 512, 86, 2, false, {{0, 0}, {2 * 684, 896}}},        // whole width: both margins too
      {0, 2047, 0, 447, 512, 86, 1, false, {{0, 0}, {684, 448}}},           // wider than the frame
      {10, 499, 20, 29, 512, 86, 2, false, {{2 * 96, 40}, {2 * 490, 20}}},  // narrower: inside the 4:3 area
      {0, 255, 0, 447, 512, 86, 1, false, {{86, 0}, {256, 448}}},
      {600, 700, 0, 447, 512, 0, 1, false, {{600, 0}, {0, 448}}},           // beyond the frame: empty
      {10, 20, 10, 20, 512, 86, 3, true, {{0, 0}, {512, 448}}},             // shadow map: the region at 1x
  };
  for (const Case& c : cases) {
    DrawRegs g;
    g.scissor = c.x0 | uint64_t{c.x1} << 16 | uint64_t{c.y0} << 32 | uint64_t{c.y1} << 48;
    const auto s = MapDrawState(g, TestRegion(c.width, 448, c.margin), c.scale, c.shadow);
    EXPECT_EQ(s.scissor.offset.x, c.rect.offset.x) << c.x0 << ".." << c.x1;
    EXPECT_EQ(s.scissor.offset.y, c.rect.offset.y) << c.x0 << ".." << c.x1;
    EXPECT_EQ(s.scissor.extent.width, c.rect.extent.width) << c.x0 << ".." << c.x1;
    EXPECT_EQ(s.scissor.extent.height, c.rect.extent.height) << c.x0 << ".." << c.x1;
  }
}

// Draws the shadow map gives a pixel stage: only those whose alpha test can drop pixels.
TEST(AlphaTestDrops, OnlyAnEnabledTestThatCanFailAndKeepsNoColour) {
  constexpr uint64_t kAte = 1;
  auto test = [](uint64_t ate, uint64_t atst, uint64_t afail) { return ate | atst << 1 | 0x80 << 4 | afail << 12; };
  const struct {
    uint64_t test;
    bool drops;
  } cases[] = {
      {0, false},                          // off
      {test(0, 0, 0), false},              // NEVER, but off
      {test(kAte, 0, 0), true},            // NEVER, KEEP
      {test(kAte, 1, 0), false},           // ALWAYS passes
      {test(kAte, 5, 0), true},            // GEQUAL, KEEP
      {test(kAte, 5, 1), false},           // FB_ONLY keeps the pixel
      {test(kAte, 5, 2), true},            // ZB_ONLY: dropped with its colour
      {test(kAte, 5, 3), false},           // RGB_ONLY keeps the pixel
      {test(kAte, 7, 0) | 1u << 16, true}  // depth test bits do not matter
  };
  for (const auto& c : cases) EXPECT_EQ(mrvnative::AlphaTestDrops(c.test), c.drops) << std::hex << c.test;
}

TEST(NativeUbo, FieldsFromTheRecord) {
  mrvnative::Stored r = Quad(0, 0, 1, 1, 0, 0);
  for (int i = 0; i < 5; ++i) r.header.vec[i][0] = 10.0f * i + 1;
  r.header.vec[0][1] = 3;
  r.prim |= kTme | kFge;
  r.tex0 = uint64_t{1} << 34 | uint64_t{2} << 35;  // TCC, highlight
  r.test = 1 | 6u << 1 | 0x55u << 4 | 2u << 12;     // ATE, GREATER, AREF 0x55, ZB_ONLY
  r.alpha = Alpha(kCs, kCd, kFix, kCd, 0x33);
  r.clamp = 2 | 3u << 2 | uint64_t{5} << 4 | uint64_t{6} << 14 | uint64_t{7} << 24 | uint64_t{8} << 34;
  r.tex1 = 1u << 5;
  r.fogcol = 0x302010;
  r.object = 65535;
  r.pass = 2;
  r.prev_valid = true;
  r.prev_mvp[3] = 42;
  const float head[24] = {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 6, 0, 0, 8, 9, 0, 0};
  mrvnative::Region region = TestRegion(512, 448, 86);
  const mrvnative::NativeUbo u = mrvnative::MakeNativeUbo(r, region, 4, head);
  EXPECT_EQ(u.matrix[0], 7.0f);
  EXPECT_EQ(u.vec[0][0], 5.0f);  // from the head, not the header
  EXPECT_EQ(u.vec[1][1], 9.0f);
  EXPECT_EQ(u.vec[2][0], 21.0f);
  EXPECT_EQ(u.vec[4][0], 41.0f);
  EXPECT_EQ(u.region[0], kOffset - 86);
  EXPECT_EQ(u.region[1], kOffset);
  EXPECT_FLOAT_EQ(u.region[2], 1.0f / 684);
  EXPECT_FLOAT_EQ(u.region[3], 1.0f / 448);
  EXPECT_EQ(u.zscale[0], region.zscale);
  EXPECT_EQ(u.fogcol[0], 16.0f);
  EXPECT_EQ(u.fogcol[2], 48.0f);
  EXPECT_EQ(u.tex_fn[0], 2 + 4 + 8 + 16);
  EXPECT_EQ(u.tex_fn[1], 1 + 2 * 6 + 16 * 2);
  EXPECT_EQ(u.tex_fn[2], 0x55);
  EXPECT_EQ(u.tex_fn[3], 2);
  EXPECT_EQ(u.fix[0], 51.0f);
  EXPECT_EQ((std::vector<int>(u.wrap, u.wrap + 4)), (std::vector<int>{2, 3, 1, 0}));
  EXPECT_EQ((std::vector<int>(u.uv_clamp, u.uv_clamp + 4)), (std::vector<int>{5, 6, 7, 8}));
  EXPECT_EQ(u.prev_mvp[3], 42.0f);
  EXPECT_EQ(u.motion[0], 4.0f);   // the record's viewport scale x at scale 4
  EXPECT_EQ(u.motion[1], 12.0f);
  EXPECT_EQ(u.motion[2], 1.0f);
  EXPECT_EQ(u.motion[3], 2.0f);
  EXPECT_EQ(u.object[0], 1.0f);

  r.prev_valid = false;
  const mrvnative::NativeUbo v = mrvnative::MakeNativeUbo(r, region, 1, head);
  EXPECT_EQ(v.prev_mvp[3], 0.0f);
  EXPECT_EQ(v.motion[2], 0.0f);
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ui/upscale.h"

namespace {

using mrvui::Upscale;

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }
uint32_t Channel(uint32_t p, int c) { return (p >> (8 * c)) & 0xFF; }

// Catmull-Rom reproduces a straight line and the unsharp step leaves it alone (the mean of
// a plane's 3 x 3 neighbourhood is its centre), wherever no tap reaches past an edge. The
// slopes make every expected value a whole number at factors 2 and 4.
TEST(Upscale, LinearRampsComeOutExactAwayFromTheEdges) {
  const uint32_t w = 12, h = 10;
  std::vector<uint32_t> src(w * h);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) src[y * w + x] = Rgba(16 + 16 * x, 20 + 16 * y, 8 + 8 * x + 16 * y, 250 - 16 * x);
  }
  for (uint32_t factor : {2u, 4u}) {
    SCOPED_TRACE(factor);
    const std::vector<uint32_t> out = Upscale(src.data(), w, h, factor, false);
    ASSERT_EQ(out.size(), size_t{w} * h * factor * factor);
    const uint32_t W = w * factor;
    // Taps reach one source pixel to each side, the sharpening one output pixel more.
    for (uint32_t y = 2 * factor; y < (h - 2) * factor; ++y) {
      for (uint32_t x = 2 * factor; x < (w - 2) * factor; ++x) {
        const double sx = (x + 0.5) / factor - 0.5, sy = (y + 0.5) / factor - 0.5;
        const double want[4] = {16 + 16 * sx, 20 + 16 * sy, 8 + 8 * sx + 16 * sy, 250 - 16 * sx};
        for (int c = 0; c < 4; ++c) {
          ASSERT_EQ(Channel(out[y * W + x], c), static_cast<uint32_t>(std::floor(want[c] + 0.5)))
              << "channel " << c << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(Upscale, SizesEdgesAndOpacity) {
  struct Case {
    uint32_t w, h, factor;
    bool opaque;
  };
  const Case cases[] = {{1, 1, 4, false}, {1, 1, 4, true}, {3, 1, 4, false}, {1, 5, 2, true},
                        {7, 3, 2, false}, {2, 2, 4, true},  {5, 4, 1, false}};
  const uint32_t colour = Rgba(200, 30, 90, 0x40);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " by " << c.factor << (c.opaque ? " opaque" : ""));
    // A constant picture stays constant everywhere, edges included; opaque forces alpha 255.
    const std::vector<uint32_t> src(c.w * c.h, colour);
    const std::vector<uint32_t> out = Upscale(src.data(), c.w, c.h, c.factor, c.opaque);
    ASSERT_EQ(out.size(), size_t{c.w} * c.factor * c.h * c.factor);
    const uint32_t want = c.opaque ? (colour | 0xFF000000u) : colour;
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], want) << "pixel " << i;
  }
  EXPECT_TRUE(Upscale(nullptr, 0, 4, 4, false).empty());
}

TEST(Upscale, SharpensColourNotAlphaAndClampsOvershoot) {
  // A hard black-to-white step: Catmull-Rom and the unsharp step both overshoot, which the
  // clamp cuts at 0 and 255; the pixels next to the step are pushed apart, alpha is not.
  const uint32_t w = 8, h = 2;
  std::vector<uint32_t> src(w * h);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) src[y * w + x] = x < 4 ? Rgba(0, 0, 0, 0) : Rgba(255, 255, 255, 255);
  }
  const std::vector<uint32_t> out = Upscale(src.data(), w, h, 4, false);
  const uint32_t W = w * 4;
  for (uint32_t x = 0; x < W; ++x) {
    const uint32_t p = out[3 * W + x];
    if (x < 12) {
      EXPECT_EQ(Channel(p, 0), 0u) << x;  // dark side, undershoot clamped
    } else if (x >= 20) {
      EXPECT_EQ(Channel(p, 0), 255u) << x;  // bright side, overshoot clamped
    }
  }
  // Just left of the step the colour is pushed darker than the plain resampling, alpha not.
  const uint32_t left = out[3 * W + 15];
  EXPECT_LT(Channel(left, 0), Channel(left, 3));
}

TEST(Upscale, StopsWhenAsked) {
  const std::vector<uint32_t> src(64 * 64, 0xFF123456u);
  std::atomic<bool> stop{true};
  EXPECT_TRUE(Upscale(src.data(), 64, 64, 4, true, &stop).empty());
}

}  // namespace

// Font sizes of the shared atlas for the window's height and pixel density; the screen fade
// the rebuilt UI takes on.
#include <gtest/gtest.h>

#include <algorithm>

#include "menu/menu_fonts.h"
#include "menu/menu_look.h"

namespace {

float Scale(float height) { return std::max(height, 600.0f) / 1080.0f; }

TEST(FontSizes, FollowHeightAndDensity) {
  struct Case {
    float height, dpi;
    float body, head, small, ui;
  };
  const Case cases[] = {
      {1080, 1, 27, 44, 20, 48},
      {2160, 1, 54, 88, 40, 96},   // the game UI's cap
      {400, 1, 15, 24, 11, 24},    // scale 600 / 1080; the game UI's floor
      {1080, 2, 54, 88, 40, 96},   // rasterised at twice the size
      {540, 1, 15, 24, 11, 24},
      {100000, 1, 256, 256, 256, 96},  // a degenerate size stays within what an atlas holds
      {1080, 0.01f, 6, 6, 6, 24},
  };
  for (const Case& c : cases) {
    const mrvmenu::FontSizes s = mrvmenu::FontSizesFor(Scale(c.height), c.dpi, c.height);
    EXPECT_EQ(s.body, c.body) << c.height << " @ " << c.dpi;
    EXPECT_EQ(s.head, c.head) << c.height << " @ " << c.dpi;
    EXPECT_EQ(s.small, c.small) << c.height << " @ " << c.dpi;
    EXPECT_EQ(s.ui, c.ui) << c.height << " @ " << c.dpi;
  }
}

}  // namespace

namespace {

TEST(ScreenFade, MixesByHalfTheFadesAlpha) {
  using mrvmenu::FadeColour;
  using mrvmenu::Rgba;
  const uint32_t white = Rgba(255, 255, 255, 200), black_half = Rgba(0, 0, 0, 64);
  EXPECT_EQ(FadeColour(white, Rgba(0, 0, 0, 0)), white);
  EXPECT_EQ(FadeColour(white, black_half), Rgba(127, 127, 127, 200));  // 64 / 128: halfway
  EXPECT_EQ(FadeColour(white, Rgba(0, 0, 0, 1)), Rgba(253, 253, 253, 200));
  EXPECT_EQ(FadeColour(white, Rgba(10, 20, 30, 128)), Rgba(10, 20, 30, 200));
  EXPECT_EQ(FadeColour(white, Rgba(10, 20, 30, 255)), Rgba(10, 20, 30, 200));
}

}  // namespace

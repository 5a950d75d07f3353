// The characters scene through the native renderer on lavapipe: skinned figures and the lit
// floor redrawn where the GS drew them, and their shadows over the live composite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/mrvcfg.h"
#include "native/mrvnative.h"
#include "native/native_gpu.h"
#include "native/shadow_test.h"
#include "platform/game/characters_scene.h"
#include "platform/game/demo_scene.h"
#include "png_file.h"
#include "tests/native/live_scene_fixture.h"

namespace {

using namespace nativetest;
using namespace mrvgame::demo;

class CharactersLive : public LiveSceneTest {
 protected:
  void Set(const char* key, int value) { mrvcfg::Set(key, std::to_string(value)); }
  void Play(uint32_t n) { PlayFrame(CharactersFrame(n), ShownBuffer(n), n); }
  mrvtest::Png GsFrame(uint32_t n) { return GsFrameAt(DrawBufferPage(n)); }
};

// Red + green + blue around (x, y): a 3 x 3 block.
int Brightness(const mrvtest::Png& p, int x, int y) {
  int sum = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const uint32_t c = p.At(x + dx, y + dy);
      sum += (c & 255) + ((c >> 8) & 255) + ((c >> 16) & 255);
    }
  }
  return sum / 9;
}

// The replay of a frame's captured figures and floor at 1x is the GS frame where it drew:
// the same skinned vertices, lighting and fog, but for edges (the native vertices are not
// snapped to the GS's 1/16 pixel) and colour steps rounded the other way.
TEST_F(CharactersLive, AtScaleOneTheReplayIsWhatTheGsDrew) {
  SetScale(1);
  for (uint32_t n : {0u, 1u, 57u}) {
    Play(n);
    uint32_t fbp = 0;
    const std::vector<const mrvnative::Stored*> list = mrvnative::DisplayList(gs, &fbp);
    ASSERT_EQ(list.size(), FloorStrips(0).size() + kFigures);
    const mrvnative::GpuTarget t = Render(list, mrvnative::MakeRegion(*list.front()), 1);
    const std::vector<uint32_t> colour = ReadWords(*t.colour);
    const std::vector<uint8_t> depth = ReadBytes(*t.depth, 4);
    const mrvtest::Png gs_frame = GsFrame(n);
    int covered = 0, off = 0;
    for (int y = 1; y + 1 < gs_frame.height; ++y) {
      for (int x = 1; x + 1 < gs_frame.width; ++x) {
        float d;
        std::memcpy(&d, &depth[(size_t{static_cast<size_t>(y)} * t.width + x) * 4], 4);
        if (d <= 0) continue;
        ++covered;
        if (MaxDiff(colour[y * t.width + x], gs_frame.At(x, y)) <= 2) continue;
        ++off;
        bool edge = false;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) edge = edge || MaxDiff(gs_frame.At(x + dx, y + dy), gs_frame.At(x, y)) > 2;
        }
        ASSERT_TRUE(edge) << "frame " << n << " pixel " << x << "," << y;
      }
    }
    EXPECT_GT(covered, 512 * 200) << "the floor and the figures";
    EXPECT_LT(off, covered * 4 / 100) << "frame " << n;
  }
}

// Figure 2 stands at (1.2, 0, 4.4). A step of one unit from its feet away from the light
// lies in the shadow of its torso; a step toward the light lies in the sun. Turning the
// light half way round swaps the two. Without shadows the picture is as before.
TEST_F(CharactersLive, ShadowsFallAwayFromTheLight) {
  const int scale = 2;
  const uint32_t n = 80;  // the other figures and their shadows are clear of both places
  SetScale(scale);
  Set("renderer.shadow_angle", 40);
  auto picture = [&](int strength, int azimuth) {
    Set("renderer.shadows", strength);
    Set("renderer.shadow_azimuth", azimuth);
    Play(n);
    return Live();
  };
  const Vec3 feet = FiguresAt(n)[1].pose.model.t;
  const float away = 0.7071f;  // the light at azimuth 135 comes from -x, +z
  float sx, sy, ox, oy;
  Camera().FramePoint({feet.x + away, 0, feet.z - away}, &sx, &sy);
  Camera().FramePoint({feet.x - away, 0, feet.z + away}, &ox, &oy);
  const int shade_x = static_cast<int>(sx * scale), shade_y = static_cast<int>(sy * scale);
  const int sun_x = static_cast<int>(ox * scale), sun_y = static_cast<int>(oy * scale);

  const mrvtest::Png none = picture(0, 135), lit = picture(80, 135), turned = picture(80, 315);
  const mrvtest::Png none_again = picture(0, 315);
  EXPECT_LT(Brightness(lit, shade_x, shade_y), Brightness(none, shade_x, shade_y) * 3 / 4);
  EXPECT_NEAR(Brightness(lit, sun_x, sun_y), Brightness(none, sun_x, sun_y), 2);
  EXPECT_LT(Brightness(turned, sun_x, sun_y), Brightness(none, sun_x, sun_y) * 3 / 4);
  EXPECT_NEAR(Brightness(turned, shade_x, shade_y), Brightness(none, shade_x, shade_y), 2);
  EXPECT_EQ(none.pixels, none_again.pixels);
  Set("renderer.shadows", 0);
}

// A shadowed pixel loses 0.6 x strength / 9 of its colour for each of the nine map texels
// around its point that hide it: at full strength every darkened pixel's bright channels
// (at least 64, where the rounding to 8 bits moves the share by less than 0.12 texel) show
// a whole number of texels, the shadows' cores all nine and their soft edges each number
// in between.
TEST_F(CharactersLive, ShadowedPixelsLoseAShareForEachOfTheNineTexelsThatHideThem) {
  const uint32_t n = 80;
  SetScale(2);
  Set("renderer.shadow_angle", 40);
  Set("renderer.shadow_azimuth", 135);
  Set("renderer.shadows", 0);
  Play(n);
  const mrvtest::Png none = Live();
  Set("renderer.shadows", 100);
  Play(n);
  const mrvtest::Png lit = Live();
  Set("renderer.shadows", 0);
  ASSERT_EQ(none.pixels.size(), lit.pixels.size());

  bool seen[10] = {};
  int darkened = 0;
  for (size_t i = 0; i < none.pixels.size(); ++i) {
    if (none.pixels[i] == lit.pixels[i]) continue;
    ++darkened;
    for (int shift : {0, 8, 16}) {
      const int before = (none.pixels[i] >> shift) & 255, after = (lit.pixels[i] >> shift) & 255;
      if (before < 64) continue;
      const double texels = (1.0 - static_cast<double>(after) / before) * 9.0 / 0.6;
      const long whole = std::lround(texels);
      ASSERT_NEAR(texels, static_cast<double>(whole), 0.2) << "pixel " << i;
      ASSERT_GE(whole, 1);
      ASSERT_LE(whole, 9);
      seen[whole] = true;
    }
  }
  EXPECT_GT(darkened, 1000);
  for (int k = 1; k <= 9; ++k) EXPECT_TRUE(seen[k]) << k << " of the nine texels";
}

// The shadow pass visits only the tiles its search lists (none out of every shadow, none
// wholly on a figure's own body): the picture is the one the pass makes over every tile,
// at every scale, with and without the side margins, for lights from the vertical to low
// over the floor and from several sides (seen from the camera, the figures' shadows fall
// across tiles the search must not lose).
TEST_F(CharactersLive, ShadowsOverTheListedTilesAreThoseOverEveryTile) {
  Set("renderer.shadows", 80);
  for (int wide : {0, 1}) {
    mrvcfg::Set("display.widescreen", wide ? "1" : "0");
    for (int scale : {1, 2, 3}) {
      SetScale(scale);
      for (const auto& [angle, azimuth] : {std::pair{40, 135}, {0, 135}, {90, 250}, {70, 20}}) {
        Set("renderer.shadow_angle", angle);
        Set("renderer.shadow_azimuth", azimuth);
        for (uint32_t n : {0u, 80u}) {
          mrvnative::test::ShadowEveryTile(true);
          Play(n);
          const mrvtest::Png every = Live();
          mrvnative::test::ShadowEveryTile(false);
          Play(n);
          EXPECT_EQ(Live().pixels, every.pixels)
              << "widescreen " << wide << ", scale " << scale << ", light " << angle << " / " << azimuth
              << ", frame " << n;
        }
      }
    }
  }
  mrvcfg::Set("display.widescreen", "0");
  Set("renderer.shadows", 0);
}

// A map drawn over the last one, whose boxes the draw first puts back to depth 0, is the
// map drawn after a clear, texel for texel, whatever light and frame came before.
TEST_F(CharactersLive, ShadowMapOverTheLastOneIsTheClearedOne) {
  Set("renderer.shadows", 80);
  SetScale(2);
  const std::pair<int, int> lights[] = {{40, 135}, {0, 135}, {90, 250}, {70, 20}};
  auto map = [&](uint32_t n, std::pair<int, int> light) {
    Set("renderer.shadow_angle", light.first);
    Set("renderer.shadow_azimuth", light.second);
    Play(n);
    return ReadBytes(*mrvnative::test::ShadowMapToRead(), 4);
  };
  for (size_t i = 0; i < std::size(lights); ++i) {
    const std::pair<int, int> before = lights[i], light = lights[(i + 1) % std::size(lights)];
    for (const auto& [n_before, n] : {std::pair{0u, 80u}, {80u, 0u}, {80u, 80u}}) {
      map(n_before, before);                            // read back: the next draw clears the map
      Play(n_before);                                   // drawn after a clear, with the light before
      const std::vector<uint8_t> over = map(n, light);  // drawn over it, its boxes erased first
      const std::vector<uint8_t> cleared = map(n, light);
      ASSERT_EQ(over.size(), cleared.size());
      size_t drawn = 0;
      for (size_t t = 0; t < cleared.size(); t += 4) {
        drawn += cleared[t] | cleared[t + 1] | cleared[t + 2] | cleared[t + 3] ? 1 : 0;
      }
      EXPECT_GT(drawn, 20000u);
      EXPECT_TRUE(over == cleared) << "light " << light.first << " / " << light.second << " after " << before.first
                                   << " / " << before.second << ", frame " << n << " after " << n_before;
    }
  }
  Set("renderer.shadows", 0);
}

}  // namespace


// UI art and prompt icons drawn through the menu renderer on lavapipe: what the art uploads
// lands in the renderer's texture table under the ids the draw lists carry.
#include <cstdlib>
#include <vector>

#include "config/mrvcfg.h"
#include "config/mrvcfg_test.h"
#include "menu_draw_fixture.h"
#include "png_file.h"
#include "temp_dir.h"
#include "ui/art.h"
#include "ui/mrvui.h"
#include "ui/prompts.h"

namespace {

using kittest::Rgba;
using menutest::kBlue;

class ArtRender : public menutest::MenuDrawTest {
 protected:
  void SetUp() override {
    MenuDrawTest::SetUp();
    mrvcfg::test::Reset();
    mrvui::test::ArtReset();
    mrvui::test::PromptsReset();
  }
  void TearDown() override {
    dev().wait_idle();
    mrvui::test::ArtReset();
    mrvui::test::PromptsReset();
    mrvcfg::test::Reset();
    unsetenv("APPDIR");
    MenuDrawTest::TearDown();
  }
};

TEST_F(ArtRender, TexsetSpriteShowsItsTexels) {
  // A 4 x 4 texture of four 2 x 2 quadrants, GS alpha 0x80 (opaque).
  const uint32_t q[4] = {0x800000FF, 0x8000FF00, 0x80FF0000, 0x8000FFFF};
  std::vector<uint32_t> words(16);
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 4; ++x) words[y * 4 + x] = q[(y / 2) * 2 + x / 2];
  }
  std::vector<uint32_t> payload = {0, 1, 4, 4, 16};  // one run record: bp 0, bw 1, 4 x 4
  payload.insert(payload.end(), words.begin(), words.end());
  mrvui::ArtTexset(11, 1, payload.data(), static_cast<uint32_t>(payload.size() * 4));
  const uint64_t tex0 = uint64_t{1} << 14 | uint64_t{2} << 26 | uint64_t{2} << 30;  // TBW 1, 4 x 4
  const auto px = Draw([&](ImDrawList* l) {
    // The whole texture over the left half, its top-right quadrant alone over the right half
    // at half the PS2 colour (0x40 of 0x80).
    mrvui::ArtSprite(l, tex0, 0, 0, 0, 4, 4, ImVec2(0, 0), ImVec2(32, 32), 0x80808080, 1, false, 11);
    mrvui::ArtSprite(l, tex0, 0, 2, 0, 2, 2, ImVec2(32, 0), ImVec2(64, 16), 0x80404040, 1, false, 11);
  });
  // Quadrant centres, where linear filtering sees one colour only.
  EXPECT_EQ(At(px, 8, 8), Rgba(255, 0, 0, 255));
  EXPECT_EQ(At(px, 24, 8), Rgba(0, 255, 0, 255));
  EXPECT_EQ(At(px, 8, 24), Rgba(0, 0, 255, 255));
  EXPECT_EQ(At(px, 24, 24), Rgba(255, 255, 0, 255));
  EXPECT_EQ(At(px, 48, 8), Rgba(0, 128, 0, 255));
  EXPECT_EQ(At(px, 48, 24), kBlue);  // nothing drawn below the second sprite
}

TEST_F(ArtRender, PromptIconIsDrawnFromItsPng) {
  mrvtest::TempDir dir;
  setenv("APPDIR", dir.Path().c_str(), 1);
  ASSERT_TRUE(mrvtest::WritePng(dir.File("usr/share/mrv/prompts/xbox/default/south.png"), 2, 2,
                                std::vector<uint32_t>(4, Rgba(255, 128, 0, 255))));
  mrvcfg::Set("display.prompts", "xbox");
  bool drawn = false;
  const auto px = Draw([&](ImDrawList* l) {
    drawn = mrvui::PromptDraw(l, mrvui::kPromptSouth, ImVec2(16, 16), 16, 1);
    mrvui::PromptDraw(l, mrvui::kPromptEast, ImVec2(48, 16), 16, 1);  // no icon: nothing
  });
  EXPECT_TRUE(drawn);
  EXPECT_EQ(At(px, 16, 16), Rgba(255, 128, 0, 255));
  EXPECT_EQ(At(px, 6, 16), kBlue);  // outside the 16-pixel square
  EXPECT_EQ(At(px, 48, 16), kBlue);
}

}  // namespace

// The menu renderer on lavapipe with validation and synchronization validation: ImGui draw
// lists recorded into an RGBA8 render pass, blend markers, texture ids and their uploads.
#include <imgui.h>

#include <vector>

#include "menu_draw_fixture.h"

namespace {

using kittest::Rgba;
using menutest::kBlue;

class MenuRender : public menutest::MenuDrawTest {
protected:
  static int Channel(uint32_t rgba, int i) { return static_cast<int>((rgba >> (8 * i)) & 0xFF); }
  // Within one step of rounding on every channel.
  static ::testing::AssertionResult Near(uint32_t got, uint32_t want) {
    for (int i = 0; i < 4; ++i) {
      if (std::abs(Channel(got, i) - Channel(want, i)) > 1) {
        return ::testing::AssertionFailure() << std::hex << "got 0x" << got << " want 0x" << want;
      }
    }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(MenuRender, AlphaAndAdditiveBlending) {
  const auto px = Draw([](ImDrawList* l) {
    l->AddRectFilled(ImVec2(0, 0), ImVec2(16, 16), IM_COL32(255, 0, 0, 255));
    l->AddRectFilled(ImVec2(16, 0), ImVec2(32, 16), IM_COL32(255, 0, 0, 128));
    // Glow quads between the markers add up; the quad after them blends normally again.
    l->AddCallback(mrvmenu::BlendAdd, nullptr);
    l->AddRectFilled(ImVec2(32, 0), ImVec2(48, 16), IM_COL32(0, 128, 0, 255));
    l->AddRectFilled(ImVec2(32, 0), ImVec2(48, 16), IM_COL32(0, 100, 0, 255));
    l->AddCallback(mrvmenu::BlendAlpha, nullptr);
    l->AddRectFilled(ImVec2(48, 0), ImVec2(64, 16), IM_COL32(0, 128, 0, 255));
    l->AddRectFilled(ImVec2(48, 0), ImVec2(64, 16), IM_COL32(0, 100, 0, 128));
  });
  EXPECT_TRUE(Near(At(px, 8, 8), Rgba(255, 0, 0, 255)));    // opaque
  EXPECT_TRUE(Near(At(px, 24, 8), Rgba(128, 0, 127, 255)));  // half over blue, alpha stays 1
  EXPECT_TRUE(Near(At(px, 40, 8), Rgba(0, 228, 255, 255)));  // 128 + 100, the blue kept
  EXPECT_TRUE(Near(At(px, 56, 8), Rgba(0, 114, 0, 255)));    // 100 * 0.5 + 128 * 0.5
  EXPECT_EQ(At(px, 8, 24), kBlue);                            // nothing drawn below
}

TEST_F(MenuRender, TextureIds) {
  const std::vector<uint32_t> green(16, Rgba(0, 255, 0, 255)), red(16, Rgba(255, 0, 0, 255));
  EXPECT_EQ(mrvmenu::RenderTexture(0, green.data(), green.size(), 4, 4), 2u);
  EXPECT_EQ(mrvmenu::RenderTexture(0, green.data(), green.size(), 4, 4), 3u);
  const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
  const auto image = [&](ImDrawList* l, uint64_t id, float x) {
    l->AddImage(mrvmenu::TextureRef(id), ImVec2(x, 0), ImVec2(x + 16, 16), white, white, IM_COL32(255, 255, 0, 255));
  };
  auto px = Draw([&](ImDrawList* l) {
    image(l, 2, 0);
    image(l, 7, 16);  // never uploaded: the font atlas's white texel, so the vertex colour
    image(l, 3, 32);
  });
  EXPECT_EQ(At(px, 8, 8), Rgba(0, 255, 0, 255));  // green times yellow
  EXPECT_EQ(At(px, 24, 8), Rgba(255, 255, 0, 255));
  EXPECT_EQ(At(px, 40, 8), Rgba(0, 255, 0, 255));
  // An upload under an id that exists replaces its image.
  EXPECT_EQ(mrvmenu::RenderTexture(2, red.data(), red.size(), 4, 4), 2u);
  px = Draw([&](ImDrawList* l) { image(l, 2, 0); });
  EXPECT_EQ(At(px, 8, 8), Rgba(255, 0, 0, 255));
}

TEST_F(MenuRender, RefusedUploads) {
  const std::vector<uint32_t> pixels(16, ~0u);
  EXPECT_EQ(mrvmenu::RenderTexture(0, pixels.data(), pixels.size(), 0, 4), 0u);
  EXPECT_EQ(mrvmenu::RenderTexture(0, pixels.data(), pixels.size(), 4, 0), 0u);
  EXPECT_EQ(mrvmenu::RenderTexture(0, pixels.data(), 15, 4, 4), 0u);  // one pixel short
  EXPECT_EQ(mrvmenu::RenderTexture(0, nullptr, 16, 4, 4), 0u);
  // 65536 x 65536 x 4 overflows 32 bits and no device holds it.
  EXPECT_EQ(mrvmenu::RenderTexture(0, pixels.data(), pixels.size(), 65536, 65536), 0u);
  EXPECT_EQ(mrvmenu::RenderTexture(0, pixels.data(), pixels.size(), 4, 4), 2u);  // ids not spent
}

TEST_F(MenuRender, ReplacedTexturesAreFreed) {
  const std::vector<uint32_t> pixels(64 * 64, ~0u);
  const uint64_t images_before = dev().get_stats().images_alive;
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(mrvmenu::RenderTexture(2, pixels.data(), pixels.size(), 64, 64), 2u);
    dev().next_frame_context();
  }
  dev().wait_idle();
  EXPECT_EQ(dev().get_stats().images_alive, images_before + 1);
}

TEST_F(MenuRender, ClipOutsideTheTargetDrawsNothing) {
  const auto px = Draw([](ImDrawList* l) {
    l->PushClipRect(ImVec2(100, 100), ImVec2(200, 200));
    l->AddRectFilled(ImVec2(0, 0), ImVec2(300, 300), IM_COL32(255, 255, 255, 255));
    l->PopClipRect();
    l->PushClipRect(ImVec2(-50, -50), ImVec2(8, 8));  // cut to the target's corner
    l->AddRectFilled(ImVec2(-50, -50), ImVec2(300, 300), IM_COL32(255, 255, 255, 255));
    l->PopClipRect();
  });
  EXPECT_EQ(At(px, 4, 4), Rgba(255, 255, 255, 255));
  EXPECT_EQ(At(px, 8, 8), kBlue);
  EXPECT_EQ(At(px, 40, 20), kBlue);
}

}  // namespace

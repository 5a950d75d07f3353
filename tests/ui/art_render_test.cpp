// UI art and prompt icons drawn through the menu renderer on lavapipe: what the art uploads
// lands in the renderer's texture table under the ids the draw lists carry.
#include <imgui.h>

#include <cstdlib>
#include <vector>

#include "config/mrvcfg.h"
#include "config/mrvcfg_test.h"
#include "kit_fixture.h"
#include "menu/menu_render.h"
#include "menu/menu_render_test.h"
#include "png_file.h"
#include "temp_dir.h"
#include "ui/art.h"
#include "ui/mrvui.h"
#include "ui/prompts.h"

namespace {

using kittest::Rgba;

constexpr uint32_t kW = 64, kH = 32;
constexpr uint32_t kBlue = Rgba(0, 0, 255, 255);

class ArtRender : public kittest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    mrvcfg::test::Reset();
    mrvui::test::ArtReset();
    mrvui::test::PromptsReset();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(kW, kH);
    io.IniFilename = nullptr;
    io.Fonts->AddFontDefault();
    ASSERT_TRUE(mrvmenu::RenderInit(&dev()));
    ASSERT_TRUE(mrvmenu::RenderFonts());
  }
  void TearDown() override {
    dev().wait_idle();
    mrvui::test::ArtReset();
    mrvui::test::PromptsReset();
    mrvmenu::test::RenderReset();
    ImGui::DestroyContext();
    mrvcfg::test::Reset();
    unsetenv("APPDIR");
    KitTest::TearDown();
  }

  // One frame whose background list `build` fills, drawn over a blue kW x kH target.
  template <class Build>
  std::vector<uint32_t> Draw(Build&& build) {
    ImGui::NewFrame();
    build(ImGui::GetBackgroundDrawList());
    ImGui::Render();
    Vulkan::ImageHandle target = MakeImage(kW, kH, VK_FORMAT_R8G8B8A8_UNORM,
                                           VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
    auto cmd = dev().request_command_buffer();
    cmd->image_barrier(*target, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                       VK_PIPELINE_STAGE_2_NONE, 0, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                       VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
    Vulkan::RenderPassInfo rp;
    rp.color_attachments[0] = &target->get_view();
    rp.num_color_attachments = 1;
    rp.clear_attachments = 1;
    rp.store_attachments = 1;
    rp.clear_color[0].float32[2] = 1.0f;
    rp.clear_color[0].float32[3] = 1.0f;
    cmd->begin_render_pass(rp);
    mrvmenu::RenderDraw(*cmd, ImGui::GetDrawData(), kW, kH);
    cmd->end_render_pass();
    dev().submit(cmd);
    return ReadImage(*target, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                     VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
  }
  static uint32_t At(const std::vector<uint32_t>& px, int x, int y) { return px[size_t(y) * kW + x]; }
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

// An ImGui context with the menu renderer on a lavapipe device (validation on): a test
// builds one frame's background draw list and reads back what the renderer drew over a blue
// 64 x 32 RGBA8 target.
#pragma once
#include <imgui.h>

#include <functional>
#include <vector>

#include "kit_fixture.h"
#include "menu/menu_render.h"
#include "menu/menu_render_test.h"

namespace menutest {

constexpr uint32_t kW = 64, kH = 32;
constexpr uint32_t kBlue = kittest::Rgba(0, 0, 255, 255);

// What the menu renderer draws of `data` over a width x height RGBA8 target cleared to
// `clear` (an RGBA8 word), read back.
inline std::vector<uint32_t> DrawData(Vulkan::Device& dev, ImDrawData* data, uint32_t width, uint32_t height,
                                      uint32_t clear) {
  Vulkan::ImageCreateInfo info;
  info.width = width;
  info.height = height;
  info.format = VK_FORMAT_R8G8B8A8_UNORM;
  info.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  Vulkan::ImageHandle target = dev.create_image(info);
  auto cmd = dev.request_command_buffer();
  cmd->image_barrier(*target, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                     VK_PIPELINE_STAGE_2_NONE, 0, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                     VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
  Vulkan::RenderPassInfo rp;
  rp.color_attachments[0] = &target->get_view();
  rp.num_color_attachments = 1;
  rp.clear_attachments = 1;
  rp.store_attachments = 1;
  for (int c = 0; c < 4; ++c) rp.clear_color[0].float32[c] = static_cast<float>(clear >> (8 * c) & 0xFF) / 255.0f;
  cmd->begin_render_pass(rp);
  mrvmenu::RenderDraw(*cmd, data, width, height);
  cmd->end_render_pass();
  dev.submit(cmd);
  return kittest::ReadImageOn(dev, *target, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                              VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
}

class MenuDrawTest : public kittest::KitTest {
protected:
  void SetUp() override {
    KitTest::SetUp();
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
    mrvmenu::test::RenderReset();
    ImGui::DestroyContext();
    KitTest::TearDown();
  }

  // One ImGui frame whose background list `build` fills, drawn over a blue target.
  std::vector<uint32_t> Draw(const std::function<void(ImDrawList*)>& build) {
    ImGui::NewFrame();
    build(ImGui::GetBackgroundDrawList());
    ImGui::Render();
    return DrawData(dev(), ImGui::GetDrawData(), kW, kH, kBlue);
  }

  static uint32_t At(const std::vector<uint32_t>& px, int x, int y) { return px[size_t(y) * kW + x]; }
};

}  // namespace menutest

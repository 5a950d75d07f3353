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

}  // namespace menutest

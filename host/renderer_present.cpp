// Presentation: the game picture placed in the window with its aspect, scaling, filter and
// the CRT filter, the menu over it, and the swapchain present.
#include <SDL.h>

#include <algorithm>

#include "config/mrvcfg.h"
#include "host/crt_pass.h"
#include "host/host_log.h"
#include "host/picture_source.h"
#include "host/process_end.h"
#include "host/renderer.h"
#include "host/scaled_blit.h"

namespace mrvhost {

namespace {

constexpr VkPipelineStageFlags2 kTransfers =
    VK_PIPELINE_STAGE_2_CLEAR_BIT | VK_PIPELINE_STAGE_2_BLIT_BIT;

Rect WholeImage(uint32_t w, uint32_t h) {
  return Rect{0, 0, static_cast<int32_t>(std::max<uint32_t>(w, 1)),
              static_cast<int32_t>(std::max<uint32_t>(h, 1))};
}

}  // namespace

void Renderer::InitCrt() { crt_program = CreateCrtProgram(*device); }

void Renderer::BlitGame(Vulkan::CommandBuffer& cmd, const Vulkan::Image& target,
                        const ParallelGS::ScanoutResult& scanout, bool* native_used, bool crt) {
  if (!crt) {
    VkClearValue zero{};
    cmd.clear_image(target, zero);
  }
  chain_.clear();
  *native_used = false;
  if (!scanout.image) return;

  const PictureSource src = ChooseSource(gs, scanout);
  image_size = Size{static_cast<uint32_t>(src.blit.rect.w), static_cast<uint32_t>(src.blit.rect.h)};
  const Placement place = PlacePicture(target.get_width(), target.get_height(), src.lines,
                                       display.aspect, display.integer_scale, NativeWidescreen(),
                                       src.wide);
  picture[0] = static_cast<float>(place.picture.x);
  picture[1] = static_cast<float>(place.picture.y);
  picture[2] = static_cast<float>(place.picture.w);
  picture[3] = static_cast<float>(place.picture.h);
  *native_used = src.live;
  const Rect& drawn = place.drawn;
  if (drawn.w <= 0 || drawn.h <= 0) return;

  cmd.barrier(VK_PIPELINE_STAGE_2_CLEAR_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
              VK_PIPELINE_STAGE_2_BLIT_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT);
  if (src.live) {
    // The live composite was last written by the native renderer's compute work.
    cmd.barrier(VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_WRITE_BIT,
                VK_PIPELINE_STAGE_2_BLIT_BIT, VK_ACCESS_2_TRANSFER_READ_BIT);
  }
  const Size drawn_size{static_cast<uint32_t>(drawn.w), static_cast<uint32_t>(drawn.h)};
  const BlitSource reduced = ReduceByHalves(*device, cmd, src.blit, drawn_size, &chain_);
  const Size reduced_size{static_cast<uint32_t>(reduced.rect.w), static_cast<uint32_t>(reduced.rect.h)};
  if (!crt) {
    const bool nearest = UseNearest(display.nearest, reduced_size, drawn_size);
    BlitInto(cmd, target, drawn, reduced, nearest ? VK_FILTER_NEAREST : VK_FILTER_LINEAR);
    return;
  }

  if (!crt_image || crt_image->get_width() != reduced_size.w ||
      crt_image->get_height() != reduced_size.h) {
    crt_image = CreatePictureImage(*device, reduced_size.w, reduced_size.h, VK_IMAGE_USAGE_SAMPLED_BIT);
    if (!crt_image) return;
  }
  // The previous frame's CRT pass read this image.
  cmd.image_barrier(*crt_image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                    VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, 0, VK_PIPELINE_STAGE_2_BLIT_BIT,
                    VK_ACCESS_2_TRANSFER_WRITE_BIT);
  BlitInto(cmd, *crt_image, WholeImage(reduced_size.w, reduced_size.h), reduced, VK_FILTER_NEAREST);
  // Read by the CRT filter's passes at the source's size and by its final pass.
  cmd.image_barrier(*crt_image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_BLIT_BIT,
                    VK_ACCESS_2_TRANSFER_WRITE_BIT,
                    VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                    VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
  crt_viewport = drawn;
  crt_source[0] = static_cast<float>(src.lines);
  crt_source[1] = std::max(1.0f, static_cast<float>(uint64_t{src.lines} * reduced_size.w / reduced_size.h));
}

void Renderer::ComposeFrame(Vulkan::CommandBuffer& cmd, const Vulkan::Image& target,
                            const ParallelGS::ScanoutResult& scanout, bool crt, bool menu,
                            VkImageLayout final_layout, bool* native_used) {
  cmd.image_barrier(target, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                    VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, 0, kTransfers,
                    VK_ACCESS_2_TRANSFER_WRITE_BIT);
  BlitGame(cmd, target, scanout, native_used, crt);
  bool crt_pass = crt && crt_image && scanout.image;
  CrtPushConstants crt_push;
  if (crt_pass) {
    crt_push = CrtParameters(ReadCrtSettings());
    crt_push.source_lines = crt_source[0];
    crt_push.source_width = crt_source[1];
    crt_pass = PrepareCrtPass(cmd, crt_work, crt_image->get_view(), crt_push);
  }
  if (!crt && !menu) {
    cmd.image_barrier(target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, final_layout, kTransfers,
                      VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                      VK_ACCESS_2_MEMORY_READ_BIT);
    return;
  }
  // The render pass keeps the blit (load) and draws over it, or with the CRT filter clears
  // the target itself: a CPU driver clears a pass's tiles on all its threads, a transfer's
  // image on one. A swapchain image waits in its present layout, which the pass leaves and
  // returns to by itself.
  const bool swapchain = target.is_swapchain_image();
  cmd.image_barrier(target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                    swapchain ? VK_IMAGE_LAYOUT_PRESENT_SRC_KHR : VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                    kTransfers, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                    VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                    VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
  Vulkan::RenderPassInfo rp;
  rp.color_attachments[0] = &target.get_view();
  rp.num_color_attachments = 1;
  if (crt) {
    rp.clear_attachments = 1;
  } else {
    rp.load_attachments = 1;
  }
  rp.store_attachments = 1;
  cmd.begin_render_pass(rp);
  if (crt_pass) DrawCrtPass(cmd, crt_program, crt_image->get_view(), crt_work, crt_viewport, crt_push);
  if (menu) mrvmenu::Draw(cmd, std::max(target.get_width(), 1u), std::max(target.get_height(), 1u));
  cmd.end_render_pass();
  if (!swapchain) {
    cmd.image_barrier(target, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, final_layout,
                      VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                      VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                      VK_ACCESS_2_MEMORY_READ_BIT);
  }
}

void Renderer::EndIfClosed() {
  if (platform && !platform->is_alive) {
    Log("window closed");
    EndProcess(0);
  }
}

void Renderer::Present(const ParallelGS::ScanoutResult& scanout, bool draw_menu) {
  if (!windowed) return;
  EndIfClosed();
  if (platform->minimized || (SDL_GetWindowFlags(platform->window) & SDL_WINDOW_MINIMIZED)) return;
  if (!wsi->begin_frame()) return;
  Vulkan::Device& dev = wsi->get_device();
  const Vulkan::Image& target = dev.get_swapchain_view().get_image();
  const bool crt = crt_program && CrtOn(mrvcfg::Get("display.crt"));
  if (!crt) {
    crt_image.reset();
    crt_work = {};
  }
  const bool menu = draw_menu && mrvmenu::Visible();
  bool native_used = false;
  Vulkan::CommandBufferHandle cmd = dev.request_command_buffer();
  ComposeFrame(*cmd, target, scanout, crt, menu, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, &native_used);
  if (native_used) native_presents += 1;
  dev.submit(cmd);
  wsi->end_frame();
  platform->redraw = false;
  presents += 1;
}

}  // namespace mrvhost

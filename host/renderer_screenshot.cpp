// Screenshots: the game picture (or, for the menu's tests, the picture with the menu)
// rendered into an image of its own, read back and written as PNG.
#include <algorithm>
#include <cstring>

#include "host/host_log.h"
#include "host/picture_source.h"
#include "host/renderer.h"
#include "host/scaled_blit.h"
#include "host/screenshot_file.h"

namespace mrvhost {

void Renderer::WritePngOf(const ParallelGS::ScanoutResult& scanout, const std::string& path,
                          uint32_t width, uint32_t height, bool with_menu) {
  gs.flush();
  // Without a picture, only a screen of the menu's own (the setup screen) at a given size.
  const bool menu_alone = with_menu && mrvmenu::Visible() && width && height;
  if (!scanout.image && !menu_alone) {
    Log("screenshot: no image yet");
    return;
  }
  // Composing the picture records its rectangle and size; the window's stay as they were.
  const Size saved_size = image_size;
  float saved_picture[4];
  memcpy(saved_picture, picture, sizeof picture);

  const PictureSource src = ChooseSource(gs, scanout);
  const Size source{static_cast<uint32_t>(src.blit.rect.w), static_cast<uint32_t>(src.blit.rect.h)};
  const Size out = ScreenshotSize(source, width, height, display.aspect, NativeWidescreen(),
                                  device->get_gpu_properties().limits.maxImageDimension2D);
  if (out.w == 0) {
    Log("%s %s (%ux%u)", "FAILED to write", path.c_str(), width, height);
    return;
  }

  Vulkan::ImageHandle image =
      CreatePictureImage(*device, out.w, out.h, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
  Vulkan::BufferCreateInfo info;
  info.domain = Vulkan::BufferDomain::CachedHost;
  info.size = uint64_t{out.w} * out.h * 4;
  info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  Vulkan::BufferHandle buffer = image ? device->create_buffer(info) : Vulkan::BufferHandle{};
  if (!buffer) {
    Log("%s %s (%ux%u)", "FAILED to write", path.c_str(), out.w, out.h);
    return;
  }
  Vulkan::CommandBufferHandle cmd = device->request_command_buffer();
  bool native_used = false;
  ComposeFrame(*cmd, *image, scanout, false, with_menu && mrvmenu::Visible(),
               VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, &native_used);
  cmd->copy_image_to_buffer(*buffer, *image, 0, {0, 0, 0}, {out.w, out.h, 1});
  cmd->barrier(VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
               VK_PIPELINE_STAGE_2_HOST_BIT, VK_ACCESS_2_HOST_READ_BIT);
  Vulkan::Fence fence;
  device->submit(cmd, &fence);
  fence->wait();

  // The next vsync hands the menu and the pointer the window's picture, not this one's.
  image_size = saved_size;
  memcpy(picture, saved_picture, sizeof picture);

  const auto* rgba = static_cast<const uint8_t*>(device->map_host_buffer(*buffer, Vulkan::MEMORY_ACCESS_READ_BIT));
  std::vector<uint8_t> rgb = RgbFromRgba(rgba, out.w, out.h, uint64_t{out.w} * 4);
  device->unmap_host_buffer(*buffer, Vulkan::MEMORY_ACCESS_READ_BIT);
  const bool ok = WriteScreenshotPng(path, rgb, out.w, out.h);
  Log("%s %s (%ux%u)", ok ? "wrote" : "FAILED to write", path.c_str(), out.w, out.h);
}

void Renderer::PictureInShot(const ParallelGS::ScanoutResult& scanout, uint32_t width,
                             uint32_t height, float picture_out[4]) {
  if (!scanout.image) return;
  const PictureSource src = ChooseSource(gs, scanout);
  const Size source{static_cast<uint32_t>(src.blit.rect.w), static_cast<uint32_t>(src.blit.rect.h)};
  const Size out = ScreenshotSize(source, width, height, display.aspect, NativeWidescreen(),
                                  device->get_gpu_properties().limits.maxImageDimension2D);
  if (out.w == 0) return;
  const Placement place = PlacePicture(out.w, out.h, src.lines, display.aspect, display.integer_scale,
                                       NativeWidescreen(), src.wide);
  picture_out[0] = static_cast<float>(place.picture.x);
  picture_out[1] = static_cast<float>(place.picture.y);
  picture_out[2] = static_cast<float>(place.picture.w);
  picture_out[3] = static_cast<float>(place.picture.h);
}

}  // namespace mrvhost

// Vulkan::WSI: a window's surface, its swapchain and the frame loop on a device of its own.
//
//   Vulkan::WSI wsi;
//   wsi.set_platform(&platform);
//   wsi.set_backbuffer_format(Vulkan::BackbufferFormat::UNORM);
//   wsi.set_extra_usage_flags(VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
//   wsi.set_present_mode(Vulkan::PresentMode::Mailbox);
//   if (!wsi.init_context_from_platform(1, {}, 0x640) || !wsi.init_device() ||
//       !wsi.init_surface_swapchain()) ... no window
//   per frame:
//     if (wsi.begin_frame()) {
//       auto cmd = wsi.get_device().request_command_buffer();
//       const Vulkan::Image& img = wsi.get_device().get_swapchain_view().get_image();
//       ... UNDEFINED -> TRANSFER_DST (src stage ALL_COMMANDS), clear/blit, -> PRESENT_SRC_KHR
//       ... optional render pass on the swapchain view (see command_buffer.h)
//       wsi.get_device().submit(cmd);
//       wsi.end_frame();
//     }
//
// begin_frame advances the device's frame context, pumps the platform's events, rebuilds
// the swapchain when the platform asked for a resize, the present mode changed or the old
// one went out of date or suboptimal, and acquires the next image. It returns false, and no
// frame is begun, while the surface has no area (minimised) or acquiring fails. The first
// submission after begin_frame waits for the acquired image; the frame's last submission
// must leave the image in PRESENT_SRC_KHR. end_frame presents it (a frame nobody drew in is
// cleared to black first).
//
// Present modes: Fifo waits for vertical blank; Immediate and Mailbox do not (each falls
// back to Fifo, Immediate through Mailbox, when the surface lacks it); Auto takes the first
// of Immediate and Mailbox the surface offers, else Fifo.
#pragma once
#include <volk.h>

#include <memory>
#include <vector>

#include "platform/vulkan/context.h"
#include "platform/vulkan/device.h"
#include "platform/vulkan/wsi_platform.h"

namespace Vulkan {

enum class PresentMode { Fifo = 0, Auto = 1, Immediate = 2, Mailbox = 3 };
enum class BackbufferFormat { UNORM = 0, sRGB = 1 };

class WSI {
public:
  WSI();
  WSI(const WSI&) = delete;
  WSI& operator=(const WSI&) = delete;
  ~WSI();

  void set_platform(WSIPlatform* platform) { platform_ = platform; }
  void set_backbuffer_format(BackbufferFormat format) { backbuffer_format_ = format; }
  // Usage the swapchain images get besides colour attachment (when the surface allows).
  void set_extra_usage_flags(VkImageUsageFlags usage) { extra_usage_ = usage; }
  // Takes effect at the next begin_frame (the swapchain is rebuilt).
  void set_present_mode(PresentMode mode) { present_mode_ = mode; }
  PresentMode get_present_mode() const { return present_mode_; }
  // What the current swapchain really uses.
  VkPresentModeKHR get_current_present_mode() const { return current_present_mode_; }

  // Instance (with the platform's extensions), the platform's surface, and a device that
  // can present to it. preferred_gpu: used when suitable.
  bool init_context_from_platform(unsigned num_thread_indices,
                                  const Context::SystemHandles& handles,
                                  ContextCreationFlags flags = 0,
                                  VkPhysicalDevice preferred_gpu = VK_NULL_HANDLE);
  bool init_device();
  bool init_surface_swapchain();

  bool begin_frame();
  bool end_frame();

  Context& get_context() { return *context_; }
  Device& get_device() { return *device_; }
  WSIPlatform& get_platform() { return *platform_; }
  uint32_t get_width() const { return extent_.width; }
  uint32_t get_height() const { return extent_.height; }
  VkFormat get_format() const { return format_.format; }
  uint32_t get_image_count() const { return uint32_t(images_.size()); }

private:
  enum class Swapchain { Ready, NoArea, Failed };
  Swapchain create_swapchain();
  void destroy_swapchain();
  void present_blank();
  void teardown();

  WSIPlatform* platform_ = nullptr;
  std::unique_ptr<Context> context_;
  std::unique_ptr<Device> device_;
  VkSurfaceKHR surface_ = VK_NULL_HANDLE;
  VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
  std::vector<ImageHandle> images_;
  std::vector<VkSemaphore> release_semaphores_;  // one per image: signalled for present
  std::vector<VkSemaphore> acquire_semaphores_;  // one per frame context, in turn
  unsigned acquire_index_ = 0;
  uint32_t image_index_ = 0;
  bool frame_begun_ = false;
  bool out_of_date_ = false;

  BackbufferFormat backbuffer_format_ = BackbufferFormat::UNORM;
  VkImageUsageFlags extra_usage_ = 0;
  PresentMode present_mode_ = PresentMode::Fifo;
  PresentMode built_mode_ = PresentMode::Fifo;
  VkPresentModeKHR current_present_mode_ = VK_PRESENT_MODE_FIFO_KHR;
  VkSurfaceFormatKHR format_{};
  VkExtent2D extent_{};
};

}  // namespace Vulkan

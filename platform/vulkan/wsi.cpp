#include "platform/vulkan/wsi.h"

#include <algorithm>
#include <cstring>

#include "platform/vulkan/kit_log.h"

namespace Vulkan {

namespace {

constexpr unsigned kFrameContexts = 3;

bool Has(const std::vector<VkPresentModeKHR>& modes, VkPresentModeKHR mode) {
  return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

VkPresentModeKHR ChoosePresentMode(PresentMode wanted, const std::vector<VkPresentModeKHR>& modes) {
  const bool immediate = Has(modes, VK_PRESENT_MODE_IMMEDIATE_KHR);
  const bool mailbox = Has(modes, VK_PRESENT_MODE_MAILBOX_KHR);
  switch (wanted) {
    case PresentMode::Fifo:
      return VK_PRESENT_MODE_FIFO_KHR;
    case PresentMode::Auto:
    case PresentMode::Immediate:
      if (immediate) return VK_PRESENT_MODE_IMMEDIATE_KHR;
      if (mailbox) return VK_PRESENT_MODE_MAILBOX_KHR;
      return VK_PRESENT_MODE_FIFO_KHR;
    case PresentMode::Mailbox:
      return mailbox ? VK_PRESENT_MODE_MAILBOX_KHR : VK_PRESENT_MODE_FIFO_KHR;
  }
  return VK_PRESENT_MODE_FIFO_KHR;
}

VkSurfaceFormatKHR ChooseFormat(const std::vector<VkSurfaceFormatKHR>& formats,
                                BackbufferFormat wanted, VkFormat preferred) {
  if (formats.size() == 1 && formats[0].format == VK_FORMAT_UNDEFINED)
    return {wanted == BackbufferFormat::sRGB ? VK_FORMAT_B8G8R8A8_SRGB : VK_FORMAT_B8G8R8A8_UNORM,
            VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
  std::vector<VkFormat> order;
  if (preferred != VK_FORMAT_UNDEFINED) order.push_back(preferred);
  if (wanted == BackbufferFormat::sRGB)
    order.insert(order.end(), {VK_FORMAT_B8G8R8A8_SRGB, VK_FORMAT_R8G8B8A8_SRGB,
                               VK_FORMAT_A8B8G8R8_SRGB_PACK32});
  else
    order.insert(order.end(), {VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM,
                               VK_FORMAT_A8B8G8R8_UNORM_PACK32});
  for (VkFormat f : order)
    for (const auto& sf : formats)
      if (sf.format == f && sf.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) return sf;
  return formats[0];
}

}  // namespace

void WSIPlatform::destroy_surface(VkInstance instance, VkSurfaceKHR surface) {
  auto destroy = reinterpret_cast<PFN_vkDestroySurfaceKHR>(
      vkGetInstanceProcAddr(instance, "vkDestroySurfaceKHR"));
  if (destroy && surface) destroy(instance, surface, nullptr);
}

WSI::WSI() = default;

WSI::~WSI() { teardown(); }

void WSI::teardown() {
  if (device_) {
    device_->wait_idle();
    device_->set_swapchain_view(nullptr);
    destroy_swapchain();
    const auto& t = device_->get_device_table();
    for (VkSemaphore s : release_semaphores_) t.vkDestroySemaphore(device_->get_device(), s, nullptr);
    for (VkSemaphore s : acquire_semaphores_) t.vkDestroySemaphore(device_->get_device(), s, nullptr);
    release_semaphores_.clear();
    acquire_semaphores_.clear();
    device_.reset();
  }
  if (surface_ && context_ && platform_) platform_->destroy_surface(context_->get_instance(), surface_);
  surface_ = VK_NULL_HANDLE;
  context_.reset();
}

bool WSI::init_context_from_platform(unsigned num_thread_indices, const Context::SystemHandles&,
                                     ContextCreationFlags flags, VkPhysicalDevice preferred_gpu) {
  teardown();
  if (!platform_) {
    Log("WSI: no platform");
    return false;
  }
  context_ = std::make_unique<Context>();
  context_->set_num_thread_indices(num_thread_indices);
  std::vector<const char*> exts = platform_->get_instance_extensions();
  if (std::none_of(exts.begin(), exts.end(),
                   [](const char* e) { return strcmp(e, VK_KHR_SURFACE_EXTENSION_NAME) == 0; }))
    exts.push_back(VK_KHR_SURFACE_EXTENSION_NAME);
  if (!context_->init_instance(exts.data(), uint32_t(exts.size()), flags)) {
    context_.reset();
    return false;
  }
  surface_ = platform_->create_surface(context_->get_instance(), VK_NULL_HANDLE);
  if (!surface_) {
    Log("WSI: the platform gave no surface");
    context_.reset();
    return false;
  }
  std::vector<const char*> dev_exts = platform_->get_device_extensions();
  if (!context_->init_device(preferred_gpu, surface_, dev_exts.data(), uint32_t(dev_exts.size()),
                             flags)) {
    platform_->destroy_surface(context_->get_instance(), surface_);
    surface_ = VK_NULL_HANDLE;
    context_.reset();
    return false;
  }
  return true;
}

bool WSI::init_device() {
  if (!context_ || !context_->get_device()) return false;
  device_ = std::make_unique<Device>();
  device_->set_context(*context_);
  device_->init_frame_contexts(kFrameContexts);
  VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  acquire_semaphores_.assign(kFrameContexts, VK_NULL_HANDLE);
  for (VkSemaphore& s : acquire_semaphores_)
    if (device_->get_device_table().vkCreateSemaphore(device_->get_device(), &info, nullptr, &s) !=
        VK_SUCCESS)
      return false;
  return true;
}

bool WSI::init_surface_swapchain() {
  if (!device_ || !surface_) return false;
  return create_swapchain() != Swapchain::Failed;
}

void WSI::destroy_swapchain() {
  images_.clear();
  if (swapchain_)
    device_->get_device_table().vkDestroySwapchainKHR(device_->get_device(), swapchain_, nullptr);
  swapchain_ = VK_NULL_HANDLE;
}

WSI::Swapchain WSI::create_swapchain() {
  const InstanceTable& it = context_->get_instance_table();
  const VolkDeviceTable& t = device_->get_device_table();
  const VkPhysicalDevice gpu = context_->get_gpu();
  VkSurfaceCapabilitiesKHR caps;
  if (it.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(gpu, surface_, &caps) != VK_SUCCESS) {
    Log("WSI: surface capabilities unavailable");
    return Swapchain::Failed;
  }
  VkExtent2D extent = caps.currentExtent;
  if (extent.width == 0xFFFFFFFFu) {
    extent.width = std::clamp(platform_->get_surface_width(), caps.minImageExtent.width,
                              caps.maxImageExtent.width);
    extent.height = std::clamp(platform_->get_surface_height(), caps.minImageExtent.height,
                               caps.maxImageExtent.height);
  }
  if (extent.width == 0 || extent.height == 0) return Swapchain::NoArea;

  uint32_t n = 0;
  it.vkGetPhysicalDeviceSurfaceFormatsKHR(gpu, surface_, &n, nullptr);
  std::vector<VkSurfaceFormatKHR> formats(n);
  it.vkGetPhysicalDeviceSurfaceFormatsKHR(gpu, surface_, &n, formats.data());
  it.vkGetPhysicalDeviceSurfacePresentModesKHR(gpu, surface_, &n, nullptr);
  std::vector<VkPresentModeKHR> modes(n);
  it.vkGetPhysicalDeviceSurfacePresentModesKHR(gpu, surface_, &n, modes.data());
  if (formats.empty()) {
    Log("WSI: the surface has no formats");
    return Swapchain::Failed;
  }

  device_->wait_idle();
  format_ = ChooseFormat(formats, backbuffer_format_, platform_->get_preferred_format());
  current_present_mode_ = ChoosePresentMode(present_mode_, modes);
  uint32_t count = std::max(caps.minImageCount + 1, 3u);
  if (caps.maxImageCount) count = std::min(count, caps.maxImageCount);
  const VkImageUsageFlags usage =
      VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | (extra_usage_ & caps.supportedUsageFlags);
  if ((extra_usage_ & caps.supportedUsageFlags) != extra_usage_)
    Log("WSI: the surface does not allow image usage 0x%x", extra_usage_ & ~caps.supportedUsageFlags);
  VkCompositeAlphaFlagBitsKHR alpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
  if (!(caps.supportedCompositeAlpha & alpha)) {
    for (uint32_t bit = 1; bit; bit <<= 1)
      if (caps.supportedCompositeAlpha & bit) {
        alpha = VkCompositeAlphaFlagBitsKHR(bit);
        break;
      }
  }

  VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
  info.surface = surface_;
  info.minImageCount = count;
  info.imageFormat = format_.format;
  info.imageColorSpace = format_.colorSpace;
  info.imageExtent = extent;
  info.imageArrayLayers = 1;
  info.imageUsage = usage;
  info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.preTransform = caps.currentTransform;
  info.compositeAlpha = alpha;
  info.presentMode = current_present_mode_;
  info.clipped = VK_TRUE;
  info.oldSwapchain = swapchain_;
  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  const VkResult r = t.vkCreateSwapchainKHR(device_->get_device(), &info, nullptr, &swapchain);
  destroy_swapchain();
  if (r != VK_SUCCESS) {
    Log("WSI: vkCreateSwapchainKHR failed (%d)", r);
    return Swapchain::Failed;
  }
  swapchain_ = swapchain;
  extent_ = extent;
  built_mode_ = present_mode_;
  out_of_date_ = false;

  t.vkGetSwapchainImagesKHR(device_->get_device(), swapchain_, &n, nullptr);
  std::vector<VkImage> images(n);
  t.vkGetSwapchainImagesKHR(device_->get_device(), swapchain_, &n, images.data());
  ImageCreateInfo image_info;
  image_info.width = extent.width;
  image_info.height = extent.height;
  image_info.format = format_.format;
  image_info.usage = usage;
  image_info.initial_layout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  for (VkImage image : images) {
    ImageHandle handle = device_->wrap_swapchain_image(image, image_info);
    if (!handle) return Swapchain::Failed;
    images_.push_back(handle);
  }
  VkSemaphoreCreateInfo sem{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  while (release_semaphores_.size() < images_.size()) {
    VkSemaphore s = VK_NULL_HANDLE;
    if (t.vkCreateSemaphore(device_->get_device(), &sem, nullptr, &s) != VK_SUCCESS)
      return Swapchain::Failed;
    release_semaphores_.push_back(s);
  }
  platform_->notify_current_swapchain_dimensions(extent.width, extent.height);
  return Swapchain::Ready;
}

bool WSI::begin_frame() {
  if (!device_ || !platform_ || !surface_) return false;
  if (frame_begun_) end_frame();
  device_->next_frame_context();
  platform_->poll_input();

  // The surface is not asked for its size every frame (on X11 that is a round trip to the
  // server): the platform's resize events and out-of-date or suboptimal results of acquire
  // and present say when the swapchain no longer fits.
  bool rebuild = !swapchain_ || out_of_date_ || platform_->should_resize() ||
                 present_mode_ != built_mode_;
  const VolkDeviceTable& t = device_->get_device_table();
  for (int attempt = 0; attempt < 2; attempt++) {
    if (rebuild) {
      if (create_swapchain() != Swapchain::Ready) return false;
      platform_->acknowledge_resize();
    }
    VkSemaphore acquire = acquire_semaphores_[device_->frame_index_ % acquire_semaphores_.size()];
    const VkResult r = t.vkAcquireNextImageKHR(device_->get_device(), swapchain_, UINT64_MAX,
                                               acquire, VK_NULL_HANDLE, &image_index_);
    if (r == VK_ERROR_OUT_OF_DATE_KHR) {
      rebuild = true;
      continue;
    }
    if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR) {
      Log("WSI: vkAcquireNextImageKHR failed (%d)", r);
      return false;
    }
    if (r == VK_SUBOPTIMAL_KHR) out_of_date_ = true;  // rebuilt at the next frame
    device_->set_acquire_semaphore(acquire);
    device_->set_swapchain_view(&images_[image_index_]->get_view());
    frame_begun_ = true;
    return true;
  }
  return false;
}

void WSI::present_blank() {
  auto cmd = device_->request_command_buffer();
  const Image& image = *images_[image_index_];
  cmd->image_barrier(image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                     VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, 0,
                     VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, 0);
  RenderPassInfo rp;
  rp.color_attachments[0] = &image.get_view();
  rp.num_color_attachments = 1;
  rp.clear_attachments = 1;
  rp.store_attachments = 1;
  rp.clear_color[0].float32[3] = 1.0f;
  cmd->begin_render_pass(rp);
  cmd->end_render_pass();
  device_->submit(cmd);
}

bool WSI::end_frame() {
  if (!frame_begun_) return false;
  frame_begun_ = false;
  bool touched;
  {
    std::lock_guard<std::mutex> lock(device_->mutex_);
    touched = device_->swapchain_touched_;
  }
  if (!touched) present_blank();
  VkSemaphore release = release_semaphores_[image_index_];
  device_->present_ready(release);
  device_->set_swapchain_view(nullptr);

  VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
  info.waitSemaphoreCount = 1;
  info.pWaitSemaphores = &release;
  info.swapchainCount = 1;
  info.pSwapchains = &swapchain_;
  info.pImageIndices = &image_index_;
  VkResult r;
  {
    std::lock_guard<std::mutex> lock(device_->mutex_);
    r = device_->get_device_table().vkQueuePresentKHR(device_->queue_, &info);
  }
  if (r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_SUBOPTIMAL_KHR) out_of_date_ = true;
  if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR && r != VK_ERROR_OUT_OF_DATE_KHR) {
    Log("WSI: vkQueuePresentKHR failed (%d)", r);
    return false;
  }
  return true;
}

}  // namespace Vulkan

// Vulkan::Image and its default Vulkan::ImageView.
//
//   auto info = Vulkan::ImageCreateInfo::immutable_2d_image(w, h, VK_FORMAT_R8G8B8A8_UNORM);
//   Vulkan::ImageInitialData data{pixels};          // tightly packed rows
//   Vulkan::ImageHandle img = device.create_image(info, &data);
//   cmd->set_texture(0, 1, img->get_view(), Vulkan::StockSampler::NearestClamp);
//
// Layouts are the caller's: every barrier names the old and the new layout. create_image
// leaves the image in info.initial_layout (UNDEFINED: not transitioned). With initial data
// the image is uploaded and moved to initial_layout, or SHADER_READ_ONLY_OPTIMAL (GENERAL
// for ImageLayout::General images) when that is UNDEFINED; the upload and the transition
// are made visible to all stages and accesses of every later submission, which is the
// hand-off a producer (such as the GS's scan-out) needs.
//
// Images that stay in VK_IMAGE_LAYOUT_GENERAL are created with layout = ImageLayout::General;
// the kit's copies, blits, clears and descriptors then use GENERAL for them, and the
// *_OPTIMAL layout of the operation otherwise (see Image::get_layout).
#pragma once
#include <volk.h>

#include "platform/vulkan/intrusive_ptr.h"
#include "platform/vulkan/memory.h"

namespace Vulkan {

class Device;
class Image;

enum class ImageLayout { Optimal, General };

struct ImageCreateInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;
  uint32_t levels = 1;
  uint32_t layers = 1;
  VkFormat format = VK_FORMAT_UNDEFINED;
  VkImageType type = VK_IMAGE_TYPE_2D;
  VkImageUsageFlags usage = 0;
  VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
  VkImageCreateFlags flags = 0;
  VkImageLayout initial_layout = VK_IMAGE_LAYOUT_UNDEFINED;
  ImageLayout layout = ImageLayout::Optimal;

  // Sampled texture with data: sampled + transfer source/destination, SHADER_READ_ONLY.
  static ImageCreateInfo immutable_2d_image(uint32_t width, uint32_t height, VkFormat format);
  // Colour or depth attachment (by format) that can also be sampled and copied.
  static ImageCreateInfo render_target(uint32_t width, uint32_t height, VkFormat format);
};

// Pixels of one level of one layer. row_length and image_height are in texels; 0 means
// tightly packed (the level's width and height).
struct ImageInitialData {
  const void* data = nullptr;
  uint32_t row_length = 0;
  uint32_t image_height = 0;
};

class ImageView {
public:
  VkImageView get_view() const { return view_; }
  const Image& get_image() const { return *image_; }
  VkFormat get_format() const;

private:
  friend class Device;
  friend class Image;
  friend struct ImageDeleter;
  const Image* image_ = nullptr;
  VkImageView view_ = VK_NULL_HANDLE;
};

struct ImageDeleter {
  void operator()(Image* image) const;
};

class Image : public Util::IntrusivePtrEnabled<Image, ImageDeleter> {
public:
  VkImage get_image() const { return image_; }
  // The view of all levels and layers; its handle is null for transfer-only images.
  const ImageView& get_view() const { return view_; }
  // An image of a 4-byte colour format created with VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT and
  // storage use also has a view of each texel as one R32_UINT word (its bytes in memory
  // order): storage loads and stores without a format conversion. Null otherwise.
  const ImageView* get_word_view() const { return word_view_.view_ ? &word_view_ : nullptr; }
  const ImageCreateInfo& get_create_info() const { return info_; }
  uint32_t get_width(uint32_t level = 0) const;
  uint32_t get_height(uint32_t level = 0) const;
  VkFormat get_format() const { return info_.format; }
  VkImageAspectFlags get_aspects() const { return aspects_; }
  bool is_general_layout() const { return info_.layout == ImageLayout::General; }
  // GENERAL for ImageLayout::General images, else the given optimal layout.
  VkImageLayout get_layout(VkImageLayout optimal) const {
    return is_general_layout() ? VK_IMAGE_LAYOUT_GENERAL : optimal;
  }
  // Swapchain images rest in PRESENT_SRC_KHR; render passes on them move them to
  // COLOR_ATTACHMENT_OPTIMAL and back by themselves.
  bool is_swapchain_image() const { return swapchain_; }

private:
  friend class Device;
  friend struct ImageDeleter;
  Image(Device* device, VkImage image, const Allocation& alloc, const ImageCreateInfo& info,
        bool owned, bool swapchain);

  Device* device_;
  VkImage image_;
  Allocation alloc_;
  ImageCreateInfo info_;
  ImageView view_;
  ImageView word_view_;
  VkImageAspectFlags aspects_;
  bool owned_;
  bool swapchain_;
};

using ImageHandle = Util::IntrusivePtr<Image>;

}  // namespace Vulkan

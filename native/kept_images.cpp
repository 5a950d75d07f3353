#include "native/kept_images.h"

#include <algorithm>

namespace mrvnative {
namespace {

constexpr size_t kMostKept = 4;  // the live image, the one held on screen, one in the making, spare

bool Matches(const Vulkan::Image& image, const Vulkan::ImageCreateInfo& info) {
  const Vulkan::ImageCreateInfo& have = image.get_create_info();
  return have.width == info.width && have.height == info.height && have.format == info.format &&
         have.usage == info.usage && have.flags == info.flags && have.layout == info.layout;
}

}  // namespace

Vulkan::ImageHandle KeptImage(KeptImages& kept, Vulkan::Device& device, const Vulkan::ImageCreateInfo& info) {
  std::vector<Vulkan::ImageHandle>& images = kept.images;
  images.erase(std::remove_if(images.begin(), images.end(),
                              [&](const Vulkan::ImageHandle& image) { return !Matches(*image, info); }),
               images.end());
  for (const Vulkan::ImageHandle& image : images) {
    if (image->reference_count() == 1) return image;
  }
  Vulkan::ImageHandle image = device.create_image(info);
  if (!image) return image;
  if (images.size() < kMostKept) images.push_back(image);
  return image;
}

const Vulkan::Buffer* KeptBuffer(Vulkan::BufferHandle& kept, Vulkan::Device& device, VkDeviceSize bytes,
                                 VkBufferUsageFlags usage) {
  if (!kept || kept->get_size() < bytes || (kept->get_create_info().usage & usage) != usage) {
    Vulkan::BufferCreateInfo info;
    info.domain = Vulkan::BufferDomain::Device;
    info.size = bytes;
    info.usage = usage;
    kept = device.create_buffer(info);
  }
  return kept.get();
}

}  // namespace mrvnative

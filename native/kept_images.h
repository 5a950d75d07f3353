// Images and buffers the native renderer writes on the GPU alone, kept from one vsync to the
// next while their size holds, so that a vsync does not allocate (and the allocator does not
// free and remake a large block each time the sizes alternate). An image is handed out again
// only when the list is its last holder; the queue runs a later submission after every earlier
// one, so a barrier from all earlier commands orders its new writes after their reads.
#pragma once
#include <vector>

#include "platform/vulkan/buffer.h"
#include "platform/vulkan/device.h"
#include "platform/vulkan/image.h"

namespace mrvnative {

struct KeptImages {
  std::vector<Vulkan::ImageHandle> images;
};

// An image made by info: one of kept that nobody else holds, else a new one kept too. Kept
// images of another size or kind are let go. Empty when an image could not be made.
Vulkan::ImageHandle KeptImage(KeptImages& kept, Vulkan::Device& device, const Vulkan::ImageCreateInfo& info);

// A device buffer of at least bytes for usage: kept while it is that large, else made anew
// (and kept). Null when it cannot be made. Each vsync's work orders itself after the last
// vsync's reads of it.
const Vulkan::Buffer* KeptBuffer(Vulkan::BufferHandle& kept, Vulkan::Device& device, VkDeviceSize bytes,
                                 VkBufferUsageFlags usage);

}  // namespace mrvnative

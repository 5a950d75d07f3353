// Skinned and lit draws are captured but not replayed yet: RenderGpu skips them, the
// shadow map has no characters and the composite has no motion image.
#include "native/mrvskin.h"

namespace mrvskin {

uint32_t Bind(Vulkan::CommandBuffer&, const Draw&) { return 0; }

uint32_t BindShadow(Vulkan::CommandBuffer&, const Draw&, const float[4][4], const float*, const float*) { return 0; }

void ResolveMv(Vulkan::CommandBuffer&, Vulkan::Image&, Vulkan::Image&, Vulkan::Image&, const Vulkan::ImageHandle&,
               Vulkan::Buffer&, int, float, bool, int, int) {}

}  // namespace mrvskin

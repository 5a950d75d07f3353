// Shadow maps are not built yet: there is no shadow program, so the live composite skips
// the shadow pass.
#include "native/native_gpu.h"

namespace mrvnative {

Vulkan::Program* CreateShadowProgram(Vulkan::Device&) { return nullptr; }

void ShadowPass(Vulkan::CommandBuffer&, const std::vector<const Stored*>&, const Region&, const Vulkan::Image&,
                const Vulkan::Image&, const Vulkan::Image&, int) {}

}  // namespace mrvnative

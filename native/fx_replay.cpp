// Replay of recorded effects on the GPU: not built yet.
#include "native/fx_internal.h"

namespace mrvfx {

void BuildReplayProgram(Vulkan::Device*) {}

void Replay(Vulkan::CommandBuffer&, uint32_t, int, uint32_t, uint32_t, const Vulkan::Image&, const Vulkan::Image&,
            uint32_t) {}

bool Pmode(Vulkan::CommandBuffer&, const ParallelGS::GSInterface&, int, uint32_t, uint32_t, const Vulkan::Image&,
           const Vulkan::Image&) {
  return false;
}

bool Validate1x(const Surface&, const uint8_t*, uint64_t[4], std::vector<uint32_t>*) { return false; }

}  // namespace mrvfx
